// The chapters. Each clears the screen, draws its own screens, runs its own key loop and
// returns to the main menu when the pupil presses Esc at one of its prompts.
#pragma once

void CHAPTER_MEAN();         // key 1: the arithmetic mean
void CHAPTER_NUMBER_LINE();  // key 2: positive and negative numbers on the number line
void CHAPTER_COMPARE();      // key 3: comparing two expressions
void CHAPTER_MULTIPLY();     // key 4: the times table and column multiplication
void CHAPTER_DIVISION();     // key 8: long division
void PART9();                // key 9: the quick game
void HELP();                 // keys 0, O, o: help for parents and teachers
