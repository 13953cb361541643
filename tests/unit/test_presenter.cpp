// The window's presenter without a window: what it finds changed (the row diff), when it
// shows it (the timing of presents, driven by a made-up clock), and the frame scaled into a
// window's pixels. Linked with neither SDL nor X.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hosts/presenter.h"

using hosts::FrameScaler;
using hosts::FrameTracker;
using hosts::kWholeFrame;
using hosts::PixelBox;
using hosts::ScaleMode;
using platform::kHeight;
using platform::kWidth;
using Us = std::chrono::microseconds;

namespace {

constexpr Us kRefresh{16'000};
const FrameTracker::Time kT0 = FrameTracker::Time{} + std::chrono::seconds(1);
constexpr Us kNoEnd = Us::max();

struct Frame {
  std::vector<std::uint8_t> px = std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight, 0);
  std::uint8_t& at(int x, int y) { return px[static_cast<std::size_t>(y) * kWidth + x]; }
  const std::uint8_t* data() const { return px.data(); }
};

bool same(const PixelBox& a, const PixelBox& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

std::string str(const PixelBox& b) {
  return std::to_string(b.x0) + "," + std::to_string(b.y0) + " - " + std::to_string(b.x1) + "," +
         std::to_string(b.y1);
}

// A tracker that has shown frame whole at t (a cheap present), so that only what differs
// from it waits.
void show_all(FrameTracker& t, const Frame& frame, FrameTracker::Time at) {
  bool whole = false;
  const PixelBox r = t.start_show(frame.data(), whole);
  t.shown(r, at, at + Us(100));
}

// Shows what waits at time at; the box shown.
PixelBox show_now(FrameTracker& t, const Frame& frame, FrameTracker::Time at) {
  bool whole = true;
  const PixelBox r = t.start_show(frame.data(), whole);
  EXPECT_FALSE(whole);
  t.shown(r, at, at + Us(100));
  return r;
}

}  // namespace

TEST(FrameTracker, FindsTheChangedColumnsOfEachRow) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> changed;
    PixelBox drawn, waits;  // waits empty: nothing does
  } cases[] = {
      {"the left edge", {{0, 0}}, kWholeFrame, {0, 0, 0, 0}},
      {"the right edge", {{639, 479}}, kWholeFrame, {639, 479, 639, 479}},
      {"two in a row", {{10, 5}, {20, 5}}, {0, 0, 100, 10}, {10, 5, 20, 5}},
      {"two rows", {{30, 7}, {12, 9}}, {5, 0, 639, 20}, {12, 7, 30, 9}},
      {"drawn over with what was there", {}, {100, 100, 200, 150}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame;
    FrameTracker t(kRefresh);
    show_all(t, frame, kT0);
    for (auto [x, y] : c.changed) frame.at(x, y) = 5;
    EXPECT_EQ(t.take(frame.data(), c.drawn, kT0 + Us(1000)), !c.waits.empty());
    if (c.waits.empty()) continue;
    const PixelBox r = show_now(t, frame, kT0 + kRefresh);
    EXPECT_TRUE(same(r, c.waits)) << str(r);
    EXPECT_EQ(std::memcmp(t.on_screen(), frame.data(), frame.px.size()), 0);
  }
}

TEST(FrameTracker, AMarkerDrawnOverAndOverChangesNothing) {
  Frame frame;
  FrameTracker t(kRefresh);
  show_all(t, frame, kT0);
  const PixelBox marker{100, 200, 107, 207};
  for (int y = marker.y0; y <= marker.y1; ++y)
    for (int x = marker.x0; x <= marker.x1; ++x) frame.at(x, y) = 4;
  ASSERT_TRUE(t.take(frame.data(), marker, kT0 + Us(1000)));
  show_now(t, frame, kT0 + kRefresh);
  // Drawn again in the same place: nothing waits, nothing is to be shown.
  EXPECT_FALSE(t.take(frame.data(), marker, kT0 + 2 * kRefresh));
  EXPECT_EQ(t.next_show(kNoEnd), FrameTracker::Time::max());
  EXPECT_FALSE(t.due(kNoEnd, kT0 + 3 * kRefresh));
  // Moved a pixel to the right: only the columns it left and entered wait.
  for (int y = marker.y0; y <= marker.y1; ++y) frame.at(marker.x0, y) = 0, frame.at(108, y) = 4;
  ASSERT_TRUE(t.take(frame.data(), {100, 200, 108, 207}, kT0 + 3 * kRefresh));
  const PixelBox r = show_now(t, frame, kT0 + 4 * kRefresh);
  EXPECT_TRUE(same(r, PixelBox{100, 200, 108, 207})) << str(r);
}

TEST(FrameTracker, AWholeRedrawShowsEverything) {
  Frame frame;
  frame.at(3, 4) = 9;
  FrameTracker t(kRefresh);
  // The first present is the whole picture, and so is one after redraw_all.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(t.waiting());
    bool whole = false;
    const PixelBox r = t.start_show(frame.data(), whole);
    EXPECT_TRUE(whole);
    EXPECT_TRUE(same(r, kWholeFrame)) << str(r);
    t.shown(r, kT0, kT0 + Us(100));
    EXPECT_FALSE(t.take(frame.data(), kWholeFrame, kT0));
    frame.at(3, 4) = 10;
    t.redraw_all(kT0 + Us(500));
  }
  EXPECT_EQ(std::memcmp(t.on_screen(), frame.data(), frame.px.size()), 0);
}

