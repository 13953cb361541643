/*
 * Decides which part of the frame differs from the screen and when to show it, and paints that
 * part scaled into 32-bit pixels. FrameTracker keeps a copy of the frame as last shown: take
 * widens a pending box by comparing with it, due weighs the estimated cost against the wait,
 * start_show brings the copy up to date and shown records the time spent. FrameScaler needs
 * prepare before draw, which blends frame rows through a two-row cache.
 */
#include "hosts/presenter.h"

#include <algorithm>
#include <cstring>

namespace hosts {

using platform::kHeight;
using platform::kWidth;

namespace {

double area(const PixelBox& r) {
  return static_cast<double>(r.x1 - r.x0 + 1) * static_cast<double>(r.y1 - r.y0 + 1);
}

}  // namespace

void PixelBox::add(int ax0, int ay0, int ax1, int ay1) {
  if (empty()) {
    *this = PixelBox{ax0, ay0, ax1, ay1};
    return;
  }
  x0 = std::min(x0, ax0), y0 = std::min(y0, ay0);
  x1 = std::max(x1, ax1), y1 = std::max(y1, ay1);
}

// The pending box only grows until start_show empties it, so a pixel that changes and then changes
// back still waits.
bool FrameTracker::take(const std::uint8_t* frame, const PixelBox& drawn, Time now) {
  if (drawn.empty()) return waiting();
  const std::size_t n = static_cast<std::size_t>(drawn.x1 - drawn.x0 + 1);
  for (int y = drawn.y0; y <= drawn.y1; ++y) {
    const std::size_t at =
        static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(drawn.x0);
    const std::uint8_t* now_row = frame + at;
    const std::uint8_t* was = shown_.data() + at;
    if (std::memcmp(now_row, was, n) == 0) continue;
    // The rows are known to differ here, so both scans stop at a differing byte without a bounds
    // check.
    std::size_t l = 0, r = n - 1;
    while (now_row[l] == was[l]) ++l;
    while (now_row[r] == was[r]) --r;
    // Set before the add, while waiting() still tells whether this is the first change; later ones
    // keep the older time, so steady drawing cannot put off the show.
    if (!waiting()) since_ = now;
    pending_.add(drawn.x0 + static_cast<int>(l), y, drawn.x0 + static_cast<int>(r), y);
  }
  return waiting();
}

void FrameTracker::redraw_all(Time now) {
  if (!waiting()) since_ = now;
  whole_ = true;
}

FrameTracker::Time FrameTracker::next_show(Us room) const {
  if (!waiting()) return Time::max();
  if (room >= cost()) return next_;
  return std::max(next_, since_ + refresh_);
}

// With a cost of 210 us and a refresh of 16000, a wait with 500 us left shows at once when next_
// has passed; one with 100 left shows only when the change has waited 16000.
bool FrameTracker::due(Us room, Time now) const {
  if (!waiting() || now < next_) return false;
  return room >= cost() || now - since_ >= refresh_;
}

PixelBox FrameTracker::start_show(const std::uint8_t* frame, bool& whole) {
  whole = whole_;
  const PixelBox r = whole ? kWholeFrame : pending_;
  for (int y = r.y0; y <= r.y1; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(r.x0);
    std::memcpy(shown_.data() + at, frame + at, static_cast<std::size_t>(r.x1 - r.x0 + 1));
  }
  pending_ = PixelBox{};
  whole_ = false;
  return r;
}

void FrameTracker::shown(const PixelBox& box, Time began, Time ended) {
  next_ = began + refresh_;
  // What a frame pixel costs here, the most of the recent presents, slowly forgotten.
  const double took = std::chrono::duration<double, std::micro>(ended - began).count();
  // A slower present counts at once, a faster one lowers the estimate by at most a tenth: from
  // 0.02, 1000 pixels in 10 us measure 0.01 but leave 0.018.
  us_per_pixel_ = std::max(took / area(box), us_per_pixel_ * 0.9);
}

FrameTracker::Us FrameTracker::cost() const {
  const double a = whole_ ? static_cast<double>(kWidth) * kHeight : area(pending_);
  return Us(200 + static_cast<long long>(us_per_pixel_ * a));
}

void FrameScaler::prepare(int width, int height, ScaleMode mode,
                          const std::uint32_t (&colours)[16]) {
  width_ = width, height_ = height;
  layout_ = scale_layout(width, height, mode);
  std::copy(std::begin(colours), std::end(colours), colours_);
  for (auto& row : rows_) {
    row.src = -1;
    row.pixels.assign(static_cast<std::size_t>(width), 0);
  }
}

const std::uint32_t* FrameScaler::scaled_row(const std::uint8_t* frame, int src, int c0, int c1,
                                             int keep) {
  for (auto& row : rows_)
    if (row.src == src) return row.pixels.data();
  // The row in keep must survive, since draw still holds a pointer to it. With rows 4 and 5 cached
  // and 5 and 6 wanted, 5 is found and 6 overwrites 4.
  Row& row = rows_[0].src == keep          ? rows_[1]
             : rows_[1].src == keep        ? rows_[0]
             : rows_[0].src < rows_[1].src ? rows_[0]
                                           : rows_[1];  // the one further up
  row.src = src;
  const std::uint8_t* line = frame + static_cast<std::size_t>(src) * kWidth;
  const ScaleAxis& ax = layout_.cols;
  for (int c = c0; c <= c1; ++c) {
    const ScaleTap& t = ax.taps[static_cast<std::size_t>(c - ax.begin)];
    const std::uint32_t a = colours_[line[t.a] & 15];
    row.pixels[static_cast<std::size_t>(c)] =
        t.w ? mix(a, colours_[line[t.b] & 15], static_cast<std::uint32_t>(t.w)) : a;
  }
  return row.pixels.data();
}

PixelBox FrameScaler::draw(const std::uint8_t* frame, const PixelBox& box, void* pixels,
                           int pitch) {
  // The window pixels that show any of the frame pixels box.
  const ScaleAxis &cols = layout_.cols, &rows = layout_.rows;
  int c0 = width_, c1 = -1, w0 = height_, w1 = -1;
  for (int x = box.x0; x <= box.x1; ++x)
    c0 = std::min(c0, cols.first[static_cast<std::size_t>(x)]),
    c1 = std::max(c1, cols.last[static_cast<std::size_t>(x)]);
  for (int y = box.y0; y <= box.y1; ++y)
    w0 = std::min(w0, rows.first[static_cast<std::size_t>(y)]),
    w1 = std::max(w1, rows.last[static_cast<std::size_t>(y)]);
  if (c0 > c1 || w0 > w1) return PixelBox{};
  // Cached rows hold only the columns and frame of the last draw, so they are dropped before this
  // one.
  for (auto& row : rows_) row.src = -1;
  const std::size_t bytes = static_cast<std::size_t>(c1 - c0 + 1) * 4;
  for (int w = w0; w <= w1; ++w) {
    const ScaleTap& t = rows.taps[static_cast<std::size_t>(w - rows.begin)];
    auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                 static_cast<std::size_t>(w) * pitch);
    const std::uint32_t* a = scaled_row(frame, t.a, c0, c1);
    if (!t.w) {
      std::memcpy(dst + c0, a + c0, bytes);
      continue;
    }
    const std::uint32_t* b = scaled_row(frame, t.b, c0, c1, t.a);
    for (int c = c0; c <= c1; ++c) dst[c] = mix(a[c], b[c], static_cast<std::uint32_t>(t.w));
  }
  return PixelBox{c0, w0, c1, w1};
}

}  // namespace hosts
