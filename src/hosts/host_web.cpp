// The browser host: the 640 x 480 frame shown on the page's canvas, the keys the page
// hands over, and the mixer played through Web Audio. The program keeps its blocking
// shape; every wait yields to the browser (ASYNCIFY) until its time is up or a key comes.
// The page's side of it is in web/page-*.js (the key queue in page-keys.js, the sound output
// in page-sound.js, the canvas in page-picture.js), the sound output's own thread in
// web/audio-worklet.js.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "hosts/hosts.h"
#include "hosts/real_clock.h"
#include "hosts/web_keys.h"
#include "platform/audio/live.h"
#include "platform/audio/mixer.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/input_reads.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"
#include "platform/soundkit/sbkit.h"

// clang-format off
// The page reads the frame (palette indices) and the 16 colours straight from memory.
EM_JS(void, web_canvas_open, (const std::uint8_t* fb, const std::uint32_t* palette), {
  Module.tutorPage.open(() => HEAPU8.subarray(fb, fb + 640 * 480),
                        HEAPU32.slice(palette >> 2, (palette >> 2) + 16));
});
// The box of the frame that changed since the last call. The page shows it at the display's
// next refresh, or at once when the program now waits for nothing but a key.
EM_JS(void, web_frame_changed, (int x0, int y0, int x1, int y1, bool now), {
  Module.tutorPage.changed(x0, y0, x1, y1, now);
});
// The next key's `key` text into buf; its length, or -1 when no key is waiting.
EM_JS(int, web_next_key, (char* buf, int cap), {
  const k = Module.tutorPage.keys.shift();
  if (k === undefined) return -1;
  return stringToUTF8(k, buf, cap);
});
// Frames waiting to be played; -1 while there is no running audio output.
EM_JS(int, web_audio_queued, (), {
  return Module.tutorPage.audioQueued();
});
// Frames of silence the output played for want of samples since it was last asked.
EM_JS(int, web_audio_starved, (), {
  return Module.tutorPage.audioStarved();
});
EM_JS(void, web_audio_push, (const std::int16_t* pcm, int frames), {
  Module.tutorPage.audioPush(HEAP16.subarray(pcm >> 1, (pcm >> 1) + frames));
});
EM_JS(bool, web_audio_present, (), {
  return Module.tutorPage.audioPresent();
});
// Waits ms milliseconds, or less when a key comes meanwhile; for_key when the program
// waits for nothing but a key.
EM_ASYNC_JS(void, web_wait, (int ms, bool for_key), {
  await Module.tutorPage.wait(ms, for_key);
});
// What the input about to be read acts on: "reads" and the `key` texts of the keys it reads,
// a line "spot x0 y0 x1 y1 key" for each box of the frame a tap turns into a key, and "esc
// ends" where Esc ends the program; "taken" once the program has read a key there.
EM_JS(void, web_input_reads, (const char* text), {
  Module.tutorPage.inputReads(UTF8ToString(text));
});
EM_JS(void, web_capture_frame, (const char* name), {
  Module.tutorPage.capture(UTF8ToString(name));
});
// The times the program's clock left the sound's timeline (mixer::live::stalls: the longest,
// the last and all together, in ms) and the gaps of a page that stood still taken as pauses,
// for the page to show.
EM_JS(void, web_clock_report, (double stalls, double longest_ms, double last_ms, double total_ms,
                               double gaps, double gap_ms), {
  Module.tutorPage.clock(stalls, longest_ms, last_ms, total_ms, gaps, gap_ms);
});
EM_JS(void, web_program_ended, (int code), {
  Module.tutorPage.ended(code);
});
// clang-format on