TEST(FrameTracker, TwoChangesWithinARefreshShowOnce) {
  Frame frame;
  FrameTracker t(kRefresh);
  show_all(t, frame, kT0);
  frame.at(10, 10) = 1;
  t.take(frame.data(), {10, 10, 10, 10}, kT0 + Us(2000));
  EXPECT_FALSE(t.due(kNoEnd, kT0 + Us(2000)));
  EXPECT_EQ(t.next_show(kNoEnd), kT0 + kRefresh);
  frame.at(50, 20) = 2;
  t.take(frame.data(), {50, 20, 50, 20}, kT0 + Us(5000));
  EXPECT_FALSE(t.due(kNoEnd, kT0 + kRefresh - Us(1)));
  ASSERT_TRUE(t.due(kNoEnd, kT0 + kRefresh));
  const PixelBox r = show_now(t, frame, kT0 + kRefresh);
  EXPECT_TRUE(same(r, PixelBox{10, 10, 50, 20})) << str(r);
  EXPECT_FALSE(t.waiting());
}

TEST(FrameTracker, AWaitWithTooLittleRoomDefersButNeverBeyondARefresh) {
  Frame frame;
  FrameTracker t(kRefresh);
  show_all(t, frame, kT0);
  const auto changed = kT0 + Us(50'000);  // long after the last present
  frame.at(1, 1) = 3;
  t.take(frame.data(), {1, 1, 1, 1}, changed);
  const Us little = t.cost() - Us(1);
  EXPECT_TRUE(t.due(t.cost(), changed));
  EXPECT_LE(t.next_show(t.cost()), changed);
  EXPECT_FALSE(t.due(little, changed));
  EXPECT_FALSE(t.due(little, changed + kRefresh - Us(1)));
  // A change that follows does not put it off.
  frame.at(2, 1) = 3;
  t.take(frame.data(), {2, 1, 2, 1}, changed + Us(10'000));
  EXPECT_EQ(t.next_show(little), changed + kRefresh);
  EXPECT_TRUE(t.due(little, changed + kRefresh));
  EXPECT_TRUE(t.due(Us(0), changed + kRefresh));
}

TEST(FrameTracker, TheCostEstimateGrowsAfterAnExpensivePresent) {
  Frame frame;
  FrameTracker t(kRefresh);
  show_all(t, frame, kT0);
  const PixelBox box{0, 0, 99, 99};
  auto change = [&](std::uint8_t colour, FrameTracker::Time at) {
    for (int y = box.y0; y <= box.y1; ++y)
      for (int x = box.x0; x <= box.x1; ++x) frame.at(x, y) = colour;
    t.take(frame.data(), box, at);
  };
  change(1, kT0 + Us(100'000));
  const Us before = t.cost();
  ASSERT_TRUE(t.due(Us(1000), kT0 + Us(100'000)));
  bool whole = true;
  const PixelBox r = t.start_show(frame.data(), whole);
  t.shown(r, kT0 + Us(100'000), kT0 + Us(150'000));  // 50 ms for 10000 pixels
  change(2, kT0 + Us(200'000));
  EXPECT_GT(t.cost(), Us(40'000)) << before.count();
  EXPECT_FALSE(t.due(Us(1000), kT0 + Us(200'000)));  // the room that sufficed before
  EXPECT_EQ(t.next_show(Us(1000)), kT0 + Us(200'000) + kRefresh);
  // Cheap presents make it forget the expensive one, slowly.
  const Us high = t.cost();
  const PixelBox again = t.start_show(frame.data(), whole);
  t.shown(again, kT0 + Us(300'000), kT0 + Us(300'001));
  change(3, kT0 + Us(400'000));
  EXPECT_LT(t.cost(), high);
  EXPECT_GT(t.cost(), before);
}

namespace {

// Sixteen colours a test can tell apart and mixes of which lie between them.
std::uint32_t kColours[16];
const bool kColoursSet = [] {
  for (int i = 0; i < 16; ++i) kColours[i] = 0x111111u * static_cast<std::uint32_t>(i);
  return true;
}();
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// A window's pixels with room past each row (the pitch), all untouched.
struct Window {
  int w, h, stride;  // stride: pixels a row
  std::vector<std::uint32_t> px;
  Window(int width, int height)
      : w(width),
        h(height),
        stride(width + 3),
        px(static_cast<std::size_t>(stride) * height, kUntouched) {}
  std::uint32_t at(int c, int r) const { return px[static_cast<std::size_t>(r) * stride + c]; }
  int pitch() const { return stride * 4; }
};

Frame patterned() {
  Frame f;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) f.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13) % 16);
  return f;
}

}  // namespace

TEST(FrameScaler, AWholeScaleIsNearestNeighbourAndTouchesOnlyThePicture) {
  const struct {
    int w, h;
    ScaleMode mode;
  } cases[] = {{1280, 960, ScaleMode::kSharp},
               {1400, 1000, ScaleMode::kWhole},
               {1920, 1080, ScaleMode::kWhole},
               {640, 480, ScaleMode::kSharp}};
  const Frame frame = patterned();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    FrameScaler s;
    s.prepare(c.w, c.h, c.mode, kColours);
    const hosts::ScaleLayout& l = s.layout();
    const int scale = l.width / kWidth;
    ASSERT_EQ(l.width, kWidth * scale);
    Window win(c.w, c.h);
    const PixelBox drawn = s.draw(frame.data(), kWholeFrame, win.px.data(), win.pitch());
    EXPECT_TRUE(same(drawn, PixelBox{l.x, l.y, l.x + l.width - 1, l.y + l.height - 1}))
        << str(drawn);
    for (int r = 0; r < win.h; ++r)
      for (int col = 0; col < win.stride; ++col) {
        const bool inside = col >= l.x && col < l.x + l.width && r >= l.y && r < l.y + l.height;
        const std::uint32_t want =
            inside ? kColours[frame.px[static_cast<std::size_t>((r - l.y) / scale) * kWidth +
                                       static_cast<std::size_t>((col - l.x) / scale)]]
                   : kUntouched;
        ASSERT_EQ(win.at(col, r), want) << "at " << col << "," << r;
      }
  }
}

TEST(FrameScaler, SharpScalingBlendsOnlyWherePixelsMeet) {
  // One white pixel on black: the window pixels that show it are white inside and mixed
  // only on their border; every other window pixel of the picture is black.
  const struct {
    int w, h, x, y;
  } cases[] = {{1024, 768, 320, 240}, {800, 600, 1, 1}, {1000, 750, 639, 479}, {700, 525, 18, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Frame frame;
    frame.at(c.x, c.y) = 15;
    FrameScaler s;
    s.prepare(c.w, c.h, ScaleMode::kSharp, kColours);
    const hosts::ScaleLayout& l = s.layout();
    Window win(c.w, c.h);
    s.draw(frame.data(), kWholeFrame, win.px.data(), win.pitch());
    const int c0 = l.cols.first[c.x], c1 = l.cols.last[c.x];
    const int r0 = l.rows.first[c.y], r1 = l.rows.last[c.y];
    int mixed = 0, white = 0;
    for (int r = l.rows.begin; r < l.rows.end; ++r)
      for (int col = l.cols.begin; col < l.cols.end; ++col) {
        const std::uint32_t v = win.at(col, r);
        const bool in = col >= c0 && col <= c1 && r >= r0 && r <= r1;
        const bool border = col == c0 || col == c1 || r == r0 || r == r1;
        if (!in) {
          ASSERT_EQ(v, kColours[0]) << "at " << col << "," << r;
        } else if (v == kColours[15]) {
          ++white;
        } else {
          ASSERT_TRUE(border) << "mixed inside at " << col << "," << r;
          ASSERT_EQ(v % 0x010101u, 0u) << "a grey";
          ASSERT_NE(v, kColours[0]) << "black inside at " << col << "," << r;
          ++mixed;
        }
      }
    EXPECT_GT(white, 0);
    EXPECT_GT(mixed, 0);  // here the pixel's edges fall inside window pixels
  }
}

TEST(FrameScaler, ShowingWhatChangedEqualsDrawingItAllAgain) {
  // The presenter's own round: the tracker finds the change, the scaler draws only it over
  // the window as it was. The window must then be what drawing the new frame whole gives.
  const struct {
    int w, h;
    ScaleMode mode;
  } cases[] = {{1000, 750, ScaleMode::kSharp},
               {700, 500, ScaleMode::kSharp},
               {1400, 1000, ScaleMode::kWhole},
               {600, 400, ScaleMode::kWhole}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Frame frame = patterned();
    FrameTracker t(kRefresh);
    FrameScaler s;
    s.prepare(c.w, c.h, c.mode, kColours);
    Window shown(c.w, c.h);
    bool whole = false;
    s.draw(t.on_screen(), t.start_show(frame.data(), whole), shown.px.data(), shown.pitch());
    // A short line, the frame's two far corners and a pixel between: rows far apart, so that
    // the change's box is mostly unchanged.
    for (int x = 200; x < 260; ++x) frame.at(x, 100) = 15;
    frame.at(639, 0) = 0, frame.at(0, 479) = 15, frame.at(321, 241) = 2;
    ASSERT_TRUE(t.take(frame.data(), kWholeFrame, kT0));
    s.draw(t.on_screen(), t.start_show(frame.data(), whole), shown.px.data(), shown.pitch());
    Window fresh(c.w, c.h);
    FrameScaler s2;
    s2.prepare(c.w, c.h, c.mode, kColours);
    s2.draw(frame.data(), kWholeFrame, fresh.px.data(), fresh.pitch());
    ASSERT_EQ(shown.px, fresh.px);
  }
}
