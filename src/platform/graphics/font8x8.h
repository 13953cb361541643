#pragma once
#include <array>
#include <cstdint>

// Our own 8x8 bitmap font (drawn for this project, see font8x8.cpp).
//
// Cell layout: columns 0-6 hold ink, column 7 is always blank.  Capitals and
// digits use rows 0-6, lower case has its x-height in rows 2-6 (ascenders
// reach row 0), Hebrew letters use rows 1-6 (lamed rises to row 0).  Row 6 is
// the baseline; row 7 is used only by descenders (g j p q y , ; _ Ç ç and
// ך ן ף ץ ק).
namespace platform::font8x8 {
// Bytes 0x80-0x9A are Hebrew letters on Hebrew texts and accented Latin letters
// (code page 437) on Portuguese texts; every other byte looks the same in both.
enum class Table : uint8_t { Hebrew, Latin };
// Eight rows, top first; bit 7 of each row is the leftmost pixel.
const std::array<uint8_t, 8>& glyph(uint8_t code, Table table);
}  // namespace platform::font8x8
