/*
 * Parses a key script into the list of steps that set_key_script takes. One pass cuts the text
 * into tokens with their positions, and a second turns them into key, wait and screenshot steps,
 * keeping track of whether an ahead( group is open. Names and single characters are resolved
 * through key_code with the script's own table. An error in either pass gives nullopt and a
 * message, and no partial list.
 */
#include "platform/runtime/keyscript.h"

#include <cctype>
#include <cstdlib>

#include "platform/runtime/keys.h"
#include "platform/seam/core.h"
#include "platform/seam/text.h"

namespace platform {

std::optional<std::uint16_t> key_from_token(const std::string& token) {
  return key_code(script_keys(), token);
}

std::optional<std::vector<ScriptStep>> parse_key_script(const std::string& text,
                                                        std::string& error) {
  // Tokens: white space separates, '#' starts a comment, "…" is one token with its spaces.
  struct Tok {
    std::string s;
    bool quoted;
    // Byte offset from 0; messages add 1, and a character of several bytes counts as several.
    std::size_t pos;
  };
  std::vector<Tok> toks;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      const std::size_t start = i++;
      std::string s;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
          s += text[i + 1];
          i += 2;
        } else if (text[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          s += text[i++];
        }
      }
      if (!closed) {
        error = "key script: unterminated text at position " + std::to_string(start + 1);
        return std::nullopt;
      }
      toks.push_back({s, true, start});
    } else {
      const std::size_t start = i;
      // "ahead(" may have a quoted text right after its bracket: ahead("12" Enter).
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
             !(text[i] == '"' && text.compare(start, i - start, "ahead(") == 0))
        ++i;
      // A # inside a bare token is part of it, since comments are recognised only where a token
      // starts.
      toks.push_back({text.substr(start, i - start), false, start});
    }
  }

  std::vector<ScriptStep> steps;
  bool in_ahead = false;
  auto fail = [&](const Tok& t) {
    error = "key script: unknown token '" + printable(t.s) + "' at position " +
            std::to_string(t.pos + 1);
    return std::nullopt;
  };
  // The keyboard side pushes one step's keys together and offers the next step only when they are
  // read. Typed apart, "ab" is therefore two steps; in a group both keys are waiting at once.
  auto add_keys = [&](const std::vector<std::uint16_t>& keys) {
    if (in_ahead) {
      steps.back().keys.insert(steps.back().keys.end(), keys.begin(), keys.end());
    } else {
      for (auto k : keys) steps.push_back({ScriptStep::Keys, {k}, 0, {}});
    }
  };
  // Each token is copied, because the loop cuts the ahead( prefix and the closing bracket off it.
  for (auto t : toks) {
    if (t.quoted) {
      std::vector<std::uint16_t> keys;
      std::size_t j = 0;
      while (j < t.s.size()) {
        auto cp = utf8_next(t.s, j);
        auto k = cp ? typed_key(*cp) : std::nullopt;
        if (!k) return fail(t);
        keys.push_back(*k);
      }
      add_keys(keys);
      continue;
    }
    // With position 0, rfind is a test for a prefix. A second ahead( inside a group is not matched
    // here and fails as an unknown key.
    if (!in_ahead && t.s.rfind("ahead(", 0) == 0) {
      in_ahead = true;
      steps.push_back({ScriptStep::Keys, {}, 0, {}});
      t.s = t.s.substr(6);
      if (t.s.empty()) continue;
    }
    bool closes = false;
    if (in_ahead && t.s.size() >= 1 && t.s.back() == ')') {
      closes = true;
      t.s.pop_back();
      // A bracket standing alone, as after a quoted text in ahead("12"), closes the group without
      // adding a key.
      if (t.s.empty()) {
        in_ahead = false;
        continue;
      }
    }
    if (t.s.rfind("wait:", 0) == 0 && !in_ahead) {
      const std::string v = t.s.substr(5);
      char* end = nullptr;
      const unsigned long ms = std::strtoul(v.c_str(), &end, 10);
      // The empty case needs its own test, because strtoul gives 0 for it and leaves end at the
      // terminator.
      if (v.empty() || *end || ms > 86400000UL) return fail(t);
      steps.push_back({ScriptStep::Wait, {}, static_cast<std::uint32_t>(ms), {}});
    } else if (t.s.rfind("shot:", 0) == 0 && t.s.size() > 5 && !in_ahead) {
      // The file name runs to the end of the token, so it cannot hold white space.
      steps.push_back({ScriptStep::Shot, {}, 0, t.s.substr(5)});
    } else if (auto k = key_from_token(t.s)) {
      add_keys({*k});
    } else {
      return fail(t);
    }
    if (closes) in_ahead = false;
  }
  // The tokens ran out inside a group, so the script is refused as a whole.
  if (in_ahead) {
    error = "key script: ahead( is not closed";
    return std::nullopt;
  }
  return steps;
}

}  // namespace platform
