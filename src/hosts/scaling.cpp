#include "hosts/scaling.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics/graph.h"

namespace hosts {

namespace {

// The whole-number factor of the nearest-neighbour stage of sharp scaling from n to size
// pixels. Linear filtering from n * m pixels mixes two frame pixels only within
// size / (2 n m) window pixels of their border. At a ratio r = size / n a frame pixel's
// centre lies at least r / 2 - 1/2 from its borders as seen from the nearest window pixel
// centre, so m > r / (r - 1) keeps every frame pixel's centre its own colour; and m is at
// least the ratio rounded up, so that no mixing is wider than one window pixel.
std::int64_t prescale(int n, int size) {
  if (size % n == 0) return size / n;  // a whole scale: nearest neighbour as it is
  if (size < n) return 1;              // smaller than the frame: plain linear filtering
  const std::int64_t up = (size + n - 1) / n;
  const std::int64_t sharp = size / (size - n) + 1;
  return std::max(up, sharp);
}

}  // namespace

ScaleAxis scale_axis(int n, int offset, int size, int extent, ScaleMode mode) {
  ScaleAxis ax;
  ax.first.assign(static_cast<std::size_t>(n), extent);
  ax.last.assign(static_cast<std::size_t>(n), -1);
  if (n <= 0 || size <= 0) return ax;
  ax.begin = std::clamp(offset, 0, extent);
  ax.end = std::clamp(offset + size, ax.begin, extent);
  ax.taps.resize(static_cast<std::size_t>(ax.end - ax.begin));
  const bool whole = mode == ScaleMode::kWhole && size % n == 0;
  const std::int64_t m = whole ? 1 : prescale(n, size);
  const std::int64_t big = n * m;  // the frame after the nearest-neighbour stage
  for (int p = ax.begin; p < ax.end; ++p) {
    const std::int64_t q = p - offset;
    ScaleTap t;
    if (whole) {
      t.a = t.b = static_cast<int>(q * n / size);
    } else {
      // The window pixel's centre in the big frame's pixels: u = (q + 1/2) big / size - 1/2,
      // kept as the fraction num / (2 size). Linear filtering takes big pixels floor(u) and
      // the next, clamped at the edges.
      const std::int64_t num = (2 * q + 1) * big - size;
      std::int64_t i0 = 0, rem = 0;
      if (num > 0) i0 = num / (2 * size), rem = num % (2 * size);
      if (i0 >= big - 1) i0 = big - 1, rem = 0;
      t.a = static_cast<int>(i0 / m);
      t.b = static_cast<int>((i0 + 1) / m);
      t.w = static_cast<int>((rem * 256 + size) / (2 * size));
      if (t.b == t.a || t.w == 0) {
        t.b = t.a, t.w = 0;
      } else if (t.w >= 256) {
        t.a = t.b, t.w = 0;
      }
    }
    ax.taps[static_cast<std::size_t>(p - ax.begin)] = t;
    for (int src : {t.a, t.b}) {
      ax.first[static_cast<std::size_t>(src)] =
          std::min(ax.first[static_cast<std::size_t>(src)], p);
      ax.last[static_cast<std::size_t>(src)] = std::max(ax.last[static_cast<std::size_t>(src)], p);
    }
  }
  return ax;
}

ScaleLayout scale_layout(int width, int height, ScaleMode mode) {
  ScaleLayout l;
  if (mode == ScaleMode::kWhole) {
    const int s = std::max(1, std::min(width / platform::kWidth, height / platform::kHeight));
    l.width = platform::kWidth * s, l.height = platform::kHeight * s;
  } else if (width * 3 >= height * 4) {
    // Wider than 4:3: the full height, the width rounded to the nearest pixel.
    l.height = height, l.width = (height * 4 + 1) / 3;
  } else {
    l.width = width, l.height = (width * 3 + 2) / 4;
  }
  l.x = (width - l.width) / 2, l.y = (height - l.height) / 2;
  l.cols = scale_axis(platform::kWidth, l.x, l.width, width, mode);
  l.rows = scale_axis(platform::kHeight, l.y, l.height, height, mode);
  return l;
}

WindowSize window_size(int scale, int room_w, int room_h) {
  constexpr int w = platform::kWidth, h = platform::kHeight;
  if (scale > 0 && w * scale <= room_w && h * scale <= room_h) return {w * scale, h * scale, false};
  // The largest 4:3 of whole pixels: a width of a multiple of 4.
  int width = std::min(room_w, room_h * 4 / 3) / 4 * 4;
  width = std::max(width, w / 2);
  return {width, width / 4 * 3, scale > 0};
}

WindowSpot window_spot(int x, int y, int w, int h, int width, int height, int left, int top,
                       int right, int bottom) {
  const int outer_w = left + width + right, outer_h = top + height + bottom;
  return {x + std::max(0, (w - outer_w) / 2) + left, y + std::max(0, (h - outer_h) / 2) + top};
}

}  // namespace hosts
