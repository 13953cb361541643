// The graphics kernel: a 640 x 480, 16-colour display with the operations the program
// draws with. Coordinates are pixels; colours are palette indices 0-15.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/seam/text.h"

// The graphics driver to ask for (detect it, or VGA) and the VGA's 640 x 480 16-colour mode.
constexpr std::int16_t DETECT = 0;
constexpr std::int16_t VGA = 9;
constexpr std::int16_t VGAHI = 2;

// Colours of the standard palette.
enum : std::uint8_t {
  BLACK,
  BLUE,
  GREEN,
  CYAN,
  RED,
  MAGENTA,
  BROWN,
  LIGHTGRAY,
  DARKGRAY,
  LIGHTBLUE,
  LIGHTGREEN,
  LIGHTCYAN,
  LIGHTRED,
  LIGHTMAGENTA,
  YELLOW,
  WHITE
};

// Fill patterns: the program fills solid; an empty fill uses the background colour.
constexpr int EMPTYFILL = 0;
constexpr int SOLIDFILL = 1;
// Line styles and thickness.
constexpr int SOLIDLN = 0;
constexpr int NORMWIDTH = 1;
constexpr int THICKWIDTH = 3;
// Fonts and directions.
constexpr int DEFAULTFONT = 0;
constexpr int TRIPLEXFONT = 1;
constexpr int HORIZDIR = 0;
// Text justification.
constexpr int LEFTTEXT = 0;
constexpr int CENTERTEXT = 1;
constexpr int RIGHTTEXT = 2;
constexpr int BOTTOMTEXT = 0;
constexpr int TOPTEXT = 2;
// Image put modes.
constexpr int COPYPUT = 0;
constexpr int XORPUT = 1;
constexpr int ORPUT = 2;
constexpr int ANDPUT = 3;
constexpr int NOTPUT = 4;

void INITGRAPH(std::int16_t& driver, std::int16_t& mode, const char* path);
void RESTORECRTMODE();  // puts the display back into text mode, as it was before the graphics
void CLEARDEVICE();

int GETMAXX();  // the screen's last column and row: 639 and 479
int GETMAXY();
int GETMAXCOLOR();

void SETCOLOR(int colour);
int GETCOLOR();
void SETFILLSTYLE(int pattern, int colour);
void SETLINESTYLE(int style, unsigned pattern, int thickness);

void PUTPIXEL(int x, int y, int colour);
int GETPIXEL(int x, int y);
void BAR(int x1, int y1, int x2, int y2);
void LINE(int x1, int y1, int x2, int y2);
void RECTANGLE(int x1, int y1, int x2, int y2);
void CIRCLE(int x, int y, int radius);
void FLOODFILL(int x, int y, int border);

void MOVETO(int x, int y);
int GETX();
int GETY();

void SETTEXTSTYLE(int font, int direction, int size);
void SETTEXTJUSTIFY(int horiz, int vert);
void OUTTEXTXY(int x, int y, const Str& s);
void OUTTEXT(const Str& s);  // at the current position, which then moves past the text
int TEXTWIDTH(const Str& s);
int TEXTHEIGHT(const Str& s);

// Stored images: 2 words (width - 1, height - 1), then per row four bit planes of
// (width + 7) / 8 bytes each (plane 0 = colour bit value 1, leftmost pixel in bit 7),
// then 2 reserved bytes. A 64 x 64 image takes 2054 bytes.
// The bytes a stored image of the rectangle takes, its two words of size included.
std::int32_t IMAGESIZE(int x1, int y1, int x2, int y2);
void GETIMAGE(int x1, int y1, int x2, int y2, void* buffer);
void PUTIMAGE(int x, int y, const void* buffer, int mode);
// The same from a buffer of `size` bytes. The width and height come from the image itself,
// which may have been read from a file: rows the buffer does not hold in full are not drawn.
void PUTIMAGE(int x, int y, const void* buffer, int mode, std::size_t size);
// An image buffer declared as an array is always drawn within its bounds.
template <std::size_t N>
void PUTIMAGE(int x, int y, const std::uint8_t (&buffer)[N], int mode) {
  PUTIMAGE(x, y, static_cast<const void*>(buffer), mode, N);
}

namespace platform {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The frame as palette indices, row by row, and a counter that changes with every drawing.
const std::uint8_t* framebuffer();
std::uint64_t frame_version();
// The bounding box of what changed since the last call (false: nothing did).
bool take_dirty(int& x0, int& y0, int& x1, int& y1);
// The 16 display colours as 0xRRGGBB.
extern const std::uint32_t kPalette[16];

// The stroked font's renderer; the quick game's large exercise texts use it.
struct StrokedFont {
  int (*width)(const Str& s, int magnification);
  int (*height)(int magnification);
  void (*draw)(int x, int y, const Str& s, int magnification, void (*plot)(int, int));
};
// The stroked font in use for any font other than the 8 x 8 one (null: none).
const StrokedFont* stroked_font();
// Resets the drawing state to the kernel's defaults (what opening the display does).
void graph_reset();

}  // namespace platform
