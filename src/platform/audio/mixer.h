// The sound mixer and the interval timer. One render call makes the next stretch of audio:
// the PC speaker's square wave plus every registered source (the FM chip, the voice player),
// and fires the user timer tick at 1193180 / divisor Hz, counted in samples so that it
// never drifts. The headless host renders as its virtual clock passes; the window and the
// page through the real-time timing below (live), on the same timeline.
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
// Samples rendered since start.
std::uint64_t samples();
// Renders with nothing kept (but the WAV recording) up to the sample count target, in
// stretches of at most 4096 frames, the timer ticks firing on the way. With stop_at_sound it
// stops before the first stretch in which something sounds, a tick at the latest: an audio
// device opened then plays that sound from its start. Call it with the audio lock held (or
// from the only thread that renders).
void render_until(std::uint64_t target, bool stop_at_sound = false);

// The samples rendered since something last sounded (all of them when nothing has yet).
std::uint64_t samples_since_sound();

// True while nothing sounds: the speaker is off and every source is silent. Rendering then
// only moves the clock and fires the timer ticks, so the window may stop its audio device
// and pass the time without one until something sounds again.
bool idle();
// The frames until the next timer tick fires (at least 1).
int frames_to_tick();
// True while render() runs a timer tick (the tick's handler is "in interrupt context").
bool in_tick();
// The moment of the sample being rendered, in microseconds since start.
std::uint64_t sample_time_us();

// The speaker's tone (0: off). It changes at the sample being rendered: headless, at the
// program's moment; in a real-time host the audio lock has caught the mixer up to it.
void set_speaker(std::uint16_t hz);
void set_muted(bool muted);
bool muted();

// Recording to WAV files (16-bit mono at kMixRate): the run's own (--wav) and the window's
// capture (Ctrl+F6), each in a file of its own, at once or not. Call with the audio lock
// held. wav_open is false (errno set) when the file cannot be made. A write that fails (a
// full disk) stops that recording there: wav_failed says so from then on. wav_close is
// false (errno set) when the file could not be written whole; its header says the samples
// that reached it, whether or not.
enum class WavSlot { run, capture };
bool wav_open(WavSlot slot, const std::string& file);
bool wav_close(WavSlot slot);
bool wav_recording(WavSlot slot);
bool wav_failed(WavSlot slot);

// Its timing in the hosts that play as real time passes: platform/audio/live.h.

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
