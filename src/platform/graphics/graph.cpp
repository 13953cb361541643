/*
 * Draws into a frame held in memory, one byte per pixel, and keeps track of which part of it the
 * host has yet to fetch. The setters only store state in g; the drawing calls read that state when
 * they run, so a later change never alters what is already drawn. Pixels go through plot, which
 * clips and widens the dirty box, or straight into the frame, in which case the caller must do
 * both itself. Drawing calls end in touched, which raises the version and lets the host feed the
 * sound. On the reading side, take_dirty hands out the box and empties it.
 */
#include "platform/graphics/graph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/graphics/font8x8.h"
#include "platform/graphics/raster.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"

namespace platform {

// Bit 0 of an index adds blue, bit 1 green, bit 2 red and bit 3 raises all three by 0x55. Index 6
// departs from this: its green is 0x55, not 0xAA, which gives brown. The extern declaration in the
// header is what makes this const visible to other sources.
const std::uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// The initialisers are the defaults that graph_reset restores by assigning a fresh GraphState.
struct GraphState {
  std::uint8_t fb[kHeight][kWidth]{};
  std::uint64_t version = 0;
  int colour = 15;
  int fill_pattern = SOLIDFILL;
  int fill_colour = 15;
  int thickness = NORMWIDTH;
  int font = DEFAULTFONT;
  int text_size = 1;
  int hjust = LEFTTEXT;
  int vjust = TOPTEXT;
  // The current position: text output starts here, while lines, bars and circles neither use nor
  // move it.
  int cx = 0, cy = 0;
  int plot_colour = 15;  // the colour the stroked font's plot callback draws in
};

GraphState g;

// The background colour: what CLEARDEVICE clears to and an empty fill pattern fills with.
// The program never changes it from black.
constexpr int kBackground = 0;

// The part of the frame changed since the host last took it.
struct Dirty {
  // Inclusive corners. The empty box is inside out, so the first add yields exactly the added
  // rectangle, and x1 < 0 means nothing has changed.
  int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
  void add(int xa, int ya, int xb, int yb) {
    x0 = std::min(x0, xa), y0 = std::min(y0, ya);
    x1 = std::max(x1, xb), y1 = std::max(y1, yb);
  }
};
Dirty dirty;

// Off-screen points are dropped here, so the shapes above it need no clipping. A pixel that
// already has the colour is left out of the dirty box, which keeps it small on redraws.
inline void plot(int x, int y, int c) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  const auto v = static_cast<std::uint8_t>(c & 15);
  if (g.fb[y][x] == v) return;
  g.fb[y][x] = v;
  dirty.add(x, y, x, y);
}

// After every drawing operation: the frame changed, and the sound may need topping up
// while the program draws on.
inline void touched() {
  // Counts operations, not changed pixels: redrawing the same line raises the version while
  // take_dirty may still report nothing.
  ++g.version;
  if (has_host()) host().keep_sound_fed();
}

// Any pattern other than EMPTYFILL fills solid.
int fill_colour_now() {
  return g.fill_pattern == EMPTYFILL ? kBackground : g.fill_colour;
}

void thin_line(int x1, int y1, int x2, int y2, int c) {
  line_points(x1, y1, x2, y2, [c](int x, int y) { plot(x, y, c); });
}

// A thick line is three thin ones side by side, across its main direction.
void line_any(int x1, int y1, int x2, int y2, int c, int thickness) {
  if (thickness < 3) {
    thin_line(x1, y1, x2, y2, c);
    return;
  }
  // A line from (0,0) to (10,4) is flat, so its copies lie one row above and below; a steep one
  // gets copies one column left and right. Offsetting along the main direction would only lengthen
  // the line. An exact diagonal counts as flat.
  const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
  for (int o = -1; o <= 1; ++o) {
    if (flat)
      thin_line(x1, y1 + o, x2, y2 + o, c);
    else
      thin_line(x1 + o, y1, x2 + o, y2, c);
  }
}

