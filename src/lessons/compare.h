// The chapter of comparing expressions (declared in lessons.h): its own state.
#pragma once

#include <cstdint>

namespace lessons::compare {

struct State {
  std::int16_t K2 = 0, K3 = 0, K4 = 0;  // the other three factors, each 3 .. 6 (the first is K1)
  std::int16_t K5 = 0;                  // the form: 1 products, 2 quotients
  std::int16_t K6 = 0, K7 = 0;          // the values of the left and the right expression
  std::int16_t KV = 0;                  // layout factor of a screen: 2
  std::int16_t I1 = 0;                  // difficulty factor: the factors are random(4 I1) + 3 I1
};
State& state();

}  // namespace lessons::compare
