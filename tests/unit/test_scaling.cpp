// The frame's layout in the window and the scaling tables: whole scales are nearest
// neighbour exactly (in both modes), sharp scaling at fractional sizes keeps every frame
// pixel's centre its own colour and mixes only neighbours, and the picture's place.
#include <gtest/gtest.h>

#include "hosts/scaling.h"
#include "platform/graphics/graph.h"

using hosts::ScaleAxis;
using hosts::ScaleMode;

namespace {

// Every window pixel shows one frame pixel, or mixes two neighbours; the frame pixels come
// in order; and first/last say which window pixels show each frame pixel.
void expect_well_formed(const ScaleAxis& ax, int n) {
  int prev = 0;
  for (int p = ax.begin; p < ax.end; ++p) {
    const auto& t = ax.taps[p - ax.begin];
    ASSERT_GE(t.a, 0);
    ASSERT_LT(t.b, n);
    ASSERT_GE(t.a, prev) << "at " << p;
    if (t.w == 0) {
      ASSERT_EQ(t.a, t.b) << "at " << p;
    } else {
      ASSERT_EQ(t.b, t.a + 1) << "at " << p;
      ASSERT_LT(t.w, 256) << "at " << p;
    }
    for (int src : {t.a, t.b}) {
      ASSERT_LE(ax.first[src], p);
      ASSERT_GE(ax.last[src], p);
    }
    prev = t.a;
  }
}

}  // namespace

TEST(Scaling, WholeScalesAreNearestNeighbourInBothModes) {
  for (ScaleMode mode : {ScaleMode::kWhole, ScaleMode::kSharp})
    for (int s = 1; s <= 6; ++s) {
      const ScaleAxis ax = hosts::scale_axis(640, 0, 640 * s, 640 * s, mode);
      ASSERT_EQ(ax.end, 640 * s);
      for (int p = 0; p < ax.end; ++p) {
        ASSERT_EQ(ax.taps[p].w, 0) << "scale " << s << " at " << p;
        ASSERT_EQ(ax.taps[p].a, p / s) << "scale " << s << " at " << p;
      }
      for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(ax.first[x], x * s);
        ASSERT_EQ(ax.last[x], x * s + s - 1);
      }
    }
}

TEST(Scaling, SharpKeepsEveryPixelCentreAndMixesOnlyNeighbours) {
  // Frame sizes 640 and 480 shown on the widths and heights of common screens and windows.
  const struct {
    int n, size;
  } cases[] = {{640, 1024}, {480, 768},  {640, 1365}, {480, 1024}, {640, 1440}, {480, 1080},
               {640, 1200}, {480, 900},  {640, 2880}, {480, 2160}, {640, 700},  {480, 500},
               {640, 641},  {480, 1439}, {640, 933},  {480, 700}};
  for (const auto& c : cases) {
    const ScaleAxis ax = hosts::scale_axis(c.n, 0, c.size, c.size, ScaleMode::kSharp);
    SCOPED_TRACE(testing::Message() << c.n << " on " << c.size);
    expect_well_formed(ax, c.n);
    int mixed = 0;
    for (int x = 0; x < c.n; ++x) {
      const int p = static_cast<int>((2 * x + 1) * static_cast<long long>(c.size) / (2 * c.n));
      const auto& t = ax.taps[p];
      ASSERT_EQ(t.w, 0) << "the centre of pixel " << x << " (window pixel " << p << ") is mixed";
      ASSERT_EQ(t.a, x);
    }
    for (const auto& t : ax.taps) mixed += t.w != 0;
    // Mixing only at the borders: at most one mixed window pixel per border.
    EXPECT_LE(mixed, c.n - 1);
  }
}

TEST(Scaling, SmallerThanTheFrameFiltersLinearly) {
  const ScaleAxis ax = hosts::scale_axis(640, 0, 500, 500, ScaleMode::kSharp);
  expect_well_formed(ax, 640);
  EXPECT_EQ(ax.taps.front().a, 0);
  EXPECT_EQ(ax.taps.back().b, 639);
}

TEST(Scaling, LayoutPlacesThePicture) {
  const struct {
    ScaleMode mode;
    int w, h;
    int x, y, width, height;
  } cases[] = {
      {ScaleMode::kSharp, 1280, 960, 0, 0, 1280, 960},      // a whole scale
      {ScaleMode::kSharp, 1024, 768, 0, 0, 1024, 768},      // 4:3, fractional
      {ScaleMode::kSharp, 1920, 1080, 240, 0, 1440, 1080},  // wide: bars left and right
      {ScaleMode::kSharp, 1280, 1024, 0, 32, 1280, 960},    // tall: bars above and below
      {ScaleMode::kSharp, 1366, 768, 171, 0, 1024, 768},
      {ScaleMode::kWhole, 1024, 768, 192, 144, 640, 480},
      {ScaleMode::kWhole, 1920, 1080, 320, 60, 1280, 960},
      {ScaleMode::kWhole, 600, 400, -20, -40, 640, 480},  // smaller than the frame: cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const hosts::ScaleLayout l = hosts::scale_layout(c.w, c.h, c.mode);
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y, c.y);
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.height, c.height);
    EXPECT_EQ(l.cols.begin, std::max(c.x, 0));
    EXPECT_EQ(l.cols.end, std::min(c.x + c.width, c.w));
    EXPECT_EQ(l.rows.begin, std::max(c.y, 0));
    EXPECT_EQ(l.rows.end, std::min(c.y + c.height, c.h));
  }
  // The cut picture shows the frame's middle.
  const hosts::ScaleLayout cut = hosts::scale_layout(600, 400, ScaleMode::kWhole);
  EXPECT_EQ(cut.cols.taps.front().a, 20);
  EXPECT_EQ(cut.rows.taps.front().a, 40);
  EXPECT_GT(cut.cols.first[0], cut.cols.last[0]);  // pixel 0 is not in the window
}

TEST(Scaling, WindowFitsTheRoom) {
  const struct {
    int scale, room_w, room_h;
    int width, height;
    bool fitted;
  } cases[] = {
      {0, 1364, 743, 988, 741, false},     // 1366 x 768 less a title bar: height-bound
      {0, 1918, 1055, 1404, 1053, false},  // 1920 x 1080
      {0, 1022, 2000, 1020, 765, false},   // a tall room: width-bound
      {0, 1280, 960, 1280, 960, false},    // exactly a whole scale
      {2, 1918, 1055, 1280, 960, false},   // the scale asked for fits
      {3, 1918, 1055, 1404, 1053, true},   // it does not: the largest that fits
      {1, 600, 400, 532, 399, true},       // not even the frame itself
      {0, 200, 100, 320, 240, false},      // a tiny room: never under half the frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << ": " << c.room_w << " x " << c.room_h);
    const hosts::WindowSize s = hosts::window_size(c.scale, c.room_w, c.room_h);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.fitted, c.fitted);
    EXPECT_EQ(s.width * 3, s.height * 4);
  }
  // Centred with its frame; a window larger than the screen keeps its title bar on it.
  const hosts::WindowSpot at = hosts::window_spot(0, 30, 1366, 738, 988, 711, 1, 20, 1, 5);
  EXPECT_EQ(at.x, 1 + (1366 - 990) / 2);
  EXPECT_EQ(at.y, 30 + 20 + (738 - 736) / 2);
  const hosts::WindowSpot big = hosts::window_spot(0, 0, 800, 600, 1280, 960, 1, 20, 1, 5);
  EXPECT_EQ(big.x, 1);
  EXPECT_EQ(big.y, 20);
}