// Midpoint circle: walks one octant and mirrors each point eight ways, with the sign of err
// deciding whether x steps inwards. For r = 3 the octant is (3,0), (3,1), (2,2). Radius 0 plots
// just the centre; a negative one, which a thick circle of radius 0 asks for, draws nothing.
void circle_ring(int xc, int yc, int r, int c) {
  if (r < 0) return;
  int x = r, y = 0, err = 1 - r;
  while (x >= y) {
    plot(xc + x, yc + y, c);
    plot(xc + y, yc + x, c);
    plot(xc - y, yc + x, c);
    plot(xc - x, yc + y, c);
    plot(xc - x, yc - y, c);
    plot(xc - y, yc - x, c);
    plot(xc + y, yc - x, c);
    plot(xc + x, yc - y, c);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

int text_width_8x8(const Str& s) {
  return static_cast<int>(s.size()) * 8 * g.text_size;
}

// The font's draw takes a plain function pointer with no room for a colour, so the colour travels
// through g.plot_colour, which must be set before the call.
void stroked_plot(int x, int y) {
  plot(x, y, g.plot_colour);
}

// Measuring and drawing both ask this, so they agree on the font, also when no stroked font exists
// and the 8x8 one stands in.
bool use_stroked() {
  return g.font != DEFAULTFONT && stroked_font() != nullptr;
}

}  // namespace

const std::uint8_t* framebuffer() {
  return &g.fb[0][0];
}
std::uint64_t frame_version() {
  return g.version;
}

// Taking the box also empties it, so a caller that gets true must use the area or lose it. On
// false the arguments are left untouched.
bool take_dirty(int& x0, int& y0, int& x1, int& y1) {
  if (dirty.x1 < 0) return false;
  x0 = dirty.x0, y0 = dirty.y0, x1 = dirty.x1, y1 = dirty.y1;
  dirty = Dirty{};
  return true;
}

// The version is carried over and raised, since falling back to 0 could make it match a number a
// reader has already seen. The whole screen is marked dirty because the frame is zeroed without
// plot.
void graph_reset() {
  const std::uint64_t v = g.version;
  g = GraphState{};
  g.version = v + 1;
  dirty.add(0, 0, kWidth - 1, kHeight - 1);
}

}  // namespace platform

using namespace platform;

// Whatever driver and mode were asked for, the caller gets VGA and VGAHI back.
void INITGRAPH(std::int16_t& driver, std::int16_t& mode, const char*) {
  driver = VGA;
  mode = VGAHI;
  graph_reset();
}

void RESTORECRTMODE() {
  // The display goes back to what it was before the program; our hosts keep the window
  // until the run ends, so nothing is drawn here.
}

void CLEARDEVICE() {
  std::memset(g.fb, kBackground, sizeof g.fb);
  dirty.add(0, 0, kWidth - 1, kHeight - 1);
  g.cx = g.cy = 0;
  touched();
  if (tracing_draw()) trace("clear");
}

int GETMAXX() {
  return kWidth - 1;
}
int GETMAXY() {
  return kHeight - 1;
}
int GETMAXCOLOR() {
  return 15;
}

void SETCOLOR(int colour) {
  g.colour = colour & 15;
}
int GETCOLOR() {
  return g.colour;
}
void SETFILLSTYLE(int pattern, int colour) {
  g.fill_pattern = pattern;
  g.fill_colour = colour & 15;
}
void SETLINESTYLE(int, unsigned, int thickness) {
  g.thickness = thickness == THICKWIDTH ? THICKWIDTH : NORMWIDTH;
}

void PUTPIXEL(int x, int y, int colour) {
  plot(x, y, colour);
  touched();
}

// Off-screen pixels read as 0, which GETIMAGE and PUTIMAGE rely on at the screen's edges.
int GETPIXEL(int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return g.fb[y][x];
}

void BAR(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int c = fill_colour_now();
  if (tracing_draw()) trace("bar %d %d %d %d %d", x1, y1, x2, y2, c);
  // Clipped by hand because memset bypasses plot. Columns 600 to 700 become 600 to 639; a bar
  // wholly off one side ends with xa > xb or ya > yb and writes nothing.
  const int xa = std::max(x1, 0), xb = std::min(x2, kWidth - 1);
  const int ya = std::max(y1, 0), yb = std::min(y2, kHeight - 1);
  for (int y = ya; y <= yb; ++y)
    if (xa <= xb) std::memset(&g.fb[y][xa], c, static_cast<std::size_t>(xb - xa + 1));
  if (xa <= xb && ya <= yb) dirty.add(xa, ya, xb, yb);
  touched();
}

void LINE(int x1, int y1, int x2, int y2) {
  if (tracing_draw()) trace("line %d %d %d %d %d %d", x1, y1, x2, y2, g.colour, g.thickness);
  line_any(x1, y1, x2, y2, g.colour, g.thickness);
  touched();
}

