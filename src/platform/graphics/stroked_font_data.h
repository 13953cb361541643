// The glyphs of the stroked font (generated into stroked_font_data.cpp).
#pragma once

namespace platform::stroked {

// One glyph in the Hershey notation: two letters for the left and right edge, then a
// letter pair (x, y) per vertex, each coordinate the letter's code minus that of 'R'
// (y grows downwards, the baseline at 9); " R" lifts the pen.
struct Glyph {
  unsigned char code;
  const char* strokes;
};

extern const Glyph kGlyphs[];
extern const int kGlyphCount;

}  // namespace platform::stroked
