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
  // With timed speaker changes on, the program's changes wait here, in order, for the
  // render that covers their moment (guarded by the audio lock).
  bool timed_speaker = false;
  struct SpeakerChange {
    std::uint32_t divisor;
    std::uint64_t t_us;  // on the program's clock
  };
  std::vector<SpeakerChange> pending;
  std::size_t pending_head = 0;  // the first change not yet applied
  // How far behind their moments the changes sound: 0 while the device asks for its blocks
  // in time; raised when one comes late (a device that stalls for a while after it opens),
  // so that the tones after it keep their lengths and spacing; back to 0 after a quarter
  // of a second in which the speaker is off and no change waits.
  std::uint64_t lag_us = 0;
  int quiet_frames = 0;
};

MixerState m;
// Per thread: only the thread that renders is inside a tick; the main program is not.
thread_local bool tick_running = false;
constexpr int kChunk = 1024;  // the most frames mixed in one go

std::size_t pending_count() {
  return m.pending.size() - m.pending_head;
}

// Applies the waiting speaker changes whose moment has come: those at or before the frame
// at, on a span whose frame 0 sounds at span_start_us. Returns the frame of the next change
// still waiting (kNone if none is).
constexpr int kNone = 1 << 30;
constexpr std::uint64_t kMostLagUs = 2'000'000;  // a change later than that sounds at once
int apply_due(int at, std::uint64_t span_start_us) {
  for (; m.pending_head < m.pending.size(); ++m.pending_head) {
    const auto& c = m.pending[m.pending_head];
    const std::uint64_t t = c.t_us + m.lag_us;
    if (t < span_start_us && span_start_us - c.t_us <= kMostLagUs)
      m.lag_us = span_start_us - c.t_us;
    const std::uint64_t frame = t <= span_start_us ? 0 : (t - span_start_us) * kMixRate / 1'000'000;
    if (frame > static_cast<std::uint64_t>(at))
      return static_cast<int>(std::min<std::uint64_t>(frame, kNone));
    m.speaker_divisor = c.divisor;
  }
  m.pending.clear();
  m.pending_head = 0;
  return kNone;
}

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

// Renders frames samples whose frame 0 sounds at span_start_us on the program's clock.
void render_span(std::int16_t* out, int frames, std::uint64_t span_start_us) {
  int done = 0;
  while (done < frames) {
    const int next_change = apply_due(done, span_start_us);
    const int chunk =
        std::min({frames - done, kChunk, mixer::frames_to_tick(), next_change - done});
    mix_chunk(out ? out + done : nullptr, chunk);
    done += chunk;
    m.quiet_frames = m.speaker_divisor.load() || pending_count()
                         ? 0
                         : std::min(m.quiet_frames + chunk, kMixRate);
    if (m.quiet_frames >= kMixRate / 4) m.lag_us = 0;
    m.samples += static_cast<std::uint64_t>(chunk);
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
  m.timed_speaker = false;
  m.pending.clear();
  m.pending_head = 0;
  m.lag_us = 0;
  m.quiet_frames = 0;
}

void add_source(AudioSource* s) {
  if (std::find(m.sources.begin(), m.sources.end(), s) == m.sources.end()) m.sources.push_back(s);
}

void remove_source(AudioSource* s) {
  m.sources.erase(std::remove(m.sources.begin(), m.sources.end(), s), m.sources.end());
}

void render(std::int16_t* out, int frames) {
  render_span(out, frames, ~std::uint64_t{0});  // every waiting change applies at once
}

void render_opening(std::int16_t* out, int frames) {
  if (pending_count() == 0) {
    render(out, frames);
    return;
  }
  render(out, frames, m.pending[m.pending_head].t_us + m.lag_us);
}

void render(std::int16_t* out, int frames, std::uint64_t span_end_us) {
  // Rounded up: a change at span_end_us falls after the block's last frame.
  const std::uint64_t span_us =
      (static_cast<std::uint64_t>(frames) * 1'000'000 + kMixRate - 1) / kMixRate;
  render_span(out, frames, span_end_us > span_us ? span_end_us - span_us : 0);
}

std::uint64_t samples() {
  return m.samples;
}
void render_until(std::uint64_t target, bool stop_at_sound, const ClockAnchor* clock) {
  while (m.samples < target) {
    std::uint64_t n = std::min<std::uint64_t>(target - m.samples, 4096);
    if (stop_at_sound) {
      if (!idle()) return;
      n = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(frames_to_tick()));
    }
    if (clock) {
      const std::uint64_t end = m.samples + n - std::min(clock->samples, m.samples + n);
      render(nullptr, static_cast<int>(n), clock->us + end * 1'000'000 / kMixRate);
    } else {
      render(nullptr, static_cast<int>(n));
    }
  }
}

ClockAnchor anchor_at(std::uint64_t now_us) {
  return {m.samples, now_us};
}

std::uint64_t samples_at(const ClockAnchor& anchor, std::uint64_t now_us) {
  const std::uint64_t passed = now_us > anchor.us ? now_us - anchor.us : 0;
  return anchor.samples + passed * kMixRate / 1'000'000;
}

bool idle() {
  return !anything_sounds() && pending_count() == 0;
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

void set_speaker(std::uint16_t hz, std::uint64_t t_us) {
  const std::uint32_t divisor = hz ? std::max<std::uint32_t>(kPitHz / hz, 1) : 0;
  if (m.timed_speaker && !tick_running)
    m.pending.push_back({divisor, t_us});
  else
    m.speaker_divisor = divisor;
}

void set_timed_speaker(bool on) {
  m.timed_speaker = on;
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
