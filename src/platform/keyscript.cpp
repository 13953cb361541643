/*
 * Turns the text of a key script into steps that press keys, wait or take a screenshot. The text
 * is first cut into tokens, and a second pass then reads the tokens in order and builds the steps,
 * so an unterminated text is reported before any token is looked up. Bare tokens that are not
 * commands go through key_from_token, while quoted text is typed character by character. The first
 * error ends the parse with a message in error and nullopt as the result.
 */
#include "platform/keyscript.h"

#include <cctype>
#include <cstdlib>

#include "platform/crt.h"

namespace platform {

namespace {

struct Named {
  const char* name;
  std::uint16_t key;
};

// Names are compared exactly, so a script must write Enter and not enter.
constexpr Named kNames[] = {
    {"Enter", 13},         {"Esc", 27},           {"Tab", 9},
    {"Bksp", 8},           {"Space", 32},         {"Up", ext_key(72)},
    {"Down", ext_key(80)}, {"Left", ext_key(75)}, {"Right", ext_key(77)},
    {"Home", ext_key(71)}, {"End", ext_key(79)},  {"PgUp", ext_key(73)},
    {"PgDn", ext_key(81)}, {"Ins", ext_key(82)},  {"Del", ext_key(83)},
    {"F1", ext_key(59)},   {"F2", ext_key(60)},   {"F3", ext_key(61)},
    {"F4", ext_key(62)},   {"F5", ext_key(63)},   {"F6", ext_key(64)},
    {"F7", ext_key(65)},   {"F8", ext_key(66)},   {"F9", ext_key(67)},
    {"F10", ext_key(68)},
};

}  // namespace

std::optional<std::uint16_t> key_from_token(const std::string& token) {
  for (const auto& n : kNames)
    if (token == n.name) return n.key;
  if (token.empty()) return std::nullopt;
  std::size_t i = 0;
  auto cp = utf8_next(token, i);
  // The one character must use up the whole token: "ab" leaves i at 1 of 2 and is refused.
  if (!cp || i != token.size()) return std::nullopt;
  return typed_key(*cp);
}

std::optional<std::vector<ScriptStep>> parse_key_script(const std::string& text,
                                                        std::string& error) {
  // Tokens: white space separates, '#' starts a comment, "…" is one token with its spaces.
  struct Tok {
    std::string s;
    // Keeps quoted text from being read as a command: "wait:5" in quotes is six typed characters.
    bool quoted;
    std::size_t pos;
  };
  std::vector<Tok> toks;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // The cast matters because isspace is undefined for negative values, which UTF-8 bytes can be
    // as plain char.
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
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      toks.push_back({text.substr(start, i - start), false, start});
    }
  }

  std::vector<ScriptStep> steps;
  bool in_ahead = false;
  auto fail = [&](const Tok& t) {
    error = "key script: unknown token '" + t.s + "' at position " + std::to_string(t.pos + 1);
    return std::nullopt;
  };
  // Outside ahead( each key becomes a step of its own; inside, keys join the group's step, which
  // stays last because wait: and shot: are refused there.
  auto add_keys = [&](const std::vector<std::uint16_t>& keys) {
    if (in_ahead) {
      steps.back().keys.insert(steps.back().keys.end(), keys.begin(), keys.end());
    } else {
      for (auto k : keys) steps.push_back({ScriptStep::Keys, {k}, 0, {}});
    }
  };
  for (auto t : toks) {
    if (t.quoted) {
      std::vector<std::uint16_t> keys;
      std::size_t j = 0;
      while (j < t.s.size()) {
        auto cp = utf8_next(t.s, j);
        auto k = cp ? typed_key(*cp) : std::nullopt;
        // One character that cannot be typed refuses the whole text, before any of its keys are
        // added.
        if (!k) return fail(t);
        keys.push_back(*k);
      }
      add_keys(keys);
      continue;
    }
    if (!in_ahead && t.s.rfind("ahead(", 0) == 0) {
      in_ahead = true;
      // The group's step is pushed empty first, so that add_keys has a step to append to.
      steps.push_back({ScriptStep::Keys, {}, 0, {}});
      t.s = t.s.substr(6);
      if (t.s.empty()) continue;
    }
    bool closes = false;
    // A closing bracket counts only inside a group; elsewhere a lone ) is looked up as a typed
    // character.
    if (in_ahead && t.s.size() >= 1 && t.s.back() == ')') {
      closes = true;
      t.s.pop_back();
      if (t.s.empty()) {
        in_ahead = false;
        continue;
      }
    }
    if (t.s.rfind("wait:", 0) == 0 && !in_ahead) {
      const std::string v = t.s.substr(5);
      char* end = nullptr;
      const unsigned long ms = std::strtoul(v.c_str(), &end, 10);
      // Refuses an empty number, trailing characters as in wait:50ms, and waits above 86400000 ms,
      // which is 24 hours.
      if (v.empty() || *end || ms > 86400000UL) return fail(t);
      steps.push_back({ScriptStep::Wait, {}, static_cast<std::uint32_t>(ms), {}});
    } else if (t.s.rfind("shot:", 0) == 0 && t.s.size() > 5 && !in_ahead) {
      steps.push_back({ScriptStep::Shot, {}, 0, t.s.substr(5)});
    } else if (auto k = key_from_token(t.s)) {
      add_keys({*k});
    } else {
      return fail(t);
    }
    // The group closes only after its last key is added, so in "Enter)" Enter still belongs to it.
    if (closes) in_ahead = false;
  }
  if (in_ahead) {
    error = "key script: ahead( is not closed";
    return std::nullopt;
  }
  return steps;
}

}  // namespace platform
