// The chapter of the arithmetic mean: its diagram procedures and the drawing of one
// exercise, beside the chapter itself (declared in lessons.h).
#pragma once

#include <cstdint>

extern std::int16_t J6;   // the count of numbers of an exercise: 3, 4 or 5
extern std::int16_t IJ5;  // the mean of the current exercise, the expected answer

// The four numbers J1 .. J4 laid end to end on one strip.
void PRM1();
// The same total below, in four equal parts labelled with the mean.
void PRM2();
// Draws the numbers of a new exercise into J1 .. J6 and makes their mean IJ5 whole.
void mean_exercise();
