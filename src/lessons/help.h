// The help pages for parents and teachers (lessons::chapter_help, declared in lessons.h): their own
// state.
#pragma once

#include "platform/seam/text.h"

namespace lessons::help {

// The page shown is K1, a shared global.
struct State {
  Chr SWN = 0;  // the page to draw, '1' ... '4', or Esc to leave
  Str S2;       // the page selectors "1234", one character per page
};
State& state();

}  // namespace lessons::help
