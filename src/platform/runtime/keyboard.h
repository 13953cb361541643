// The platform side of the keyboard: feeding it from a key script.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime/keyscript.h"

namespace platform {

// From now on keys come (also) from this script, delivered one at a time as the program asks.
void set_key_script(std::vector<ScriptStep> steps);
// Starts or changes the speaker's tone (0: silent), tracing the change.
void speaker_set(std::uint16_t hz);

}  // namespace platform
