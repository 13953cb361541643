// The quick game (lessons::chapter_quick_game, declared in lessons.h): its own state.
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

namespace lessons::quick_game {

// The box's left edge is K1 and the typed answer's value K, shared globals.
struct State {
  Chr SUG = 0;             // the game: '1' multiplication, any other key division
  std::int16_t I4 = 0;     // speed 1 ... 9
  Str ST1;                 // the speed key as a text
  Chr SWN = 0;             // '1': the score is shown during the game
  std::int16_t MONE = 0;   // stage counter
  std::int16_t NIKUD = 0;  // score
  std::int16_t I1 = 0;     // the first factor of the exercise
  std::int16_t I2 = 0;     // the second factor of the exercise
  std::int16_t ANS1 = 0;   // the expected answer
  Str ST2;                 // the keys typed for the current exercise
  std::int16_t I3 = 0;     // tick counter of the current exercise
  std::int16_t K2 = 0;     // top of the exercise box
  std::int16_t L1 = 0;     // box width; the height is half of it
  std::int16_t CL = 0;     // box colour
  Chr CHN = 0;             // the last key read during an exercise
  int RC = 0;              // error position of the answer's conversion
};
State& state();

}  // namespace lessons::quick_game
