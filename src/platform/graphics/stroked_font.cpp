// The stroked font: the Hershey Roman triplex strokes, scaled by the magnification.
// Magnification 4 draws one font unit as one pixel; every step adds a quarter. A text's
// top is the font's top line, 33 units above the baseline: capitals are 21 units high and
// the room above them keeps a top-aligned text's digits off the top of its box. The pen
// grows with the magnification so that the three strokes of a triplex line stay one line.
#include <cstdlib>

#include "platform/graphics/graph.h"
#include "platform/graphics/raster.h"
#include "platform/graphics/stroked_font_data.h"

namespace platform {

namespace {

constexpr int kTop = -24;     // the top line, in font units from the font's centre line
constexpr int kBaseline = 9;  // the baseline

// The glyph of each byte; bytes the font lacks take the space's place.
const char* const* glyph_table() {
  static const char* table[256];
  static bool built = false;
  if (!built) {
    for (int k = 0; k < stroked::kGlyphCount; ++k)
      table[stroked::kGlyphs[k].code] = stroked::kGlyphs[k].strokes;
    for (auto& g : table)
      if (!g) g = table[0x20];  // the space
    built = true;
  }
  return table;
}

int coord(char c) {
  return c - 'R';
}

// Font units at magnification m in pixels, rounded to the nearest (halves upwards).
int scaled(int units, int m) {
  const int v = units * m + 2;
  return v >= 0 ? v / 4 : -((-v + 3) / 4);
}

int advance(const char* g) {
  return coord(g[1]) - coord(g[0]);
}

int text_units(const Str& s) {
  const char* const* table = glyph_table();
  int w = 0;
  for (Chr c : s) w += advance(table[c]);
  return w;
}

// A line drawn with a square pen of n x n pixels, its top-left corner on the line.
void line(int x1, int y1, int x2, int y2, int n, void (*plot)(int, int)) {
  line_points(x1, y1, x2, y2, [n, plot](int x, int y) {
    for (int py = 0; py < n; ++py)
      for (int px = 0; px < n; ++px) plot(x + px, y + py);
  });
}

int width(const Str& s, int m) {
  return scaled(text_units(s), m);
}

int height(int m) {
  return scaled(kBaseline - kTop, m);
}

void draw(int x, int y, const Str& s, int m, void (*plot)(int, int)) {
  const char* const* table = glyph_table();
  const int n = (m + 3) / 4;
  int pen = 0;  // the left edge of the glyph, in font units from the text's start
  for (Chr c : s) {
    const char* g = table[c];
    const int left = coord(g[0]);
    bool down = false;
    int px = 0, py = 0;
    for (const char* v = g + 2; v[0] && v[1]; v += 2) {
      if (v[0] == ' ' && v[1] == 'R') {
        down = false;
        continue;
      }
      const int qx = x + scaled(pen + coord(v[0]) - left, m);
      const int qy = y + scaled(coord(v[1]) - kTop, m);
      if (down) line(px, py, qx, qy, n, plot);
      px = qx;
      py = qy;
      down = true;
    }
    pen += advance(g);
  }
}

const StrokedFont kTriplex{width, height, draw};

}  // namespace

const StrokedFont* stroked_font() {
  return &kTriplex;
}

}  // namespace platform
