#include "platform/audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/seam/core.h"
#include "platform/seam/os.h"

namespace platform {

namespace {

struct MixerState {
  std::vector<AudioSource*> sources;
  std::uint64_t samples = 0;
  // The speaker: the PIT's channel 2 divides 1193180 Hz by 1193180 div hz.
  std::atomic<std::uint32_t> speaker_divisor{0};
  double phase = 0;
  std::atomic<bool> muted{false};
  // Channel 0 and the user tick. The tick comes every divisor / 1193180 s; counted in
  // units of 1 / (1193180 * rate) s, a sample is worth 1193180 of them.
  std::uint32_t divisor = 65536;
  std::uint64_t tick_acc = 0;
  timer::TickHandler tick = nullptr;
  std::uint8_t latch_low = 0;
  bool expect_high = false;
  std::uint64_t last_sound = 0;  // the sample count when something last sounded
  bool sounded = false;          // whether anything has sounded since start
};

MixerState m;

// A WAV file being recorded. Its samples are gathered here and written in blocks through an
// unbuffered stream, so that what reached the file is known: the header says exactly that
// when the file is closed, also after a write failed (a full disk). A failed write stops
// the recording there; the host hears of it through wav_failed.
struct WavFile {
  std::FILE* f = nullptr;
  std::string name;
  std::uint64_t bytes = 0;         // what reached the file, its header's bytes included
  std::vector<std::uint8_t> held;  // the header and samples not yet written
  std::atomic<bool> failed{false};
  int error = 0;  // errno of the failed write
};

constexpr std::size_t kWavBlock = 32768;  // bytes gathered before they are written
WavFile wavs[2];                          // mixer::WavSlot::run, mixer::WavSlot::capture

bool recording() {
  return wavs[0].f != nullptr || wavs[1].f != nullptr;
}
// Per thread: only the thread that renders is inside a tick; the main program is not.
thread_local bool tick_running = false;
constexpr int kChunk = 1024;  // the most frames mixed in one go

std::uint64_t tick_period() {
  return static_cast<std::uint64_t>(m.divisor) * kMixRate;
}

std::uint8_t* put_le(std::uint8_t* at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *at++ = static_cast<std::uint8_t>(v >> (8 * i) & 0xFF);
  return at;
}

constexpr std::size_t kWavHeader = 44;

// The header of a file of data bytes of samples.
void wav_header(std::uint8_t* h, std::uint32_t data) {
  std::uint8_t* at = h;
  std::memcpy(at, "RIFF", 4);
  at += 4;
  at = put_le(at, 36 + data, 4);
  std::memcpy(at, "WAVEfmt ", 8);
  at += 8;
  at = put_le(at, 16, 4);
  at = put_le(at, 1, 2);  // PCM
  at = put_le(at, 1, 2);  // mono
  at = put_le(at, kMixRate, 4);
  at = put_le(at, kMixRate * 2, 4);
  at = put_le(at, 2, 2);
  at = put_le(at, 16, 2);
  std::memcpy(at, "data", 4);
  put_le(at + 4, data, 4);
}

// Writes what the recording holds; false once a write failed.
bool wav_write_held(WavFile& w) {
  if (w.failed) return false;
  if (w.held.empty()) return true;
  errno = 0;
  const std::size_t n = std::fwrite(w.held.data(), 1, w.held.size(), w.f);
  w.bytes += n;
  if (n == w.held.size()) {
    w.held.clear();
    return true;
  }
  w.error = errno ? errno : EIO;
  w.held.clear();
  w.held.shrink_to_fit();
  w.failed = true;
  return false;
}

// Frames of samples into every recording.
void wav_put(const std::int16_t* samples, int frames) {
  for (WavFile& w : wavs) {
    if (!w.f || w.failed) continue;
    const std::size_t at = w.held.size();
    w.held.resize(at + static_cast<std::size_t>(frames) * 2);
    std::uint8_t* p = w.held.data() + at;
    for (int i = 0; i < frames; ++i) p = put_le(p, static_cast<std::uint16_t>(samples[i]), 2);
    if (w.held.size() >= kWavBlock) wav_write_held(w);
  }
}

bool anything_sounds() {
  if (m.speaker_divisor.load()) return true;
  for (auto* s : m.sources)
    if (s->active()) return true;
  return false;
}

void mix_chunk(std::int16_t* out, int frames) {
  const bool keep = out != nullptr || recording();
  if (!keep) {
    // Nobody hears it: only the speaker's phase and the sources' own clocks move on.
    if (anything_sounds()) {
      static std::int32_t scratch[kChunk];
      std::fill(scratch, scratch + frames, 0);
      for (auto* s : m.sources)
        if (s->active()) s->mix(scratch, frames);
    }
    return;
  }
  if (!anything_sounds()) {
    // Silence: no mixing, only zeros out.
    static const std::int16_t zeros[kChunk] = {};
    if (out) std::fill(out, out + frames, 0);
    wav_put(zeros, frames);
    return;
  }
  static std::int32_t acc[kChunk];
  std::fill(acc, acc + frames, 0);
  const std::uint32_t div = m.speaker_divisor.load();
  if (div) {
    const double step = static_cast<double>(kPitHz) / div / kMixRate;
    for (int i = 0; i < frames; ++i) {
      acc[i] += m.phase < 0.5 ? 7000 : -7000;
      m.phase += step;
      if (m.phase >= 1.0) m.phase -= static_cast<int>(m.phase);
    }
  }
  for (auto* s : m.sources)
    if (s->active()) s->mix(acc, frames);
  static std::int16_t tmp[kChunk];
  std::int16_t* dst = out ? out : tmp;
  for (int i = 0; i < frames; ++i)
    dst[i] = static_cast<std::int16_t>(std::clamp(acc[i], -32768, 32767));
  wav_put(dst, frames);
  if (out && m.muted.load()) std::fill(out, out + frames, 0);
}

// Not inlined: the web build names it to leave it out of ASYNCIFY's instrumentation.
[[gnu::noinline]] void render_span(std::int16_t* out, int frames) {
  int done = 0;
  while (done < frames) {
    const int chunk = std::min({frames - done, kChunk, mixer::frames_to_tick()});
    mix_chunk(out ? out + done : nullptr, chunk);
    done += chunk;
    m.samples += static_cast<std::uint64_t>(chunk);
    if (anything_sounds()) {
      m.last_sound = m.samples;
      m.sounded = true;
    }
    m.tick_acc += static_cast<std::uint64_t>(chunk) * kPitHz;
    while (m.tick_acc >= tick_period()) {
      m.tick_acc -= tick_period();
      if (m.tick) {
        tick_running = true;
        m.tick();
        tick_running = false;
      }
    }
  }
}

}  // namespace

namespace mixer {

void reset() {
  wav_close(WavSlot::run);
  wav_close(WavSlot::capture);
  m.sources.clear();
  m.samples = 0;
  m.speaker_divisor = 0;
  m.phase = 0;
  m.divisor = 65536;
  m.tick_acc = 0;
  m.tick = nullptr;
  m.expect_high = false;
  m.last_sound = 0;
  m.sounded = false;
}

void add_source(AudioSource* s) {
  if (std::find(m.sources.begin(), m.sources.end(), s) == m.sources.end()) m.sources.push_back(s);
}

void remove_source(AudioSource* s) {
  m.sources.erase(std::remove(m.sources.begin(), m.sources.end(), s), m.sources.end());
}

void render(std::int16_t* out, int frames) {
  render_span(out, frames);
}

std::uint64_t samples() {
  return m.samples;
}
void render_until(std::uint64_t target, bool stop_at_sound) {
  while (m.samples < target) {
    std::uint64_t n = std::min<std::uint64_t>(target - m.samples, 4096);
    if (stop_at_sound) {
      if (!idle()) return;
      n = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(frames_to_tick()));
    }
    render(nullptr, static_cast<int>(n));
  }
}

bool idle() {
  return !anything_sounds();
}
int frames_to_tick() {
  const std::uint64_t period = tick_period();
  const std::uint64_t left = period > m.tick_acc ? period - m.tick_acc : 0;
  return static_cast<int>(std::clamp<std::uint64_t>((left + kPitHz - 1) / kPitHz, 1, 1u << 30));
}
bool in_tick() {
  return tick_running;
}
std::uint64_t sample_time_us() {
  return m.samples * 1'000'000 / kMixRate;
}

void set_speaker(std::uint16_t hz) {
  m.speaker_divisor = hz ? std::max<std::uint32_t>(kPitHz / hz, 1) : 0;
}

void set_muted(bool mu) {
  m.muted = mu;
}
bool muted() {
  return m.muted;
}

bool wav_open(WavSlot slot, const std::string& file) {
  wav_close(slot);
  WavFile& w = wavs[static_cast<int>(slot)];
  std::FILE* f = open_output(file, "wb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);
  w.f = f;
  w.name = file;
  w.bytes = 0;
  w.held.reserve(kWavBlock + 2 * kChunk);
  w.held.resize(kWavHeader);
  wav_header(w.held.data(), 0);  // written with the first samples, and again at the end
  w.failed = false;
  w.error = 0;
  return true;
}

bool wav_close(WavSlot slot) {
  WavFile& w = wavs[static_cast<int>(slot)];
  if (!w.f) return true;
  const bool written = wav_write_held(w);
  // The header says what reached the file, a whole number of samples.
  const std::uint64_t data = w.bytes > kWavHeader ? (w.bytes - kWavHeader) & ~std::uint64_t{1} : 0;
  std::uint8_t h[kWavHeader];
  wav_header(h, static_cast<std::uint32_t>(data));
  const bool header =
      std::fseek(w.f, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, w.f) == sizeof h;
  const bool closed = close_output(w.f);
  if (w.bytes > kWavHeader && w.bytes != kWavHeader + data) {
    std::error_code ec;
    std::filesystem::resize_file(os::path(w.name), kWavHeader + data, ec);
  }
  w.f = nullptr;
  w.held.clear();
  if (!written) errno = w.error;
  return written && header && closed;
}

bool wav_recording(WavSlot slot) {
  return wavs[static_cast<int>(slot)].f != nullptr;
}

bool wav_failed(WavSlot slot) {
  return wavs[static_cast<int>(slot)].failed;
}

namespace live {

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
  return idle() && (!m.sounded || m.samples - m.last_sound >= kMixRate / 4);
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
    if (m.samples <= sample_at(until) && (heard || real_us - until <= kQuietLeadUs))
      to = until;
    else
      stalled = true;
  }
  if (to == real_us) {
    // The real time, or a little later where the output has rendered past that already (it
    // read the clock after the program, or plays a little fast), so that the program's next
    // change still lands on its own sample.
    const std::uint64_t rendered = m.samples > l.lag ? m.samples - l.lag : 0;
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
  if (m.samples > base + l.lag) {
    // Rendered past the moment already: the change sounds now, and the next ones as late.
    const std::uint64_t late = m.samples - base - l.lag;
    note_stall(late * 1'000'000 / kMixRate);
    if (m.samples - base <= kMostLag) l.lag = m.samples - base;
    return;
  }
  produce(base + l.lag - m.samples);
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
  const std::uint64_t room = limit > m.samples ? limit - m.samples : 0;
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
  return limit > m.samples ? static_cast<int>(std::min<std::uint64_t>(
                                 limit - m.samples, static_cast<std::uint64_t>(most)))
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

}  // namespace live

}  // namespace mixer

namespace timer {

void port_out(std::uint16_t port, std::uint8_t value) {
  if (port == 0x43) {
    // Only channel 0, low byte then high byte, is used; the mode byte restarts the load.
    m.expect_high = false;
  } else if (port == 0x40) {
    if (!m.expect_high) {
      m.latch_low = value;
      m.expect_high = true;
    } else {
      const std::uint32_t d = m.latch_low | static_cast<std::uint32_t>(value) << 8;
      m.divisor = d == 0 ? 65536 : d;
      m.expect_high = false;
      if (m.tick_acc >= tick_period()) m.tick_acc = 0;
    }
  }
}

std::uint32_t divisor() {
  return m.divisor;
}
TickHandler get_tick_handler() {
  return m.tick;
}
void set_tick_handler(TickHandler h) {
  m.tick = h;
}

}  // namespace timer

}  // namespace platform
