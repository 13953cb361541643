// Key scripts: the keys a run is fed with, and when each becomes available.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ScriptStep {
  enum Kind { Keys, Wait, Shot } kind = Keys;
  std::vector<std::uint16_t> keys;  // one key, or the keys of ahead(...) together
  std::uint32_t wait_ms = 0;
  std::string file;
};

// Parses a script; on error returns nullopt and says which token at which position failed.
std::optional<std::vector<ScriptStep>> parse_key_script(const std::string& text,
                                                        std::string& error);

// The key code of a key name (Enter, Up, F1 …) or of one character; nullopt for neither.
std::optional<std::uint16_t> key_from_token(const std::string& token);

}  // namespace platform
