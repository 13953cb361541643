// The window's presenter, the part that knows no display: which frame pixels differ from
// what the screen shows, when to show them, and how they look scaled into a window's 32-bit
// pixels. The window (presenter_sdl.cpp) gives it the frame, the time and the window's
// pixels; the unit tests give it the same without a window.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "hosts/scaling.h"
#include "platform/graphics/graph.h"

namespace hosts {

using PresentClock = std::chrono::steady_clock;

// A box of pixels, its corners inclusive; empty when x1 < x0 or y1 < y0.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
  // Grows to hold the box (ax0, ay0) - (ax1, ay1).
  void add(int ax0, int ay0, int ax1, int ay1);
};

// The whole frame as a box.
constexpr PixelBox kWholeFrame{0, 0, platform::kWidth - 1, platform::kHeight - 1};

// What the screen shows of the frame, the part of the frame that differs and waits to be
// shown, and when to show it: at most once a refresh, in a wait that has room for it (so
// that presenting does not make the program's pauses longer), but never after it has waited
// longer than a refresh. Only what really changed waits: a loop that draws the same marker
// over and over changes nothing on the screen. The time is always given, never read.
class FrameTracker {
 public:
  using Time = PresentClock::time_point;
  using Us = std::chrono::microseconds;

  explicit FrameTracker(Us refresh) : refresh_(refresh) {}

  // Compares the rows of box drawn (what the program drew since the last look) of the frame
  // (kWidth x kHeight palette indices) with what the screen shows; true when something
  // waits to be shown.
  bool take(const std::uint8_t* frame, const PixelBox& drawn, Time now);
  bool waiting() const { return whole_ || !pending_.empty(); }
  // The screen needs the whole picture again (shown, resized, fullscreen switched).
  void redraw_all(Time now);

  // When what waits is to be shown, for a wait with room left from now (Time::max() when
  // nothing waits).
  Time next_show(Us room) const;
  // Whether what waits is to be shown now, in a wait with room left.
  bool due(Us room, Time now) const;
  // What is to be shown now: copied from the frame into what the screen shows, and no
  // longer waiting. whole: the whole window is to be drawn (the box is then kWholeFrame).
  PixelBox start_show(const std::uint8_t* frame, bool& whole);
  // A present of box began and ended so: the next may come a refresh after it began, and
  // the cost of the next is estimated by it.
  void shown(const PixelBox& box, Time began, Time ended);
  // What showing what waits will take, by the cost of the recent presents.
  Us cost() const;

  // The frame as the screen shows it, row by row.
  const std::uint8_t* on_screen() const { return shown_.data(); }

 private:
  const Us refresh_;
  std::vector<std::uint8_t> shown_ =
      std::vector<std::uint8_t>(std::size_t{platform::kWidth} * platform::kHeight, 0);
  PixelBox pending_;
  bool whole_ = true;
  Time next_{};
  Time since_{};                // since when something waits to be shown
  double us_per_pixel_ = 0.01;  // what showing a frame pixel costs
};

// The frame scaled into a window's 32-bit pixels by the layout's taps: each window pixel
// shows one frame pixel's colour, or two neighbours' mixed. Keeps two scaled frame rows, as
// the window rows after each other show the same frame row or the next.
class FrameScaler {
 public:
  // Lays the picture out for a window of width x height; colours: the 16 colours as the
  // window's pixels.
  void prepare(int width, int height, ScaleMode mode, const std::uint32_t (&colours)[16]);
  // Draws the frame pixels box of frame (kWidth x kHeight palette indices) into the window's
  // pixels (pitch bytes a row); the window pixels drawn (empty when none is).
  PixelBox draw(const std::uint8_t* frame, const PixelBox& box, void* pixels, int pitch);
  const ScaleLayout& layout() const { return layout_; }

 private:
  // Frame row src scaled across the window columns [c0, c1]. Row keep is not given up for
  // it.
  const std::uint32_t* scaled_row(const std::uint8_t* frame, int src, int c0, int c1,
                                  int keep = -1);

  int width_ = 0, height_ = 0;
  ScaleLayout layout_;
  std::uint32_t colours_[16] = {};
  struct Row {
    int src = -1;
    std::vector<std::uint32_t> pixels;
  };
  Row rows_[2];
};

// A 32-bit pixel of two colours mixed: b by w / 256, each 8-bit channel on its own.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb =
      (((a & 0x00FF00FF) * v + (b & 0x00FF00FF) * w + 0x00800080) >> 8) & 0x00FF00FF;
  const std::uint32_t ag =
      (((a >> 8) & 0x00FF00FF) * v + ((b >> 8) & 0x00FF00FF) * w + 0x00800080) & 0xFF00FF00;
  return rb | ag;
}

}  // namespace hosts
