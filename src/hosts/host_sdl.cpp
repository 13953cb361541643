// The real host: an SDL window that shows the 640 x 480 frame, the keyboard, and one audio
// callback that renders the mixer.
//
// The window: the picture is drawn into the window's own surface (on X11 the shared-memory
// image, not a texture of a GL renderer: the GL stack would cost a hundred megabytes and a
// thread per core for a 16-colour picture). Every wait of the program (a pause, a key test,
// a wait for a key) draws what changed there, at most once a display refresh, so that the
// window shows the frame as drawn within one refresh.
//
// The sound: its timing is the mixer's (mixer::live): the callback plays the stream the
// program's changes render into, and renders on as far as the program's waits allow. The
// audio device runs while something sounds. When nothing has sounded for a while, and all
// that sounded has been played, it is closed (a device that plays silence still costs its
// thread and the sound server their wake-ups), and the mixer follows the clock from the
// program's waits; the device opens again as soon as anything sounds, and plays from the
// sample where the mixer stands, so that the start of that sound is not lost. The device
// is opened and closed on a thread of its own (AudioDevice): the program never waits for
// the sound server. A device that is lost is asked for again every few seconds.
// The program has its own entry (main, not SDL_main): it tells SDL so before SDL_Init.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#ifdef _WIN32
#include <SDL_syswm.h>  // the window's HWND, and <windows.h>

#include <cwchar>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/captures.h"
#include "hosts/hosts.h"
#include "hosts/presenter_sdl.h"
#include "hosts/real_clock.h"
#include "hosts/run.h"
#include "hosts/scaling.h"
#include "hosts/sdl_audio.h"
#include "hosts/window_keys.h"
#include "hosts/x11_guard.h"
#include "platform/audio/live.h"
#include "platform/audio/mixer.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/keys.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"

namespace hosts {

using namespace platform;
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Calcivo 2 · חשבון לכיתות ב-ד · Arithmetic for grades 2-4";
constexpr std::uint64_t kRefreshUs = 1'000'000 / 60;  // one display refresh
constexpr auto kRefresh = std::chrono::microseconds(kRefreshUs);
// How far the program's clock may run ahead of the real one while nothing sounds (see
// sleep_to): two refreshes, so that a loop that changes the picture every few milliseconds
// is shown about thirty times a second and wakes about as often.
constexpr std::uint64_t kAheadUs = 2 * kRefreshUs;
constexpr auto kNoEnd = std::chrono::microseconds::max();  // the room of a wait for a key
// Whether the display is an X server's (named by DISPLAY), as everywhere but on Windows.
#ifdef _WIN32
constexpr bool kX11Display = false;
#else
constexpr bool kX11Display = true;
#endif
// The audio device is closed after this long without any sound.
constexpr std::uint64_t kQuietCloseUs = 3'000'000;
// A sound that opens the device is kept for it this long; a device that takes longer to
// open (a sound server that does not answer) begins with the sound of its moment.
constexpr std::uint64_t kOpenPatienceUs = 250'000;
// How long start-up waits for the device before the title comes without sound.
constexpr int kStartPatienceMs = 500;
// Key tests in a row with nothing done between them before a key test waits on the event
// queue (a loop that does something between its tests shows it well before).
constexpr int kIdleTests = 50;
// A lost device is asked for again this often.
constexpr std::uint64_t kRetryUs = 2'000'000;

// Characters typed as text, as the keyboard gives them (those it types no code for are
// dropped; so is a byte that is not well-formed UTF-8).
void push_text(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    if (const auto cp = utf8_next(utf8, i)) {
      if (const auto key = typed_key(*cp)) kbd_push(*key);
    } else {
      ++i;
    }
  }
}