void RECTANGLE(int x1, int y1, int x2, int y2) {
  if (tracing_draw()) trace("rect %d %d %d %d %d %d", x1, y1, x2, y2, g.colour, g.thickness);
  line_any(x1, y1, x2, y1, g.colour, g.thickness);
  line_any(x2, y1, x2, y2, g.colour, g.thickness);
  line_any(x2, y2, x1, y2, g.colour, g.thickness);
  line_any(x1, y2, x1, y1, g.colour, g.thickness);
  touched();
}

void CIRCLE(int x, int y, int radius) {
  if (tracing_draw()) trace("circle %d %d %d %d", x, y, radius, g.colour);
  if (g.thickness == THICKWIDTH) {
    for (int r = radius - 1; r <= radius + 1; ++r) circle_ring(x, y, r, g.colour);
  } else {
    circle_ring(x, y, radius, g.colour);
  }
  touched();
}

void FLOODFILL(int x, int y, int border) {
  const int c = fill_colour_now();
  border &= 15;
  if (tracing_draw()) trace("fill %d %d %d %d", x, y, c, border);
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || g.fb[y][x] == border) return;
  // Scanline fill of everything connected to the seed that is not the border colour.
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(kWidth) * kHeight, 0);
  // Holds seeds, each standing for a whole run of open pixels that is widened only when popped.
  std::vector<std::pair<int, int>> stack{{x, y}};
  // Does no bounds check, so callers keep px and py on screen. The seen map is needed because a
  // filled pixel usually still differs from the border and would otherwise be filled again without
  // end.
  auto open = [&](int px, int py) {
    return g.fb[py][px] != border && !seen[static_cast<std::size_t>(py) * kWidth + px];
  };
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    // A run can be seeded from both the row above and the row below; the later seed finds it
    // already seen.
    if (!open(sx, sy)) continue;
    int l = sx, r = sx;
    while (l > 0 && open(l - 1, sy)) --l;
    while (r < kWidth - 1 && open(r + 1, sy)) ++r;
    for (int px = l; px <= r; ++px) {
      seen[static_cast<std::size_t>(sy) * kWidth + px] = 1;
      g.fb[sy][px] = static_cast<std::uint8_t>(c);
    }
    dirty.add(l, sy, r, sy);
    // Pushes one seed per open run in the neighbouring rows: with columns 5 to 7 and 10 open under
    // the span, the seeds are 5 and 10.
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= kHeight) continue;
      bool run = false;
      for (int px = l; px <= r; ++px) {
        const bool o = open(px, ny);
        if (o && !run) stack.emplace_back(px, ny);
        run = o;
      }
    }
  }
  touched();
}

void MOVETO(int x, int y) {
  g.cx = x;
  g.cy = y;
}
int GETX() {
  return g.cx;
}
int GETY() {
  return g.cy;
}

void SETTEXTSTYLE(int font, int, int size) {
  g.font = font;
  // A size of 0 becomes 1, so text never vanishes or gets a zero width.
  g.text_size = std::clamp(size, 1, 10);
}

void SETTEXTJUSTIFY(int horiz, int vert) {
  g.hjust = horiz;
  g.vjust = vert;
}

int TEXTWIDTH(const Str& s) {
  if (use_stroked()) return stroked_font()->width(s, g.text_size);
  return text_width_8x8(s);
}

int TEXTHEIGHT(const Str&) {
  if (use_stroked()) return stroked_font()->height(g.text_size);
  return 8 * g.text_size;
}

void OUTTEXTXY(int x, int y, const Str& s) {
  const bool stroked = use_stroked();
  if (tracing())
    trace("text %d %d %d %s %d %s", x, y, g.colour, stroked ? "stroked" : "8x8", g.text_size,
          quote(s).c_str());
  // Turns the anchor into the text's top left corner. Five 8x8 characters at size 2 are 80 wide,
  // so centring on x = 320 starts them at 280.
  const int w = TEXTWIDTH(s), h = TEXTHEIGHT(s);
  if (g.hjust == CENTERTEXT) x -= w / 2;
  if (g.hjust == RIGHTTEXT) x -= w;
  if (g.vjust == CENTERTEXT) y -= h / 2;
  if (g.vjust == BOTTOMTEXT) y -= h;
  if (stroked) {
    g.plot_colour = g.colour;
    stroked_font()->draw(x, y, s, g.text_size, stroked_plot);
    touched();
    return;
  }
  const auto table = s.script() == Script::Latin ? font8x8::Table::Latin : font8x8::Table::Hebrew;
  const int n = g.text_size;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto& rows = font8x8::glyph(s[i], table);
    const int gx = x + static_cast<int>(i) * 8 * n;
    for (int ry = 0; ry < 8; ++ry) {
      const std::uint8_t bits = rows[ry];
      if (!bits) continue;
      for (int rx = 0; rx < 8; ++rx) {
        if (!(bits & (0x80 >> rx))) continue;
        // Each ink pixel becomes an n x n block: at size 3, glyph column 2 covers screen columns
        // gx + 6 to gx + 8.
        for (int dy = 0; dy < n; ++dy)
          for (int dx = 0; dx < n; ++dx) plot(gx + rx * n + dx, y + ry * n + dy, g.colour);
      }
    }
  }
  touched();
}

