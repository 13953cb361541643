#include "platform/audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/seam/core.h"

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
  std::FILE* wav = nullptr;
  std::uint32_t wav_frames = 0;
  std::uint64_t last_sound = 0;  // the sample count when something last sounded
  bool sounded = false;          // whether anything has sounded since start
};

MixerState m;
// Per thread: only the thread that renders is inside a tick; the main program is not.
thread_local bool tick_running = false;
constexpr int kChunk = 1024;  // the most frames mixed in one go

std::uint64_t tick_period() {
  return static_cast<std::uint64_t>(m.divisor) * kMixRate;
}

void put_le(std::FILE* f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(v >> (8 * i) & 0xFF), f);
}

void wav_header(std::FILE* f, std::uint32_t frames) {
  const std::uint32_t data = frames * 2;
  std::fwrite("RIFF", 1, 4, f);
  put_le(f, 36 + data, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put_le(f, 16, 4);
  put_le(f, 1, 2);  // PCM
  put_le(f, 1, 2);  // mono
  put_le(f, kMixRate, 4);
  put_le(f, kMixRate * 2, 4);
  put_le(f, 2, 2);
  put_le(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  put_le(f, data, 4);
}

bool anything_sounds() {
  if (m.speaker_divisor.load()) return true;
  for (auto* s : m.sources)
    if (s->active()) return true;
  return false;
}

void mix_chunk(std::int16_t* out, int frames) {
  const bool keep = out != nullptr || m.wav != nullptr;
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
    if (m.wav) {
      std::fwrite(zeros, 2, static_cast<std::size_t>(frames), m.wav);
      m.wav_frames += static_cast<std::uint32_t>(frames);
    }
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
  if (m.wav) {
    for (int i = 0; i < frames; ++i) put_le(m.wav, static_cast<std::uint16_t>(dst[i]), 2);
    m.wav_frames += static_cast<std::uint32_t>(frames);
  }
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
  wav_close();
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

bool wav_open(const std::string& file) {
  wav_close();
  m.wav = open_output(file, "wb");
  if (!m.wav) return false;
  m.wav_frames = 0;
  wav_header(m.wav, 0);
  return true;
}

bool wav_close() {
  if (!m.wav) return true;
  const bool rewound = std::fseek(m.wav, 0, SEEK_SET) == 0;
  wav_header(m.wav, m.wav_frames);
  const bool ok = close_output(m.wav) && rewound;
  m.wav = nullptr;
  return ok;
}

bool wav_recording() {
  return m.wav != nullptr;
}

namespace live {

namespace {

constexpr std::uint64_t kRunning = kForInput - 1;  // the program is in no wait
constexpr std::uint64_t kMostLag = 2 * kMixRate;   // a change later than that sounds at once
constexpr std::size_t kMostStream = 8 * kMixRate;  // an output that takes nothing loses the oldest
constexpr int kKeepFrames = 1024;  // silence the stream keeps beyond a block when it trims
// How far the window's device plays behind the horizon; after each stall (the device had
// played past it) the next quiet stretch makes that twice as far, up to kMostReserveFrames
// (93 ms, the page's lead): what it costs is that much later a tone after a quiet stretch.
constexpr std::size_t kReserveFrames = 1024;
constexpr std::size_t kMostReserveFrames = 4096;

struct Live {
  // Rendered and not yet played: stream[head] on.
  std::vector<std::int16_t> stream;
  std::size_t head = 0;
  bool output = false;
  std::uint64_t lag = 0;  // samples the program's changes sound after their moments
  std::atomic<std::uint64_t> moment{0};
  std::atomic<std::uint64_t> until{kRunning};  // the end of the wait the program is in
  // A device just opened fills its buffer first: the blocks it asks for at once (more than
  // half a block ahead of the clock) are silence before everything it plays.
  std::atomic<bool> opening{false};
  bool filling = false;
  std::uint64_t opened_us = 0;
  std::uint64_t frames_opened = 0;
  std::size_t reserved = 0;  // the silence given since it filled its buffer, up to kReserveFrames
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

// An output that fell behind (a device that stood still for a while) plays what it missed
// late but whole; a quarter of a second of silence at the front is cut short, so that it
// comes back to the clock.
void trim_silence(int frames) {
  const std::size_t keep = static_cast<std::size_t>(frames) + kKeepFrames;
  if (available() <= keep) return;
  std::size_t run = 0;
  while (l.head + run < l.stream.size() && l.stream[l.head + run] == 0) ++run;
  if (run >= kMixRate / 4) l.head += std::min(run, available() - keep);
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
    l.frames_opened = 0;
  } else if (l.filling) {
    const std::uint64_t ahead_us = l.frames_opened * 1'000'000 / kMixRate;
    l.filling = ahead_us > real_us - l.opened_us + 256 * 1'000'000 / kMixRate;
  }
  l.frames_opened += static_cast<std::uint64_t>(frames);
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
