// The sound mixer and the interval timer. One render call makes the next stretch of audio:
// the PC speaker's square wave plus every registered source (the FM chip, the voice player),
// and fires the user timer tick at 1193180 / divisor Hz, counted in samples so that it
// never drifts. The real host calls it from its audio callback, the headless host as its
// virtual clock passes.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr int kMixRate = 44100;
constexpr std::uint32_t kPitHz = 1193180;

// A sound source mixed into the output. mix() adds frames samples to acc (full scale of one
// source about +-16384) and is called with the audio lock held.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void mix(std::int32_t* acc, int frames) = 0;
  // False lets the mixer skip silent stretches cheaply.
  virtual bool active() const = 0;
};

namespace mixer {

void reset();
void add_source(AudioSource* s);
void remove_source(AudioSource* s);

// Renders frames samples of 16-bit mono into out (may be null: the time passes, ticks fire,
// nothing is kept). Call with the audio lock held.
void render(std::int16_t* out, int frames);
// The same for a real host, which renders in blocks, each some while after the moments it
// stands for: the block is the stretch of the program's clock that ends at span_end_us,
// and a timed speaker change (see set_timed_speaker) sounds from its own moment in it.
void render(std::int16_t* out, int frames, std::uint64_t span_end_us);
// A block an audio device just opened asks for while it fills its buffer. Some devices
// (PulseAudio's null sink) ask for a block or two at once and then for nothing for up to a
// second: such a block stands for the moment just before the first waiting speaker change,
// which then sounds whole from the next block on, however long that takes to come.
void render_opening(std::int16_t* out, int frames);
// Samples rendered since start.
std::uint64_t samples();
// Where the mixer stood, and when, as it began to follow a clock rather than an audio
// device (the window while its device is closed, the page without a sound output).
struct ClockAnchor {
  std::uint64_t samples = 0;
  std::uint64_t us = 0;
};
// The mixer's count now, at the clock's now_us.
ClockAnchor anchor_at(std::uint64_t now_us);
// The sample count the mixer reaches at now_us, following the clock from the anchor.
std::uint64_t samples_at(const ClockAnchor& anchor, std::uint64_t now_us);
// Catches up without an audio device: renders with nothing kept (but the WAV recording) up
// to the sample count target, in stretches of at most 4096 frames, the timer ticks firing on
// the way. With stop_at_sound it stops before the first stretch in which something sounds,
// a tick at the latest: an audio device opened then plays that sound from its start. With
// clock (the anchor the target follows) a timed speaker change sounds from its moment.
// Call it with the audio lock held (or from the only thread that renders).
void render_until(std::uint64_t target, bool stop_at_sound = false,
                  const ClockAnchor* clock = nullptr);

// True while nothing sounds: the speaker is off (no timed change waits) and every source is
// silent. Rendering then only moves the clock and fires the timer ticks, so the real host
// may stop its audio device and pass the time with render(nullptr, ...) until something
// sounds again.
bool idle();
// The frames until the next timer tick fires (at least 1).
int frames_to_tick();
// True while render() runs a timer tick (the tick's handler is "in interrupt context").
bool in_tick();
// The moment of the sample being rendered, in microseconds since start.
std::uint64_t sample_time_us();

// The speaker's tone (0: off), as the program sets it at t_us on its clock. It changes at
// once, unless speaker changes are timed and the change is not made by a timer tick.
void set_speaker(std::uint16_t hz, std::uint64_t t_us);
// Timed speaker changes, for a real host: a change waits for the render whose span holds
// its moment, so that a tone sounds as long as the program held it rather than a whole
// number of the host's blocks. Off in the headless host, which renders as its clock passes,
// and after reset().
void set_timed_speaker(bool on);
void set_muted(bool muted);
bool muted();

// Recording to a WAV file (16-bit mono at kMixRate).
bool wav_open(const std::string& file);
bool wav_close();  // false when the file could not be written whole
bool wav_recording();

}  // namespace mixer

// The programmable interval timer, channel 0, and the interrupt vector of the user tick.
namespace timer {

void port_out(std::uint16_t port, std::uint8_t value);  // ports 0x40 and 0x43
std::uint32_t divisor();                                // 1 .. 65536 (0 programmed = 65536)
using TickHandler = void (*)();
// The user tick (interrupt 0x1C): null leaves it unhooked.
TickHandler get_tick_handler();
void set_tick_handler(TickHandler h);

}  // namespace timer

}  // namespace platform
