// The chapter of the arithmetic mean: its diagram procedures, its state and the drawing of
// one exercise, beside the chapter itself (declared in lessons.h).
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

void PRM1();  // the four numbers J1 .. J4 laid end to end on one strip
void PRM2();  // the same total below, in four equal parts labelled with the mean

namespace lessons::mean {

struct State {
  std::int16_t J6 = 0;   // the count of numbers of an exercise: 3, 4 or 5
  std::int16_t IJ5 = 0;  // the mean of the current exercise, the expected answer
  Str JA;                // the correct answer as text
  Str JS;                // the pupil's answer, at most 2 characters
};
State& state();

// Draws the numbers of a new exercise into J1 .. J5 and J6 and makes their mean IJ5 whole.
void draw_numbers();

}  // namespace lessons::mean
