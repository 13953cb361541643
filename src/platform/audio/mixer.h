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

// The sound's timing in the hosts that play as real time passes (the window and the page).
// As headless, the mixer's sample n stands for the moment n / kMixRate on the program's
// clock: the timer ticks fire on the samples they fire on headless, and a change the
// program makes (under the audio lock) is made at its own moment's sample, the mixer caught
// up to it first. The output plays that timeline a little later than the clock: what is
// rendered and not yet played waits in a stream. So a melody plays sample for sample as the
// headless run of the same keys renders it, until the program next changes the sound.
//
// The program's clock these hosts give the program steps as the headless one does: it
// stands while the program works and moves at its waits, to the moment a wait was to end
// (so that a tone held 24 ms is 24 ms of samples) however late the wait really ended, as long
// as nothing was rendered past that moment yet: the output then has not had to play it, and
// the program's next change still lands on its own sample. Only when the output ran out of
// what it was given first (its lead did not hold) does the clock take the real time, a
// stall; while nothing is heard, when the wait ended more than kQuietLeadUs late. Rendering goes
// as far as the program cannot change anything yet (its horizon): the end of the wait it
// sleeps in, the real time while it waits for a key, its moment while it works. An output that
// needs more renders on past it (the program's next change then sounds late, by the lag, and later
// changes as late, so that tones keep their lengths and spacing: back on time after a quiet quarter
// of a second), or, while nothing sounds or a device just opened fills its buffer, plays silence:
// the output then plays that much later.
namespace live {

// From the host's start: the clock's 0 is sample 0 (the mixer just reset), nothing played.
void start();
// Whether an output plays what is rendered. Without one (the window's device closed or
// lost, the page without a sound output) the mixer follows the clock with nothing kept.
// An output that opens begins with the sample where the mixer stands.
void set_output(bool playing);
bool output();

// The program's clock, as the host gives it to the program.
std::uint64_t moment_us();
// A wait the program makes: until until_us (a pause, a key test), or for input.
constexpr std::uint64_t kForInput = ~std::uint64_t{0};
void wait_begins(std::uint64_t until_us);
// The wait ended at real_us on the host's real clock: the program's clock steps. Call it
// with the audio lock held (it looks at how far the output has rendered).
void wait_ends(std::uint64_t real_us);
// While nothing is heard (no output, or nothing has sounded for a quarter of a second and the
// output plays silence instead of the timeline) a wait that ended up to this late keeps the
// timeline all the same, as an output with this lead would: a sound that starts next is then
// heard at most this late, and plays the headless samples. Later the clock takes the real time.
constexpr std::uint64_t kQuietLeadUs = 100'000;

// The times the program's clock left the sound's timeline since start(): a wait that ended
// after the output had played past its end, or a change the program made after the output
// had played past its moment, or silence the output played for want of samples. Each is a
// stall of last_us: how far past the wait's end the clock went (the real time, or where the
// output stood), how late the change came, or how long the silence.
struct Stalls {
  std::uint64_t count = 0;
  std::uint64_t last_us = 0;
  std::uint64_t longest_us = 0;
  std::uint64_t total_us = 0;
};
Stalls stalls();

// Before the program changes the sound (the audio lock held, not in a tick): renders up to
// its moment's sample, into the stream while an output plays.
void catch_up();
// Without an output: renders with nothing kept as far as the real clock and the horizon
// allow. With stop_at_sound it stops at a tick that makes something sound; true then.
bool follow_clock(std::uint64_t real_us, bool stop_at_sound);

// The window's audio callback: frames samples for the device (the audio lock held).
void play(std::int16_t* out, int frames, std::uint64_t real_us);

// True while nothing has sounded for a quarter of a second (or ever): silence an output
// is given then only delays what comes after it.
bool quiet();
// True while the stream holds sound the output has not taken yet: an output closed now
// would lose it.
bool unplayed_sound();

// The page's top-ups, on the program's only thread. The frames that can be rendered now
// without passing the horizon (at most most).
int room(std::uint64_t real_us, int most);
// Renders frames more into the stream, past the horizon or not.
void render_more(int frames);
// Moves up to most rendered samples out of the stream into out; how many.
int take(std::int16_t* out, int most);
// The output played silence for want of samples: that time passed, the mixer skips it (a
// stall).
void skip(int frames);

}  // namespace live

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
