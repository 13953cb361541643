// The chapter of long division (declared in lessons.h): its exercise screen, its state and
// the steps of one exercise.
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

// The exercise screen: title bar, light blue body, the bracket's dark box.
// The title says examples or practice; the box stands around (X, Y); H is not used.
void HLKK(int X, int Y, int H);

namespace lessons::division {

// The dividend's text S and the partial number K1 are shared globals.
struct State {
  Chr CH5 = 0;           // the key chosen at the level menu
  std::int16_t Q2 = 0;   // level: 25 for dividends up to 99, 249 for dividends up to 999
  std::int16_t AA1 = 0;  // the dividend's offset in 16-pixel cells
  std::int16_t K2 = 0;   // the next dividend digit to bring down (from 1)
  std::int16_t K3 = 0;   // quotient digit of the step
  std::int16_t K4 = 0;   // number of the step, from 0
  std::int16_t K5 = 0;   // number of digits of the dividend
  std::int16_t K2O = 0;  // x of the number being worked on
  Str S1;                // the step's product
  Str S2;                // the digits brought down in the step
  Str S3;                // the remainder the step began with
  std::int16_t LK2 = 0;  // practice: lowest place of the marker, its start in the next step
  std::int16_t K7 = 0;   // practice: place of the marker
  std::int16_t K6 = 0;   // practice: the place chosen with Enter; the last answer's value
  Str S4;                // practice: the answer text of the line editor
  std::int16_t J77 = 0;  // practice: the expected remainder digit
};
State& state();

// A new exercise of the level Q2: the divisor J2, the quotient J3 and the dividend J1.
void generate_exercise();
// The bracket with the dividend and the divisor.
void lay_out_exercise();
// The worked example of the exercise, step by step, with the explanations.
void show_worked_example();
// The practice of the exercise: the pupil brings the digits down and types each answer.
void practise();

}  // namespace lessons::division
