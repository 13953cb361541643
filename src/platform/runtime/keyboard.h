// The platform side of the keyboard: feeding it from a key script.
#pragma once

#include <vector>

#include "platform/runtime/keyscript.h"

namespace platform {

// From now on keys come (also) from this script, delivered one at a time as the program asks.
void set_key_script(std::vector<ScriptStep> steps);

}  // namespace platform
