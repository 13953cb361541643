// The chapter of the number line (declared in lessons.h): its own procedures and state.
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

void ZIR();    // the number-line screen: title band, axis from -9 to +9, ticks and labels
void ZR();     // Z11 green arrows to the right from ZT on the row ZS; moves ZT and ZS on
void ZL();     // Z11 yellow arrows to the left from ZT on the row ZS; moves ZT and ZS on
void CKCOL();  // the colour of the value's sign: yellow below zero, white at 0, green above

namespace lessons::number_line {

struct State {
  Chr CH6 = 0;            // the sub-menu key: '1' examples, Esc back, any other key practice
  std::int16_t I1 = 0;    // the value J1 - J2 + J3 (practice)
  Str JA;                 // the correct answer as text
  Str JS;                 // the pupil's answer, at most 2 characters
  std::int16_t I6 = 0;    // speed of the walk: 1, or 3 (three times slower) after a mistake
  std::int16_t ZT = 0;    // x of the walk's current tick
  std::int16_t ZS = 0;    // y of the row of the next arrow
  std::int16_t Z11 = 0;   // unit steps of the next arrow
  std::int16_t ICOL = 0;  // J1 - J2 + J3 as CKCOL last worked it out
  std::uint8_t SWSD = 0;  // sends the labels alternately to their two rows
};
State& state();

}  // namespace lessons::number_line