namespace hosts {

using namespace platform;
namespace {

// The output plays the sound's timeline kLeadFrames (93 ms) after the program's clock (it
// starts with that much silence, counted as its queue counts), and every wait ends before the queue
// has fallen to kLowFrames: the output never runs dry while the program idles, and a tone the
// program starts is heard kLeadFrames later (on a page slow to repaint, for a moment after a large
// repaint, later still).
constexpr int kLeadFrames = 4096;
constexpr int kLowFrames = 2048;
// A page that stays busier than this after a large repaint gets the queue filled further
// before the next one, by at most kMostRepaintFrames (279 ms).
constexpr double kRepaintBusyMs = 30;
constexpr int kMostRepaintFrames = 12288;
constexpr double kProbeMs = 150;
constexpr int kProbeWaitMs = 5;
constexpr int kChunk = 1024;
// Without a running output the mixer follows the clock; a key wait then wakes this often
// to let it catch up (the melody's tick).
constexpr int kClockWaitMs = 50;
constexpr double kBusyLookMs = 4;

class WebHost final : public Host {
 public:
  void start() override {
    audio_ = web_audio_present();
    mixer::live::start();
    web_canvas_open(framebuffer(), kPalette);
    start_ms_ = emscripten_get_now();
    // The whole frame is shown at once, to measure how busy a large repaint keeps the
    // page before the first screen that needs to know.
    int x0, y0, x1, y1;
    take_dirty(x0, y0, x1, y1);
    start_probe();
    web_frame_changed(0, 0, kWidth - 1, kHeight - 1, true);
  }

  void shutdown() override {
    report_clock();
    show(true);
  }

  // The program's clock: it steps at the waits (see mixer::live) along the real clock.
  std::uint64_t now_us() override { return mixer::live::moment_us(); }

  // Every pass hands what was drawn to the page, however short the wait: the page shows it
  // at the display's next refresh while the program sleeps. A wait whose end has come ends
  // before the sound is topped up: topped up first, the output would take the samples past
  // the wait's end, where the program is to act.
  void sleep_until(std::uint64_t t_us) override {
    mixer::live::wait_begins(t_us);
    for (;;) {
      std::uint64_t now = real_us();
      if (now >= t_us) break;
      pump();
      now = real_us();
      if (now >= t_us) break;
      show(false);
      const auto left_ms =
          static_cast<int>(std::min<std::uint64_t>((t_us - now + 999) / 1000, 1000));
      page_wait(std::min(left_ms, feed_wait_ms()), false);
    }
    end_wait();
    pump();
  }

  // A key wait: the page's promise resolves when a key comes, or when the sound output
  // needs more samples.
  void wait_input() override {
    mixer::live::wait_begins(mixer::live::kForInput);
    show(true);
    page_wait(feed_wait_ms(), true);
    pump();
    end_wait();
  }

  void pump() override {
    tell_input_reads();
    feed_audio();
    char buf[32];
    for (int n; (n = web_next_key(buf, sizeof buf)) >= 0;)
      if (auto code = web_key_code(std::string_view(buf, static_cast<std::size_t>(n))))
        kbd_push(*code);
  }

  void present() override { show(false); }

  // The program draws on between its waits (a screen full of pictures, on a slow or
  // throttled page, can take longer than the queue lasts): the sound is topped up here
  // once the queue has fallen below kLowFrames, looked at every kBusyLookMs at most.
  void keep_sound_fed() override {
    if (queued_ < 0) return;  // no running output: the waits drive the mixer by the clock
    const double t = emscripten_get_now();
    if (t < next_look_ms_) return;
    next_look_ms_ = t + kBusyLookMs;
    if (web_audio_queued() < kLowFrames) feed_audio();
  }

  // One thread: the mixer runs only inside pump() and keep_sound_fed(), never in the middle
  // of a change, so holding the lock only has to keep those from rendering. The program is
  // about to change the sound: the mixer catches up to its moment first.
  void lock_audio() override {
    if (mixer::in_tick() || feeding_) return;
    if (locked_++ == 0) {
      mixer::live::catch_up();
      push_stream();
    }
  }
  void unlock_audio() override {
    if (mixer::in_tick() || feeding_) return;
    --locked_;
  }
  bool headless() const override { return false; }
  bool has_audio() const override { return audio_; }

  // A screenshot is the frame as drawn, whatever the canvas shows yet, and no part of the
  // program's time: a key script's waits come out the same with and without its shots.
  bool take_screenshot(const std::string& name) override {
    const double began = emscripten_get_now();
    web_capture_frame(name.c_str());
    held_us_ += static_cast<std::uint64_t>((emscripten_get_now() - began) * 1000.0);
    return true;
  }

