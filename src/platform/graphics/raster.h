// Rasterising helpers shared by the graphics kernel's primitives and the stroked font.
#pragma once

#include <cstdlib>

namespace platform {

// Calls point(x, y) for every pixel of the line from (x1, y1) to (x2, y2), both ends
// included (Bresenham's algorithm).
template <class Point>
void line_points(int x1, int y1, int x2, int y2, Point&& point) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    point(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

}  // namespace platform
