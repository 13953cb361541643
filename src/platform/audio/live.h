// The mixer's timing in the hosts that play as real time passes (the window and the page):
// the program's clock they give the program, and the stream the output plays.
//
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
#pragma once

#include <cstdint>

namespace platform::mixer::live {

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

}  // namespace platform::mixer::live