 private:
  // Hands the changed part of the frame to the page; at_once when the program is about to
  // wait for a key, so that the page need not wait for the display's refresh.
  void show(bool at_once) {
    int x0, y0, x1, y1;
    if (take_dirty(x0, y0, x1, y1)) {
      // Showing a large part of the frame keeps the page's main thread busy for a while
      // after the hand-over; on a slow or throttled page without a GPU, for longer than
      // the queue lasts. Where the last one did that, the queue is filled for as long
      // again, and half as long more, first. (Sound queued beyond the lead makes the
      // program's next changes sound that much later, a voice with its tones: elsewhere
      // the lead stays as it is.)
      if ((x1 - x0 + 1) * (y1 - y0 + 1) >= kWidth * kHeight / 4) {
        end_probe();
        if (repaint_busy_ms_ >= kRepaintBusyMs) {
          const int more = static_cast<int>(repaint_busy_ms_ * 1.5 * kMixRate / 1000);
          feed_audio(kLeadFrames + std::min(more, kMostRepaintFrames));
        }
        start_probe();
      }
      web_frame_changed(x0, y0, x1, y1, at_once);
    } else if (at_once) {
      web_frame_changed(0, 0, -1, -1, true);  // nothing new; what is pending is shown now
    }
  }

  // A wait on the page. For kProbeMs from the first wait after a large repaint, the waits
  // are cut to kProbeWaitMs, to see how long painting it keeps the page busy: the most
  // that one of them ran over (a key that ends one early tells nothing).
  void page_wait(int ms, bool for_key) {
    const double began = emscripten_get_now();
    if (probing_ && probe_until_ms_ == 0) probe_until_ms_ = began + kProbeMs;
    if (!probing_ || began >= probe_until_ms_) {
      end_probe();
      web_wait(ms, for_key);
      return;
    }
    const int probe = std::min(ms, kProbeWaitMs);
    web_wait(probe, for_key);
    probe_late_ms_ = std::max(probe_late_ms_, emscripten_get_now() - began - probe);
  }

  void start_probe() {
    probing_ = true;
    probe_late_ms_ = 0;
    probe_until_ms_ = 0;  // set by the first wait
  }

  void end_probe() {
    if (!probing_) return;
    probing_ = false;
    repaint_busy_ms_ = probe_late_ms_;
  }

  // Tells the page what the chapters said last of the keys they read, once it changed.
  void tell_input_reads() {
    const input_hint& h = current_input_hint();
    if (h.serial == told_serial_) return;
    told_serial_ = h.serial;
    if (!h.live) {
      web_input_reads("taken");
      return;
    }
    std::string text = "reads";
    for (const std::uint16_t k : h.keys) {
      const std::string name = web_key_text(k);
      if (!name.empty()) text += " " + name;
    }
    for (const touch_spot& s : h.spots) {
      const std::string name = web_key_text(s.key);
      if (name.empty()) continue;
      text += "\nspot " + std::to_string(s.x0) + " " + std::to_string(s.y0) + " " +
              std::to_string(s.x1) + " " + std::to_string(s.y1) + " " + name;
    }
    if (h.esc == escape::ends_program) text += "\nesc ends";
    web_input_reads(text.c_str());
  }

  // How long the program may sleep before the output's queue needs topping up.
  int feed_wait_ms() const {
    if (queued_ < 0) return kClockWaitMs;
    return std::max(1, (queued_ - kLowFrames) * 1000 / kMixRate);
  }

  // The real clock: time since start, less the time screenshots took and the gaps of a
  // page that stood still (see RealClock).
  std::uint64_t real_us() {
    const double us = (emscripten_get_now() - start_ms_) * 1000.0 - static_cast<double>(held_us_);
    return clock_.read(static_cast<std::uint64_t>(std::max(0.0, us)));
  }

  // The wait is over: the program's clock steps (see mixer::live); the page hears of its
  // stalls and gaps, here and at the end of the run.
  void end_wait() {
    mixer::live::wait_ends(real_us());
    report_clock();
  }

  void report_clock() {
    const mixer::live::Stalls stalls = mixer::live::stalls();
    const RealClock::Gaps gaps = clock_.gaps();
    if (stalls.count == stalls_reported_ && gaps.count == gaps_reported_) return;
    stalls_reported_ = stalls.count;
    gaps_reported_ = gaps.count;
    web_clock_report(
        static_cast<double>(stalls.count), static_cast<double>(stalls.longest_us) / 1000.0,
        static_cast<double>(stalls.last_us) / 1000.0, static_cast<double>(stalls.total_us) / 1000.0,
        static_cast<double>(gaps.count), static_cast<double>(gaps.last_us) / 1000.0);
  }

