// The screenshot of the frame, for the key scripts' screenshot step, --screenshot and the
// window's Ctrl+F5.
#pragma once

#include <string>

namespace platform {

// Writes the screen as a palette PNG; traces `shot`. Returns false when it could not.
bool write_screenshot(const std::string& file);

}  // namespace platform