#ifdef _WIN32
// A second copy's window placed clear of the first's, a title bar's height down and to the
// right: Windows would show it exactly on the first. (X window managers place a window
// their own way only when it does not ask for a place; the tutor asks for the middle.)
WindowSpot past_other_copy(SDL_Window* window, WindowSpot at, const SDL_Rect& room,
                           const WindowSize& size, int top, int right, int bottom, int left) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const HWND self = SDL_GetWindowWMInfo(window, &info) ? info.info.win.window : nullptr;
  wchar_t title[256] = {};
  MultiByteToWideChar(CP_UTF8, 0, kTitle, -1, title, 256);
  const int step = std::max(top, 24);
  for (int tries = 0; tries < 16; ++tries) {
    bool taken = false;
    for (HWND w = nullptr; !taken && (w = FindWindowExW(nullptr, w, L"SDL_app", nullptr));) {
      wchar_t other[256] = {};
      POINT p{0, 0};
      // Within a step of the spot: the window manager may have moved it by a frame's width.
      taken = w != self && IsWindowVisible(w) && GetWindowTextW(w, other, 256) > 0 &&
              std::wcsncmp(other, title, 9) == 0 && ClientToScreen(w, &p) &&
              std::abs(p.x - at.x) < step && std::abs(p.y - at.y) < step;
    }
    if (!taken) break;
    at.x += step, at.y += step;
    if (at.x + size.width + right > room.x + room.w ||
        at.y + size.height + bottom > room.y + room.h)
      at = {room.x + left, room.y + top};
  }
  return at;
}
#else
WindowSpot past_other_copy(SDL_Window*, WindowSpot at, const SDL_Rect&, const WindowSize&, int, int,
                           int, int) {
  return at;
}
#endif

class SdlHost;
SdlHost* running_host = nullptr;  // the host that runs, for the lost display's hook
void display_lost();

class SdlHost final : public Host {
 public:
  explicit SdlHost(const Options& o) : opt_(o) {}