  // Hands what the mixer rendered to the output's queue.
  void push_stream() {
    static std::int16_t pcm[kChunk];
    for (int n; (n = mixer::live::take(pcm, kChunk)) > 0;) web_audio_push(pcm, n);
  }

  // Keeps the output's queue topped up, a block at a time, the queue read afresh after
  // each: on a busy or throttled page a block takes a good part of its own length to
  // render, and the output plays on meanwhile. As far as the program's horizon allows up to
  // fill; past it only while the queue is below kLowFrames, or below a fill beyond the
  // lead (a slow repaint to come). Never more than twice the fill in one go: a page that
  // renders slower than real time still comes back to the program.
  void feed_audio(int fill = kLeadFrames) {
    if (locked_ || feeding_ || mixer::in_tick()) return;
    feeding_ = true;
    const int queued_now = audio_ ? web_audio_queued() : -1;
    if (queued_now < 0) {
      if (mixer::live::output()) mixer::live::set_output(false);
      mixer::live::follow_clock(real_us(), false);
      queued_ = -1;
    } else {
      int queued = queued_now;
      // The output starts with the lead in silence (below): it plays the clock's moments
      // that much later, and the program's changes land on their own samples.
      if (!mixer::live::output()) mixer::live::set_output(true);
      // Silence played for want of samples is time that passed: the mixer skips it (but in
      // a gap taken as a pause, where the clock stood still).
      const int starved = web_audio_starved();
      const std::uint64_t gaps = clock_.gaps().count;
      if (starved > 0 && gaps == gaps_fed_) mixer::live::skip(starved);
      gaps_fed_ = gaps;
      // Past the horizon only from below kLowFrames (then up to the fill), or for a fill
      // beyond the lead.
      const bool past = queued < kLowFrames || fill > kLeadFrames;
      for (int done = 0; queued >= 0 && queued < fill && done < 2 * fill;) {
        int n = mixer::live::room(real_us(), std::min(fill - queued, kChunk));
        if (n == 0 && mixer::live::quiet()) {
          // Nothing has sounded for a while: silence keeps the lead, and the timeline waits
          // for the clock (the output's own buffers, not counted in its queue, are thus
          // taken up too).
          static const std::int16_t silence[kChunk] = {};
          n = std::min(fill - queued, kChunk);
          web_audio_push(silence, n);
        } else {
          if (n == 0 && !past) break;
          if (n == 0) n = std::min(fill - queued, kChunk);
          mixer::live::render_more(n);
          push_stream();
        }
        done += n;
        queued = web_audio_queued();
      }
      queued_ = queued;
    }
    feeding_ = false;
  }

  double start_ms_ = 0;
  std::uint64_t held_us_ = 0;
  RealClock clock_;
  // The stalls and gaps the page has heard of, and the gaps when the sound was last fed.
  std::uint64_t stalls_reported_ = 0, gaps_reported_ = 0, gaps_fed_ = 0;
  bool audio_ = false;
  int locked_ = 0;
  bool feeding_ = false;
  double next_look_ms_ = 0;  // when keep_sound_fed() looks at the queue next
  // How long painting the last large repaint measured kept the page busy; the measuring
  // of the latest: until when, and the most a wait has run over so far.
  double repaint_busy_ms_ = 0;
  bool probing_ = false;
  double probe_until_ms_ = 0;
  double probe_late_ms_ = 0;
  unsigned told_serial_ = 0;  // the input hint the page was told last
  int queued_ = -1;           // the output's queue after the last top-up; -1 without an output
};

}  // namespace

std::unique_ptr<Host> make_web_host(const Options&) {
  return std::make_unique<WebHost>();
}

extern "C" EMSCRIPTEN_KEEPALIVE void tutor_warm_up(int frames) {
  platform::sbkit::warm_up(frames);
}

void web_finished(int code) {
  web_program_ended(code);
}

}  // namespace hosts

// The names of the keys the program takes, separated by spaces. The page asks for them once
// the program is loaded, before the click that starts it, and leaves every other named key
// to the browser.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tutor_named_keys() {
  return hosts::web_named_keys();
}