void OUTTEXT(const Str& s) {
  OUTTEXTXY(g.cx, g.cy, s);
  // Centred or right-justified text leaves the position where it was.
  if (g.hjust == LEFTTEXT) g.cx += TEXTWIDTH(s);
}

std::int32_t IMAGESIZE(int x1, int y1, int x2, int y2) {
  const std::int32_t w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  // A 10 x 3 rectangle needs 2 bytes per plane row, so 4 + 2 * 4 * 3 + 2 = 30 bytes.
  return 4 + (w + 7) / 8 * 4 * h + 2;
}

// The buffer must hold IMAGESIZE bytes for the same corners; nothing here checks it.
void GETIMAGE(int x1, int y1, int x2, int y2, void* buffer) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  auto* b = static_cast<std::uint8_t*>(buffer);
  const int w = x2 - x1 + 1, h = y2 - y1 + 1, bpr = (w + 7) / 8;
  b[0] = static_cast<std::uint8_t>((w - 1) & 0xFF);
  b[1] = static_cast<std::uint8_t>((w - 1) >> 8);
  b[2] = static_cast<std::uint8_t>((h - 1) & 0xFF);
  b[3] = static_cast<std::uint8_t>((h - 1) >> 8);
  std::uint8_t* p = b + 4;
  for (int y = 0; y < h; ++y) {
    for (int plane = 0; plane < 4; ++plane) {
      for (int k = 0; k < bpr; ++k) {
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int px = k * 8 + bit;
          // Bits past the width stay 0: at width 10, the last 6 bits of each plane row are
          // padding.
          if (px < w && (GETPIXEL(x1 + px, y1 + y) >> plane & 1)) byte |= 0x80 >> bit;
        }
        *p++ = byte;
      }
    }
  }
  p[0] = p[1] = 0;
}

void PUTIMAGE(int x, int y, const void* buffer, int mode) {
  // SIZE_MAX lifts the row limit, so the caller must know that the buffer holds the whole image.
  PUTIMAGE(x, y, buffer, mode, SIZE_MAX);
}

void PUTIMAGE(int x, int y, const void* buffer, int mode, std::size_t size) {
  if (size < 4) return;
  const auto* b = static_cast<const std::uint8_t*>(buffer);
  const int w = (b[0] | b[1] << 8) + 1, h = (b[2] | b[3] << 8) + 1, bpr = (w + 7) / 8;
  if (mode == COPYPUT && tracing_draw()) trace("putimage %d %d %d %d", x, y, w, h);
  const std::size_t row_bytes = 4 * static_cast<std::size_t>(bpr);
  // With 104 bytes and a width of 16, a row takes 8 bytes and (104 - 4) / 8 = 12 rows are drawn at
  // most. The width is at least 1, so row_bytes is never 0, and the check on size above keeps the
  // subtraction from wrapping.
  const int rows = static_cast<int>(std::min<std::size_t>(h, (size - 4) / row_bytes));
  const std::uint8_t* p = b + 4;
  for (int row = 0; row < rows; ++row, p += row_bytes) {
    for (int px = 0; px < w; ++px) {
      int c = 0;
      for (int plane = 0; plane < 4; ++plane)
        if (p[plane * bpr + px / 8] & (0x80 >> (px % 8))) c |= 1 << plane;
      const int old = GETPIXEL(x + px, y + row);
      switch (mode) {
        // Putting the same image twice restores the screen: 12 over 10 gives 6, and 12 over 6
        // gives 10 again.
        case XORPUT:
          c ^= old;
          break;
        case ORPUT:
          c |= old;
          break;
        case ANDPUT:
          c &= old;
          break;
        // Ignores the screen and inverts the image's own four bits, so 5 is drawn as 10.
        case NOTPUT:
          c = ~c & 15;
          break;
        // COPYPUT and unknown modes draw the image's colour as it is.
        default:
          break;
      }
      plot(x + px, y + row, c);
    }
  }
  touched();
}
