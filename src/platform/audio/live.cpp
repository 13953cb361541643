#include "platform/audio/live.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/audio/mixer.h"

namespace platform::mixer::live {

namespace {

constexpr std::uint64_t kRunning = kForInput - 1;  // the program is in no wait
constexpr std::uint64_t kMostLag = 2 * kMixRate;   // a change later than that sounds at once
constexpr std::size_t kMostStream = 8 * kMixRate;  // an output that takes nothing loses the oldest
constexpr int kKeepFrames = 1024;  // silence the stream keeps beyond a block when it trims
constexpr std::size_t kQuietFrames = kMixRate / 4;  // the shortest silence trimming leaves
// How far the window's device plays behind the horizon; after each stall (the device had
// played past it) the next quiet stretch makes that twice as far, up to kMostReserveFrames
// (93 ms, the page's lead): what it costs is that much later a tone after a quiet stretch.
constexpr std::size_t kReserveFrames = 1024;
constexpr std::size_t kMostReserveFrames = 4096;
// A device fills its buffer for this long at most: then it plays, however it asks.
constexpr std::uint64_t kMostFillUs = 200'000;

struct Live {
  // Rendered and not yet played: stream[head] on.
  std::vector<std::int16_t> stream;
  std::size_t head = 0;
  bool output = false;
  std::uint64_t lag = 0;  // samples the program's changes sound after their moments
  std::atomic<std::uint64_t> moment{0};
  std::atomic<std::uint64_t> until{kRunning};  // the end of the wait the program is in
  // A device just opened fills its buffer first: the blocks it asks for back to back (each
  // less than half a block after the one before) are silence before everything it plays.
  std::atomic<bool> opening{false};
  bool filling = false;
  std::uint64_t opened_us = 0;
  std::uint64_t last_play_us = 0;
  std::size_t reserved = 0;  // the silence given since it filled its buffer, up to kReserveFrames
  std::size_t silence_played = 0;  // the output's silence since it last played a sound
  Stalls stalls;
  std::size_t reserve = kReserveFrames;  // how far a quiet device waits behind the horizon
};

Live l;

std::uint64_t sample_at(std::uint64_t t_us) {
  return t_us * kMixRate / 1'000'000 + l.lag;
}

std::uint64_t horizon_us(std::uint64_t real_us) {
  const std::uint64_t at = l.moment, until = l.until;
  if (until == kRunning) return at;
  if (until == kForInput) return std::max(at, real_us);
  return std::max(at, until);
}

std::size_t available() {
  return l.stream.size() - l.head;
}

// Renders frames more: into the stream while an output plays, else into nothing.
void produce(std::uint64_t frames) {
  while (frames > 0) {
    const int n = static_cast<int>(std::min<std::uint64_t>(frames, 4096));
    if (l.output) {
      if (l.head > 0 && l.head >= l.stream.size() / 2) {
        l.stream.erase(l.stream.begin(), l.stream.begin() + static_cast<std::ptrdiff_t>(l.head));
        l.head = 0;
      }
      if (available() > kMostStream) l.head += static_cast<std::size_t>(n);
      const std::size_t at = l.stream.size();
      l.stream.resize(at + static_cast<std::size_t>(n));
      render(l.stream.data() + at, n);
    } else {
      render(nullptr, n);
    }
    frames -= static_cast<std::uint64_t>(n);
  }
}

// An output that fell behind (a device that stood still for a while, or one that began
// late) plays what it missed late but whole, and comes back to the clock by cutting the
// silence at the front short: to a quarter of a second with what it played of it already,
// so that two sounds never run into one.
void trim_silence(int frames) {
  const std::size_t keep = static_cast<std::size_t>(frames) + kKeepFrames;
  if (available() <= keep) return;
  std::size_t run = 0;
  while (l.head + run < l.stream.size() && l.stream[l.head + run] == 0) ++run;
  const std::size_t gap = run + l.silence_played;
  if (gap > kQuietFrames) l.head += std::min({run, gap - kQuietFrames, available() - keep});
}

// Counts the silence the output was given since it last played a sound.
void count_silence(const std::int16_t* out, std::size_t n) {
  std::size_t end = n;
  while (end > 0 && out[end - 1] == 0) --end;
  l.silence_played = end > 0 ? n - end : l.silence_played + n;
}

void note_stall(std::uint64_t late_us) {
  if (l.output) l.reserve = std::min(2 * l.reserve, kMostReserveFrames);
  ++l.stalls.count;
  l.stalls.last_us = late_us;
  l.stalls.longest_us = std::max(l.stalls.longest_us, late_us);
  l.stalls.total_us += late_us;
}

}  // namespace

bool quiet() {
  return idle() && samples_since_sound() >= kMixRate / 4;
}

bool unplayed_sound() {
  return std::any_of(l.stream.begin() + static_cast<std::ptrdiff_t>(l.head), l.stream.end(),
                     [](std::int16_t v) { return v != 0; });
}

void start() {
  l.stream.clear();
  l.head = 0;
  l.output = false;
  l.lag = 0;
  l.moment = 0;
  l.until = kRunning;
  l.opening = false;
  l.filling = false;
  l.reserved = 0;
  l.stalls = {};
  l.reserve = kReserveFrames;
}

void set_output(bool playing) {
  l.output = playing;
  l.stream.clear();
  l.head = 0;
  l.opening = playing;
  l.reserved = 0;
  l.silence_played = kQuietFrames;
}

bool output() {
  return l.output;
}

std::uint64_t moment_us() {
  return l.moment;
}

void wait_begins(std::uint64_t until_us) {
  l.until = until_us;
}

void wait_ends(std::uint64_t real_us) {
  const std::uint64_t until = l.until.exchange(kRunning);
  std::uint64_t to = real_us;
  bool stalled = false;
  if (until < kRunning && real_us >= until) {
    // Kept while nothing past the wait's end is rendered yet (an output that plays silence
    // while quiet renders nothing: there the lateness itself is the measure).
    const bool heard = l.output && !quiet();
    if (samples() <= sample_at(until) && (heard || real_us - until <= kQuietLeadUs))
      to = until;
    else
      stalled = true;
  }
  if (to == real_us) {
    // The real time, or a little later where the output has rendered past that already (it
    // read the clock after the program, or plays a little fast), so that the program's next
    // change still lands on its own sample.
    const std::uint64_t rendered = samples() > l.lag ? samples() - l.lag : 0;
    const std::uint64_t stands_us = (rendered * 1'000'000 + kMixRate - 1) / kMixRate;
    if (stands_us > to && stands_us - to <= kQuietLeadUs) to = stands_us;
  }
  if (stalled) note_stall(to - until);  // how far the clock left the timeline
  if (to > l.moment) l.moment = to;
}

Stalls stalls() {
  return l.stalls;
}

void catch_up() {
  if (in_tick()) return;
  if (quiet()) l.lag = 0;
  const std::uint64_t base = l.moment * kMixRate / 1'000'000;
  if (samples() > base + l.lag) {
    // Rendered past the moment already: the change sounds now, and the next ones as late.
    const std::uint64_t late = samples() - base - l.lag;
    note_stall(late * 1'000'000 / kMixRate);
    if (samples() - base <= kMostLag) l.lag = samples() - base;
    return;
  }
  produce(base + l.lag - samples());
}

bool follow_clock(std::uint64_t real_us, bool stop_at_sound) {
  render_until(sample_at(std::min(real_us, horizon_us(real_us))), stop_at_sound);
  return stop_at_sound && !idle();
}

void play(std::int16_t* out, int frames, std::uint64_t real_us) {
  if (l.opening.exchange(false)) {
    l.filling = true;
    l.opened_us = real_us;
  } else if (l.filling) {
    // Whether the device is ahead of the clock does not say it still fills: one that keeps
    // a block or two in hand (a sound server's) stays ahead for ever. Its pace does.
    const std::uint64_t half_block_us = static_cast<std::uint64_t>(frames) * 500'000 / kMixRate;
    l.filling = real_us - l.last_play_us < half_block_us && real_us - l.opened_us < kMostFillUs;
  }
  l.last_play_us = real_us;
  const auto want = static_cast<std::size_t>(frames);
  const std::uint64_t limit = sample_at(horizon_us(real_us));
  const std::uint64_t room = limit > samples() ? limit - samples() : 0;
  // Silence before everything: while the device fills its buffer, then a reserve of
  // kReserveFrames (which takes up a device's uneven pace and one that plays a little
  // fast); and again whenever nothing has sounded for a quarter of a second and less than
  // the reserve (grown after a stall) is left, so that the clock comes back ahead of the
  // device.
  const bool silent = quiet() && available() == 0;
  const bool reserving = !l.filling && l.reserved < kReserveFrames;
  if (l.filling || reserving || (silent && room < want + l.reserve)) {
    std::fill(out, out + frames, 0);
    if (reserving) l.reserved += frames;
    l.silence_played += want;
    return;
  }
  trim_silence(frames);
  if (available() < want && room > 0) produce(std::min<std::uint64_t>(want - available(), room));
  // Past the horizon: what sounds plays on (the program's next change is then late).
  if (available() < want) produce(want - available());
  const std::size_t n = std::min(available(), want);
  std::copy_n(l.stream.begin() + static_cast<std::ptrdiff_t>(l.head), n, out);
  std::fill(out + n, out + frames, 0);
  l.head += n;
  count_silence(out, want);
}

int room(std::uint64_t real_us, int most) {
  const std::uint64_t limit = sample_at(horizon_us(real_us));
  return limit > samples() ? static_cast<int>(std::min<std::uint64_t>(
                                 limit - samples(), static_cast<std::uint64_t>(most)))
                           : 0;
}

void render_more(int frames) {
  produce(static_cast<std::uint64_t>(std::max(frames, 0)));
}

int take(std::int16_t* out, int most) {
  const std::size_t n = std::min(available(), static_cast<std::size_t>(std::max(most, 0)));
  std::copy_n(l.stream.begin() + static_cast<std::ptrdiff_t>(l.head), n, out);
  l.head += n;
  if (l.head == l.stream.size()) {
    l.stream.clear();
    l.head = 0;
  }
  return static_cast<int>(n);
}

void skip(int frames) {
  note_stall(static_cast<std::uint64_t>(frames) * 1'000'000 / kMixRate);
  render(nullptr, frames);
}

}  // namespace platform::mixer::live
