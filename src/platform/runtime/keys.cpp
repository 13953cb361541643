/*
 * Finds the keyboard code for a key's name in a table that the caller passes, with script_keys
 * supplying the table for key scripts. key_code tries named_key first and falls back to reading
 * the name as a single typed character.
 */
#include "platform/runtime/keys.h"

#include "platform/runtime/crt.h"
#include "platform/seam/text.h"

namespace platform {

namespace {

// A key script's names of the keys (docs/harness.md lists them with the rest of its tokens).
constexpr KeyName kScriptKeys[] = {
    {13, "Enter"},         {27, "Esc"},           {9, "Tab"},
    {8, "Bksp"},           {32, "Space"},         {ext_key(72), "Up"},
    {ext_key(80), "Down"}, {ext_key(75), "Left"}, {ext_key(77), "Right"},
    {ext_key(71), "Home"}, {ext_key(79), "End"},  {ext_key(73), "PgUp"},
    {ext_key(81), "PgDn"}, {ext_key(82), "Ins"},  {ext_key(83), "Del"},
    {ext_key(59), "F1"},   {ext_key(60), "F2"},   {ext_key(61), "F3"},
    {ext_key(62), "F4"},   {ext_key(63), "F5"},   {ext_key(64), "F6"},
    {ext_key(65), "F7"},   {ext_key(66), "F8"},   {ext_key(67), "F9"},
    {ext_key(68), "F10"},
};

}  // namespace

std::span<const KeyName> script_keys() {
  // The span points into a constant array that lives for the whole run, so callers may keep it.
  return kScriptKeys;
}

std::optional<std::uint16_t> named_key(std::span<const KeyName> names, std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const auto& k : names)
    if (k.name == name) return k.code;
  return std::nullopt;
}

std::optional<std::uint16_t> key_code(std::span<const KeyName> names, std::string_view name) {
  // The table comes first, so a one-character name listed in it wins over the character itself.
  if (auto code = named_key(names, name)) return code;
  std::size_t i = 0;
  const auto cp = utf8_next(name, i);
  if (!cp || i != name.size()) return std::nullopt;
  return typed_key(*cp);
}

}  // namespace platform
