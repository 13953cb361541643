// How the 640 x 480 frame is laid out in a window of any size, and which frame pixels each
// window pixel shows. Two ways:
//  - whole-number scaling: the largest whole scale that fits, centred; each frame pixel
//    becomes a square of its colour;
//  - sharp scaling: the picture fills the window at 4:3, centred; the frame is scaled up by
//    nearest neighbour to a whole multiple at least as large, then filtered linearly to the
//    final size. Inside a frame pixel the colour is its own; only where two pixels meet does
//    a window pixel mix them. At a whole scale it is nearest neighbour exactly.
// Pure geometry: no display is needed, so the tables are tested on their own.
#pragma once

#include <vector>

namespace hosts {

enum class ScaleMode { kSharp, kWhole };

// One window pixel along an axis: it shows frame pixel a, mixed with frame pixel b by
// w / 256 (w = 0: a alone; b is then a).
struct ScaleTap {
  int a = 0, b = 0, w = 0;
};

// One axis: n frame pixels shown on size window pixels from offset (which may lie outside
// the window: the picture is then cut), in a window extent pixels long.
struct ScaleAxis {
  int begin = 0, end = 0;      // the window pixels the picture covers: [begin, end)
  std::vector<ScaleTap> taps;  // taps[p - begin] for window pixel p
  // For each frame pixel, the window pixels that show any of it: [first, last]; last <
  // first when none does (the pixel lies outside the window).
  std::vector<int> first, last;
};

ScaleAxis scale_axis(int n, int offset, int size, int extent, ScaleMode mode);

// The picture's place in a window of width x height, and both axes' tables.
struct ScaleLayout {
  int x = 0, y = 0, width = 0, height = 0;  // the picture's rectangle (may exceed the window)
  ScaleAxis cols, rows;
};

ScaleLayout scale_layout(int width, int height, ScaleMode mode);

// The window's first size in a room of room_w x room_h window pixels (the screen's usable
// area less the window's frame). Scale 0 asks for the largest 4:3 that fits; a scale N
// asks for the frame at N, and gets the largest 4:3 that fits when that does not (fitted is
// then true). Never smaller than half the frame.
struct WindowSize {
  int width = 0, height = 0;
  bool fitted = false;
};

WindowSize window_size(int scale, int room_w, int room_h);

// Where the window's inside goes so that the window with its frame (left, top, right,
// bottom) lies centred in the usable area (x, y, w, h); on a screen smaller than the
// window, its top left corner stays on the screen (the title bar can be grabbed).
struct WindowSpot {
  int x = 0, y = 0;
};

WindowSpot window_spot(int x, int y, int w, int h, int width, int height, int left, int top,
                       int right, int bottom);

}  // namespace hosts