  void start() override {
    SDL_SetMainReady();
    // Before SDL opens the display, so that SDL's own X error handler passes errors on to
    // the program's and puts it back when it closes the display.
    running_host = this;
    guard_x11(display_lost);
    if (kX11Display && !asked_video_driver() && !SDL_getenv("XDG_RUNTIME_DIR")) {
      // No Wayland display can be reached then; its library would only say so on stderr.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    }
    if (kX11Display && !SDL_getenv("SDL_VIDEO_X11_XRANDR") && x11_screen_named() > 0) {
      // On a second X screen (DISPLAY=:N.1) SDL's displays of every screen lie at the same
      // places, and SDL finds a window's display by its place: it would open the window on
      // screen 0, and ask screen 0's window manager for full screen. Without RandR it knows
      // the display's own screen alone.
      SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      running_host = nullptr;
      no_display();
    }
    if (!asked_video_driver()) check_display();
    // On X11 the window surface is the window's own shared-memory image. Without this SDL
    // puts a GL renderer behind it, which on a machine without a GPU means a software
    // rasteriser with a thread per core. SDL_FRAMEBUFFER_ACCELERATION in the environment
    // still has the last word. (Wayland has no such image: there SDL's choice stands.)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    open_window();
    watch_x11_window(window_);
    if (!SDL_GetWindowSurface(window_)) fail("cannot draw into the window");
    presenter_ = std::make_unique<Presenter>(
        window_, opt_.whole_scaling ? ScaleMode::kWhole : ScaleMode::kSharp, kRefresh);
    SDL_StartTextInput();
    update_title();
    // The program's clock starts once the audio device is open (opening one can take a
    // second), so that the program's first wait ends on time.
    mixer::live::start();
    open_audio();
    start_ = Clock::now();
  }

  // The window: on the X screen the display names, at the scale asked for or the largest
  // that fits, centred with its frame in the screen's usable area (less the task bar or
  // panels), never off it. It is made hidden, so that the window manager can say what
  // frame it will give it before it is placed, and shown placed.
  void open_window() {
    window_ =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window_) fail("cannot open the window");
    SDL_SetWindowMinimumSize(window_, kWidth / 2, kHeight / 2);
    const Frame f = window_frame(true);
    place_window(f, true);
    if (opt_.fullscreen) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window_);
    // A manager that had not said before the window was shown has framed it now.
    if (!f.known) {
      const Frame shown = window_frame(false);
      if (shown.known) place_window(shown, false);
    }
  }

  struct Frame {
    bool known = false;
    int left = 0, top = 0, right = 0, bottom = 0;
  };

  // The frame the window manager puts around the window; a generous guess when it has not
  // said (a title bar and thin borders, as Windows and the usual desktops draw them).
  Frame window_frame(bool ask) {
    Frame f;
    if (kX11Display) {
      f.known = x11_frame(window_, ask, f.left, f.top, f.right, f.bottom);
    } else {
      f.known = SDL_GetWindowBordersSize(window_, &f.top, &f.left, &f.bottom, &f.right) == 0;
    }
    if (!f.known) f.left = f.right = f.bottom = 8, f.top = 40;
    return f;
  }

  // Sizes and places the window for that frame. note: say so when the scale asked for
  // does not fit.
  void place_window(const Frame& f, bool note) {
    SDL_Rect room{0, 0, kWidth * 2, kHeight * 2};
    if (SDL_GetDisplayUsableBounds(0, &room) != 0) SDL_GetDisplayBounds(0, &room);
    const WindowSize size =
        window_size(opt_.scale, room.w - f.left - f.right, room.h - f.top - f.bottom);
    if (note && size.fitted) {
      std::fprintf(stderr, "tutor: --scale %d does not fit the screen: the window is %d x %d\n",
                   opt_.scale, size.width, size.height);
    }
    WindowSpot at = window_spot(room.x, room.y, room.w, room.h, size.width, size.height, f.left,
                                f.top, f.right, f.bottom);
    at = past_other_copy(window_, at, room, size, f.top, f.right, f.bottom, f.left);
    // SDL places the window by its frame as it last heard of it, from the events.
    SDL_PumpEvents();
    SDL_SetWindowSize(window_, size.width, size.height);
    SDL_SetWindowPosition(window_, at.x, at.y);
  }

  void shutdown() override {
    running_host = nullptr;
    presenter_.reset();
    // A device thread that hangs in the sound server keeps SDL's audio subsystem: SDL_Quit
    // would wait for it too.
    const bool audio_clean = device_.finish();
    phase_ = Phase::kClosed;
    if (x11_window_gone()) {
      // Destroyed by another client: SDL would hide it first and wait for an UnmapNotify
      // that never comes. The window and the display are left to the end of the process.
      window_ = nullptr;
      return;
    }
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (audio_clean)
      SDL_Quit();
    else
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  // The program's clock: it steps at the waits (see mixer::live) along the real clock.
  std::uint64_t now_us() override { return mixer::live::moment_us(); }

  // Every wait shows what the program drew as soon as the refresh allows; a wait that ends
  // before that leaves it to the next wait (the program always comes to one soon: a key
  // test comes back every millisecond).
  void sleep_until(std::uint64_t t_us) override {
    ++activity_;
    sleep_to(t_us);
  }

  // A key test that found no key. While the program does nothing between its key tests
  // (draws nothing, changes no sound, makes no other wait) and nothing sounds, after
  // kIdleTests of them in a row it waits on the event queue as for a key, up to latest_us:
  // testing every millisecond would only find the same nothing. The program's clock then
  // moves to the real time at the end, as after a wait for a key.
  void key_test_wait(std::uint64_t latest_us) override {
    const std::uint64_t version = frame_version();
    if (version == test_version_ && activity_ == test_activity_) {
      if (idle_tests_ < kIdleTests) ++idle_tests_;
    } else {
      idle_tests_ = 0;
    }
    const bool sounding = idle_tests_ < kIdleTests || !nothing_sounds();
    const std::uint64_t t_us = mixer::live::moment_us() + 1000;
    if (sounding || latest_us <= t_us) {
      sleep_to(t_us);
    } else {
      mixer::live::wait_begins(mixer::live::kForInput);
      presenter_->show_if_due(kNoEnd);
      service_audio();
      const std::uint64_t now = real_us();
      const std::uint64_t room = latest_us > now ? latest_us - now : 0;
      wait_event(static_cast<int>(
          std::min({until(presenter_->next_show(kNoEnd)), room, std::uint64_t{100'000}}) / 1000));
      pump();
      end_wait(std::max(latest_us, t_us));
    }
    test_version_ = frame_version();
    test_activity_ = activity_;
  }

  void wait_input() override {
    ++activity_;
    mixer::live::wait_begins(mixer::live::kForInput);
    presenter_->show_if_due(kNoEnd);
    // Only an event needs the program now (or, with the audio device closed, the timer's
    // next ticks, which the next wake-up brings), or a frame held back by the refresh.
    service_audio();
    wait_event(static_cast<int>(
        std::min<std::uint64_t>(until(presenter_->next_show(kNoEnd)), 100'000) / 1000));
    pump();
    end_wait();
  }

  // The X connection is gone (the client killed, the server ended): nothing can be shown
  // any more. The sound stops before anything is torn down, and the run ends at once with
  // what it recorded finished. Called from inside Xlib, which must not be returned to.
  [[noreturn]] void lose_display() {
    device_.feed(false);
    if (lock_depth_ > 0) device_.lock().unlock();
    lock_depth_ = 0;
    audio_ok_ = false;
    trace("host display lost");
    end_run_now(1, "the display connection was lost");
  }

  void pump() override {
    last_pump_ = real_us();
    service_audio();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
    // An X error named the window: as closed; so is a run asked to end (SIGTERM, SIGHUP,
    // the trace's reader gone).
    if (x11_window_gone() || run_end_asked()) throw Quit{0};
    if (check_captures()) update_title();
    // Also when keys typed ahead spare the program every wait: then without room.
    presenter_->show_if_due(std::chrono::microseconds(0));
  }

  void present() override {
    ++activity_;
    presenter_->show_if_due(kNoEnd);
  }

  // A key held down when a chapter returns (Esc held to leave it) would go on reaching the
  // program by the keyboard's auto-repeat, as keys typed ahead do: its repeats are dropped
  // until a key is pressed again.
  void drop_held_keys() override { drop_repeats_ = true; }

  // The program is about to change the sound: the mixer catches up to its moment first.
  void lock_audio() override {
    if (mixer::in_tick()) return;  // the tick runs with the lock held already
    ++activity_;
    if (lock_depth_++ == 0) {
      device_.lock().lock();
      mixer::live::catch_up();
    }
  }
  void unlock_audio() override {
    if (mixer::in_tick()) return;
    if (--lock_depth_ > 0) return;
    note_silence();
    device_.lock().unlock();
  }
  bool headless() const override { return false; }
  bool has_audio() const override { return audio_ok_; }

 private:
  // Lets the clock pass up to t_us (see sleep_until). While nothing sounds, a wait that ends
  // within kAheadUs of the last wake-up is not slept: the program runs on, its clock ahead
  // of the real one by less than that, and the wait that passes it sleeps (showing what was
  // drawn first). So a loop that changes a colour every 10 ms wakes once a few refreshes,
  // not at each change; what it draws is shown up to two refreshes before the moment it
  // was drawn for, and a key wakes the wait at once.
  void sleep_to(std::uint64_t t_us) {
    mixer::live::wait_begins(t_us);
    if (t_us <= ahead_until_ && t_us > real_us() && nothing_sounds()) {
      end_wait(kNow, t_us);  // ended on time, as far as the program can tell
      return;
    }
    const bool quiet = nothing_sounds();
    for (;;) {
      // Busy key-test loops come here every millisecond; the event queue is looked at
      // only every few of them.
      if (real_us() - last_pump_ >= 4000) pump();
      std::uint64_t now = real_us();
      if (now >= t_us) break;
      if (presenter_->show_if_due(std::chrono::microseconds(t_us - now))) {
        now = real_us();
        if (now >= t_us) break;
      }
      const std::uint64_t left =
          std::min(t_us - now, until(presenter_->next_show(std::chrono::microseconds(t_us - now))));
      if (left > 3000 || (quiet && left >= 1000)) {
        // A long wait sleeps on the event queue: a key or the window wakes it at once. The
        // last stretch is slept exactly while something sounds; in silence a wait may end
        // up to a millisecond late (its moment is still its end: see mixer::live), which
        // saves a wake-up.
        service_audio();
        const std::uint64_t sleep = quiet ? left + 999 : left - 2000;
        wait_event(static_cast<int>(std::min<std::uint64_t>(sleep, 100'000) / 1000));
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(left));
      }
    }
    ahead_until_ = real_us() + kAheadUs;
    end_wait();
  }

  // Whether nothing sounds, as the mixer was when the lock was last let go: read at every
  // wait, so without taking the lock from the callback.
  bool nothing_sounds() const { return silent_.load(std::memory_order_relaxed); }
  // With the lock held, after the sound may have changed.
  void note_silence() { silent_.store(mixer::idle(), std::memory_order_relaxed); }

  // The real clock: time since start, less the time paused (Alt+Pause) and the gaps of a
  // stopped process or a suspended machine (see RealClock).
  std::uint64_t real_us() const { return clock_.read(since_start(Clock::now())); }

  // The wait is over: the program's clock steps (see mixer::live), the audio thread held
  // meanwhile, since how far it has rendered decides the step. The times the clock had to
  // take the real time, and the gaps taken as pauses, go into the trace. The wait ended at
  // the real time (read with the audio thread held), or at most_us if that is earlier; or,
  // given, at at_us.
  static constexpr std::uint64_t kNow = ~std::uint64_t{0};
  void end_wait(std::uint64_t most_us = kNow, std::uint64_t at_us = kNow) {
    mixer::live::Stalls stalls;
    {
      const std::lock_guard<std::mutex> hold(device_.lock());
      mixer::live::wait_ends(at_us != kNow ? at_us : std::min(real_us(), most_us));
      stalls = mixer::live::stalls();
    }
    if (stalls.count != stalls_traced_) {
      // A device that plays a little fast (SDL's dummy driver) can take every millisecond
      // of a key test past its end: one line a quarter of a second at most, with how many
      // stalls and the longest since the last one.
      stalls_late_us_ = std::max(stalls_late_us_, stalls.last_us);
      const std::uint64_t now = real_us();
      if (now - stall_line_us_ >= 250'000 || stalls_late_us_ >= 1000) {
        trace("host clock late %llu %llu", static_cast<unsigned long long>(stalls_late_us_ / 1000),
              static_cast<unsigned long long>(stalls.count - stalls_traced_));
        stalls_traced_ = stalls.count;
        stalls_late_us_ = 0;
        stall_line_us_ = now;
      }
    }
    const RealClock::Gaps gaps = clock_.gaps();
    if (gaps.count != gaps_traced_) {
      gaps_traced_ = gaps.count;
      trace("host clock gap %llu", static_cast<unsigned long long>(gaps.last_us / 1000));
    }
  }

  static void audio_callback(void* host, std::int16_t* out, int frames) {
    auto* h = static_cast<SdlHost*>(host);
    if (h->paused_) {
      std::fill(out, out + frames, 0);
      return;
    }
    mixer::live::play(out, frames, h->real_us());
    h->note_silence();
  }

  // The steady clock's time since start.
  std::uint64_t since_start(Clock::time_point t) const {
    const auto d = t - start_;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  }

  static bool asked_video_driver() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && *asked;
  }

  // SDL falls back to video drivers that show nothing (offscreen, dummy) when no display
  // answers: the pupil would wait before an invisible window. Those only when asked for.
  void check_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
      return;
    SDL_Quit();
    running_host = nullptr;
    no_display();
  }

  [[noreturn]] static void no_display() {
    // An X display: say which one did not answer (SDL's own words name its last driver).
    if (kX11Display && !asked_video_driver()) {
      const char* x = SDL_getenv("DISPLAY");
      throw HostError{std::string("cannot open the display: ") +
                      (x && *x ? "nothing answers at DISPLAY=" + printable(x)
                               : std::string("DISPLAY is not set"))};
    }
    throw HostError{std::string("cannot open the display: ") + SDL_GetError()};
  }

  [[noreturn]] void fail(const char* what) {
    const std::string msg = std::string(what) + ": " + SDL_GetError();
    shutdown();
    throw HostError{msg};
  }

  // Microseconds from now until t (0 when it has come).
  static std::uint64_t until(Clock::time_point t) {
    const auto now = Clock::now();
    if (t <= now) return 0;
    if (t == Clock::time_point::max()) return ~std::uint64_t{0};
    return static_cast<std::uint64_t>(
               std::chrono::duration_cast<std::chrono::microseconds>(t - now).count()) +
           1;
  }

  void wait_event(int ms) {
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, std::max(ms, 1))) handle(ev);
  }

  // The device at start: the title waits for it a while, then comes without sound (the
  // device plays once it opens).
  void open_audio() {
    device_.open();
    phase_ = Phase::kOpening;
    opening_since_ = 0;
    if (!device_.settle(kStartPatienceMs)) {
      std::fprintf(stderr, "tutor: the sound output does not answer; going on without sound\n");
      audio_ok_ = true;
      return;
    }
    audio_ok_ = device_.state() == AudioDevice::State::kOpen;  // else the program runs silent
    if (audio_ok_) {
      std::lock_guard g(device_.lock());
      mixer::live::set_output(true);
      device_.feed(true);
      phase_ = Phase::kOpen;
      quiet_ = false;
    } else {
      phase_ = Phase::kClosed;
    }
  }

  // The audio device runs only while something sounds (see the top of this file). Called
  // at the program's waits; it never waits for the device itself.
  void service_audio() {
    if (lock_depth_ > 0) return;  // not while the program holds the audio lock
    const std::uint64_t now = real_us();
    switch (phase_) {
      case Phase::kClosed: {
        // Without the device the mixer follows the clock from here. While the device may
        // open again, it stops at the first tick that makes something sound: the device
        // plays it from there.
        std::unique_lock g(device_.lock());
        if (!audio_ok_) {
          mixer::live::follow_clock(now, false);
          note_silence();
          g.unlock();
          if (now >= retry_at_) ask_for_device(now, true);
          return;
        }
        const bool sounds = mixer::live::follow_clock(now, true);
        note_silence();
        if (!sounds) return;
        mixer::live::set_output(true);  // the sound waits in the stream for the device
        g.unlock();
        ask_for_device(now, false);
        return;
      }
      case Phase::kOpening: {
        const auto state = device_.state();
        std::lock_guard g(device_.lock());
        if (state == AudioDevice::State::kOpen) {
          if (!mixer::live::output()) mixer::live::set_output(true);
          device_.feed(true);
          phase_ = Phase::kOpen;
          quiet_ = false;
          audio_ok_ = true;
        } else if (state == AudioDevice::State::kOpening) {
          // The sound server is slow to answer: the clock goes on without the device (at
          // once when no sound waits for it).
          if (mixer::live::output() && now - opening_since_ >= kOpenPatienceUs)
            mixer::live::set_output(false);
          if (!mixer::live::output()) mixer::live::follow_clock(now, false);
          note_silence();
        } else {
          if (mixer::live::output()) mixer::live::set_output(false);
          phase_ = Phase::kClosed;
          if (audio_ok_) trace("host audio lost");
          audio_ok_ = false;
          retry_at_ = now + kRetryUs;
        }
        return;
      }
      case Phase::kOpen:
        break;
    }
    if (now - last_quiet_check_ < 50'000) return;  // looked at just now
    last_quiet_check_ = now;
    std::unique_lock g(device_.lock());
    // Not before what sounded has been played: the stream may still hold it.
    const bool idle = mixer::idle() && !mixer::live::unplayed_sound();
    if (!idle || paused_) {
      quiet_ = false;
    } else if (!quiet_) {
      quiet_ = true;
      quiet_since_ = now;
    } else if (now - quiet_since_ >= kQuietCloseUs) {
      device_.feed(false);
      mixer::live::set_output(false);
      g.unlock();
      device_.close();
      phase_ = Phase::kClosed;
    }
  }

  // Asks the device thread for the device (fresh: through a new audio subsystem, for a
  // device that was lost).
  void ask_for_device(std::uint64_t now, bool fresh) {
    device_.open(fresh);
    phase_ = Phase::kOpening;
    opening_since_ = now;
    retry_at_ = now + kRetryUs;
  }

  // The sound output went away (unplugged, the sound server gone): the run goes on
  // silently, the mixer driven by the clock as without a device, so that the timer ticks
  // and a playing voice still come to their ends; the device is asked for again later.
  void lose_audio() {
    {
      std::lock_guard g(device_.lock());
      device_.feed(false);
      mixer::live::set_output(false);
    }
    device_.close();
    phase_ = Phase::kClosed;
    audio_ok_ = false;
    retry_at_ = real_us() + kRetryUs;
    trace("host audio lost");
  }

  void toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presenter_->redraw_all();
    trace("host fullscreen %s", full ? "off" : "on");
  }

  void handle(const SDL_Event& ev) {
    if (x11_window_destroyed(ev)) throw Quit{0};  // by another client: as closed
    switch (ev.type) {
      case SDL_QUIT:
        throw Quit{0};
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw Quit{0};
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
            ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          presenter_->redraw_all();
        break;
      case SDL_TEXTINPUT:
        if (drop_text_) {
          drop_text_ = false;  // the text of a repeat that was dropped
          break;
        }
        if (!(SDL_GetModState() & (KMOD_CTRL | KMOD_ALT))) push_text(ev.text.text);
        break;
      case SDL_KEYDOWN:
        drop_text_ = ev.key.repeat && drop_repeats_;
        if (drop_text_) break;
        drop_repeats_ = false;
        key_down(ev.key.keysym);
        break;
      case SDL_AUDIODEVICEREMOVED:
        // Only one output device is ever open: this is ours.
        if (!ev.adevice.iscapture && phase_ == Phase::kOpen) lose_audio();
        break;
      default:
        break;
    }
  }

  // The window and sound controls, in the conventions of DOS emulators. The program never
  // sees these keys.
  bool control_key(const SDL_Keysym& k) {
    const bool alt = k.mod & KMOD_ALT, ctrl = k.mod & KMOD_CTRL;
    if (alt && (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER)) {
      toggle_fullscreen();
    } else if (alt && k.sym == SDLK_PAUSE) {
      pause();
    } else if (ctrl && k.sym == SDLK_F5) {
      capture_screenshot();
      update_title();
    } else if (ctrl && k.sym == SDLK_F6) {
      toggle_capture_recording();
      update_title();
    } else if (ctrl && k.sym == SDLK_F8) {
      mixer::set_muted(!mixer::muted());
      trace("host mute %s", mixer::muted() ? "on" : "off");
      update_title();
    } else {
      return alt || ctrl;  // other combinations are not the program's either
    }
    return true;
  }

  // Alt+Pause: the program's clock and its sound stand still until Alt+Pause comes again.
  // Keys typed meanwhile are not kept.
  void pause() {
    clock_.pause(since_start(Clock::now()));
    paused_ = true;
    trace("host pause on");
    update_title();
    SDL_Event ev;
    while (paused_) {
      if (x11_window_gone() || run_end_asked()) {
        paused_ = false;
        throw Quit{0};
      }
      if (check_captures()) update_title();
      presenter_->show_if_due(kNoEnd);
      if (!SDL_WaitEventTimeout(&ev, 20)) continue;
      if (ev.type == SDL_KEYDOWN && (ev.key.keysym.mod & KMOD_ALT) &&
          ev.key.keysym.sym == SDLK_PAUSE) {
        paused_ = false;
      } else if (ev.type == SDL_KEYDOWN) {
        control_key(ev.key.keysym);  // fullscreen, mute and captures still work
      } else if (ev.type == SDL_QUIT || x11_window_destroyed(ev) ||
                 (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) {
        paused_ = false;
        throw Quit{0};
      } else if (ev.type == SDL_WINDOWEVENT) {
        presenter_->redraw_all();
      }
    }
    clock_.resume(since_start(Clock::now()));
    trace("host pause off");
    update_title();
  }

  void update_title() {
    std::string t = kTitle;
    if (paused_) t += " — paused (Alt+Pause)";
    if (mixer::muted()) t += " — muted";
    if (capture_recording()) t += " — recording";
    if (const std::string note = capture_note(); !note.empty()) t += " — " + note;
    SDL_SetWindowTitle(window_, t.c_str());
    set_x11_title(t.c_str());
  }

  void key_down(const SDL_Keysym& k) {
    if (control_key(k)) return;
    // The keys the program knows by name; characters come as text (SDL_TEXTINPUT). The
    // keypad gives the arrow and editing keys with Num Lock off; with it on its digits and
    // its point type themselves as text.
    const std::string_view name = SDL_GetKeyName(k.sym);
    if (auto code = window_key_code(name, k.mod & KMOD_NUM)) kbd_push(*code);
  }

  const Options& opt_;
  SDL_Window* window_ = nullptr;
  // Auto-repeats of a key held since the keyboard was cleared are dropped (drop_repeats_),
  // and the text the last one dropped would type (drop_text_).
  bool drop_repeats_ = false;
  bool drop_text_ = false;
  std::unique_ptr<Presenter> presenter_;
  std::uint64_t last_pump_ = 0;
  // What the program did up to its last key test, to see whether it does anything between
  // its key tests: its other waits, presents and sound changes, counted, and the frame's
  // version; how many key tests in a row found it doing nothing.
  std::uint64_t activity_ = 0, test_activity_ = 0;
  std::uint64_t test_version_ = ~std::uint64_t{0};
  int idle_tests_ = 0;
  std::uint64_t ahead_until_ = 0;   // the real moment short waits may end at once until
  std::atomic<bool> silent_{true};  // see nothing_sounds
  Clock::time_point start_;
  mutable RealClock clock_;
  std::atomic<bool> paused_{false};  // in Alt+Pause; read by the audio thread too
  // The clock's stalls and gaps traced so far; the longest stall not yet traced, and when
  // the last line about them was.
  std::uint64_t stalls_traced_ = 0, gaps_traced_ = 0;
  std::uint64_t stalls_late_us_ = 0, stall_line_us_ = 0;
  // The sound: the device, and where it stands as the program's thread sees it; whether
  // there is one to open at all (false without an audio output, or once it was lost); how
  // deep the program holds the lock; since when the device is awaited, and when a lost one
  // is asked for again.
  AudioDevice device_{audio_callback, this};
  enum class Phase { kClosed, kOpening, kOpen };
  Phase phase_ = Phase::kClosed;
  bool audio_ok_ = false;
  int lock_depth_ = 0;
  std::uint64_t opening_since_ = 0;
  std::uint64_t retry_at_ = 0;
  // Since when nothing has sounded (while quiet_), and when that was last looked at.
  bool quiet_ = false;
  std::uint64_t quiet_since_ = 0;
  std::uint64_t last_quiet_check_ = 0;
};

void display_lost() {
  if (running_host) running_host->lose_display();
  end_run_now(1, "the display connection was lost");
}

}  // namespace

std::unique_ptr<Host> make_sdl_host(const Options& o) {
  return std::make_unique<SdlHost>(o);
}

}  // namespace hosts
