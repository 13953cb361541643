// The chapters, as the main menu calls them. Each clears the screen, draws its own screens,
// runs its own key loop and returns to the main menu when the pupil presses Esc at one of
// its prompts. Each chapter's own procedures and state are in its own header.
#pragma once

namespace lessons {

void chapter_mean();         // key 1: the arithmetic mean
void chapter_number_line();  // key 2: positive and negative numbers on the number line
void chapter_compare();      // key 3: comparing two expressions
void chapter_multiply();     // key 4: the times table and column multiplication
void chapter_division();     // key 8: long division
void chapter_quick_game();   // key 9: the quick game: timed multiplication or division boxes
// key 0: the help pages for parents and teachers, paged with Enter, + and -
void chapter_help();

}  // namespace lessons
