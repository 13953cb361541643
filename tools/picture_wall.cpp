// Draws the 36 pictures in a 9 x 4 grid the way the program loads them (RDPIC, then PUTIMAGE
// from the image buffer), numbered, and checks that every picture keeps a one-colour frame
// on the screen, the bottom row included, whatever bytes the buffer carried over.
//
//   picture_wall --headless --data assets --screenshot /tmp/wall.png
//
// Exit status 0 when every picture was found and framed, 1 otherwise (each fault on one
// line of standard error). In a window it waits for a key before it ends.
#include <cstdio>
#include <filesystem>

#include "common/common.h"
#include "data/globals.h"
#include "hosts/run.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/seam/core.h"

namespace {

constexpr int kCount = 36, kColumns = 9, kLeft = 14, kTop = 40, kStepX = 70, kStepY = 104;

// The number of frame pixels of the picture at (x, y) that differ from its top-left corner.
int frame_faults(int x, int y) {
  const int colour = GETPIXEL(x, y);
  int faults = 0;
  for (int i = 0; i < 64; ++i)
    for (int d = 0; d < 2; ++d) {
      faults += GETPIXEL(x + i, y + d) != colour;       // top
      faults += GETPIXEL(x + i, y + 63 - d) != colour;  // bottom
      faults += GETPIXEL(x + d, y + i) != colour;       // left
      faults += GETPIXEL(x + 63 - d, y + i) != colour;  // right
    }
  return faults;
}

int wall() {
  std::int16_t driver = DETECT, mode = 0;
  INITGRAPH(driver, mode, "");
  CLEARDEVICE();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(WHITE);
  OUTTEXTXY(kLeft, 12, "pc1.dat ... pc36.dat, read as the title wall reads them"_t);
  int bad = 0;
  for (int n = 1; n <= kCount; ++n) {
    const int x = kLeft + (n - 1) % kColumns * kStepX;
    const int y = kTop + (n - 1) / kColumns * kStepY;
    common::state().NMPC = static_cast<std::int16_t>(n);
    RDPIC();
    if (!std::filesystem::is_regular_file(platform::data_path(common::state().FLNM.bytes()))) {
      std::fprintf(stderr, "picture_wall: %s is missing\n", common::state().FLNM.bytes().c_str());
      ++bad;
    }
    PUTIMAGE(x, y, common::state().VSRB, COPYPUT);
    SETCOLOR(LIGHTGRAY);
    OUTTEXTXY(x + 24, y + 70, CST(n));
    if (const int f = frame_faults(x, y)) {
      std::fprintf(stderr, "picture_wall: pc%d.dat has %d frame pixels off colour\n", n, f);
      ++bad;
    }
  }
  if (!platform::options().headless) READKEY();
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return hosts::run(argc, argv, wall);
}
