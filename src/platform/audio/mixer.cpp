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

std::uint64_t samples_since_sound() {
  return m.sounded ? m.samples - m.last_sound : m.samples;
}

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
