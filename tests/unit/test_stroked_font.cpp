// The stroked font behind the kernel's font selection.
#include <gtest/gtest.h>

#include "headless_fixture.h"

namespace {

struct Ink {
  int x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
};

// The box of the pixels of one colour inside a region.
Ink ink_of(int colour, int x1, int y1, int x2, int y2) {
  Ink r;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (GETPIXEL(x, y) == colour) {
        r.x1 = std::min(r.x1, x);
        r.y1 = std::min(r.y1, y);
        r.x2 = std::max(r.x2, x);
        r.y2 = std::max(r.y2, y);
      }
  return r;
}

}  // namespace

TEST(StrokedFont, TracedAsStrokedWithItsMagnification) {
  HeadlessRun run;
  SETCOLOR(14);
  SETTEXTSTYLE(TRIPLEXFONT, HORIZDIR, 6);
  OUTTEXTXY(40, 30, "8X8"_t);
  EXPECT_EQ(events(run.trace(), "text"),
            std::vector<std::string>{"text 40 30 14 stroked 6 \"8X8\""});
}

// Sizes grow with the magnification; a byte the font lacks takes a space's room and
// draws nothing.
TEST(StrokedFont, SizesAndMissingCharacters) {
  HeadlessRun run;
  SETTEXTSTYLE(TRIPLEXFONT, HORIZDIR, 4);
  const int w4 = TEXTWIDTH("12"_t), h4 = TEXTHEIGHT("12"_t);
  SETTEXTSTYLE(TRIPLEXFONT, HORIZDIR, 8);
  EXPECT_EQ(TEXTWIDTH("12"_t), 2 * w4);
  EXPECT_EQ(TEXTHEIGHT("12"_t), 2 * h4);
  EXPECT_EQ(TEXTWIDTH(Str::of(0x80)), TEXTWIDTH(" "_t));
  CLEARDEVICE();
  SETCOLOR(14);
  OUTTEXTXY(100, 100, Str::of(0x80));
  EXPECT_EQ(ink_of(14, 0, 0, 639, 479).x2, -1);
}

// The widest and the tallest exercises of the quick game stay inside their box, drawn
// where the game draws them, and fill a fair part of it.
TEST(StrokedFont, ExercisesFitTheQuickGameBox) {
  for (const Str& text : {"64÷8"_t, "56÷7"_t, "8X8"_t, "1X1"_t, "1÷1"_t}) {
    HeadlessRun run;
    CLEARDEVICE();
    SETFILLSTYLE(SOLIDFILL, 4);
    BAR(200, 100, 360, 180);
    SETCOLOR(14);
    SETTEXTSTYLE(TRIPLEXFONT, HORIZDIR, 6);
    OUTTEXTXY(230, 101, text);
    EXPECT_LE(TEXTWIDTH(text), 130) << text.bytes();
    const Ink all = ink_of(14, 0, 0, 639, 479);
    EXPECT_GE(all.x1, 230) << text.bytes();
    EXPECT_LE(all.x2, 358) << text.bytes();
    EXPECT_GE(all.y1, 110) << text.bytes();
    EXPECT_LE(all.y2, 175) << text.bytes();
    EXPECT_GE(all.y2 - all.y1, 30) << text.bytes();  // the digits are large
  }
}
