// The page's keydown `key` texts as the keyboard codes the program reads.
#include <gtest/gtest.h>

#include <optional>

#include "hosts/web_keys.h"
#include "platform/crt.h"

using platform::ext_key;

TEST(WebKeys, KeyTextsBecomeTheProgramsCodes) {
  struct Case {
    const char* key;
    std::optional<std::uint16_t> code;
  } cases[] = {
      {"a", 'a'},
      {"Z", 'Z'},
      {"7", '7'},
      {" ", ' '},
      {"~", '~'},
      {"א", 0x80},  // Hebrew letters in code page 862, whatever the layout
      {"ך", 0x8A},
      {"ת", 0x9A},
      {"Enter", 13},
      {"Escape", 27},
      {"Backspace", 8},
      {"Tab", 9},
      {"ArrowUp", ext_key(72)},
      {"ArrowDown", ext_key(80)},
      {"ArrowLeft", ext_key(75)},
      {"ArrowRight", ext_key(77)},
      {"Home", ext_key(71)},
      {"End", ext_key(79)},
      {"PageUp", ext_key(73)},
      {"PageDown", ext_key(81)},
      {"Insert", ext_key(82)},
      {"Delete", ext_key(83)},
      {"F1", ext_key(59)},
      {"F10", ext_key(68)},
      // Keys the program never sees.
      {"F11", std::nullopt},
      {"F0", std::nullopt},
      {"F01", std::nullopt},
      {"F", 'F'},
      {"Shift", std::nullopt},
      {"Dead", std::nullopt},
      {"Unidentified", std::nullopt},
      {"é", std::nullopt},
      {"€", std::nullopt},
      {"\x7f", std::nullopt},
      {"ab", std::nullopt},
      {"", std::nullopt},
      {"\xd7", std::nullopt},  // a broken UTF-8 sequence
  };
  for (const auto& c : cases)
    EXPECT_EQ(hosts::web_key_code(c.key), c.code) << "key '" << c.key << "'";
}
