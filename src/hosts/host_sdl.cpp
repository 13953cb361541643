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
// audio device runs while something sounds. When nothing has sounded for a while it is
// closed (a device that plays silence still costs its thread and the sound server their
// wake-ups), and the mixer follows the clock from the program's waits; the device opens
// again as soon as anything sounds, and plays from the sample where the mixer stands, so
// that the start of that sound is not lost.
// The program has its own entry (main, not SDL_main): it tells SDL so before SDL_Init.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/hosts.h"
#include "hosts/real_clock.h"
#include "hosts/run.h"
#include "hosts/scaling.h"
#include "hosts/window_keys.h"
#include "hosts/x11_guard.h"
#include "platform/audio/mixer.h"
#include "platform/graphics/graph.h"
#include "platform/graphics/screenshot.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/keys.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"
#include "platform/seam/os.h"

namespace hosts {

using namespace platform;
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Calcivo 2 · חשבון לכיתות ב-ד · Arithmetic for grades 2-4";
constexpr auto kRefresh = std::chrono::microseconds(1'000'000 / 60);  // one display refresh
constexpr auto kNoEnd = std::chrono::microseconds::max();  // the room of a wait for a key
// Whether the display is an X server's (named by DISPLAY), as everywhere but on Windows.
#ifdef _WIN32
constexpr bool kX11Display = false;
#else
constexpr bool kX11Display = true;
#endif
// The audio device is closed after this long without any sound...
constexpr std::uint64_t kQuietCloseUs = 3'000'000;
// ...in a wait with at least this long left: closing takes two or three of its buffers.
constexpr std::uint64_t kCloseRoomUs = 60'000;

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

// A 32-bit pixel of two colours mixed: b by w / 256, each 8-bit channel on its own.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb =
      (((a & 0x00FF00FF) * v + (b & 0x00FF00FF) * w + 0x00800080) >> 8) & 0x00FF00FF;
  const std::uint32_t ag =
      (((a >> 8) & 0x00FF00FF) * v + ((b >> 8) & 0x00FF00FF) * w + 0x00800080) & 0xFF00FF00;
  return rb | ag;
}

// True for the 32-bit layouts whose channels are whole bytes: those are drawn into directly.
bool byte_channels(const SDL_PixelFormat* f) {
  auto byte_mask = [](Uint32 m) {
    return m == 0xFF || m == 0xFF00 || m == 0xFF0000 || m == 0xFF000000u;
  };
  return f->BytesPerPixel == 4 && byte_mask(f->Rmask) && byte_mask(f->Gmask) && byte_mask(f->Bmask);
}

struct Rect {
  int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  bool empty() const { return x1 < x0 || y1 < y0; }
  void add(int ax0, int ay0, int ax1, int ay1) {
    x0 = std::min(x0, ax0), y0 = std::min(y0, ay0);
    x1 = std::max(x1, ax1), y1 = std::max(y1, ay1);
  }
};

// Shows the frame in the window, on the program's thread, at its waits. Only what really
// changed is drawn again (a loop that draws the same marker over and over changes nothing
// on the screen), scaled into the window surface, and shown at most once a display refresh.
// A change is shown in a wait that has room for it, so that presenting does not make the
// program's pauses longer, but it never waits for one longer than a refresh.
class Presenter {
 public:
  Presenter(SDL_Window* window, ScaleMode mode) : window_(window), mode_(mode) {}
  ~Presenter() {
    if (shadow_) SDL_FreeSurface(shadow_);
  }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Takes what the program drew since the last call; true when something is still to be
  // shown.
  bool collect() {
    if (frame_version() != version_) {
      version_ = frame_version();
      int x0, y0, x1, y1;
      if (take_dirty(x0, y0, x1, y1)) {
        const std::uint8_t* fb = framebuffer();
        const std::size_t n = static_cast<std::size_t>(x1 - x0 + 1);
        for (int y = y0; y <= y1; ++y) {
          const std::uint8_t* now = fb + static_cast<std::size_t>(y) * kWidth + x0;
          const std::uint8_t* was = &shown_[y][x0];
          if (std::memcmp(now, was, n) == 0) continue;
          std::size_t l = 0, r = n - 1;
          while (now[l] == was[l]) ++l;
          while (now[r] == was[r]) --r;
          if (!waiting()) since_ = Clock::now();
          pending_.add(x0 + static_cast<int>(l), y, x0 + static_cast<int>(r), y);
        }
      }
    }
    return waiting();
  }

  // When show_if_due will show what is still to be shown, for a wait with room left from now.
  Clock::time_point next_show(std::chrono::microseconds room) {
    if (!collect()) return Clock::time_point::max();
    if (room >= cost()) return next_;
    return std::max(next_, since_ + kRefresh);
  }

  // Shows what is still to be shown if the refresh allows it now and the wait that asks has
  // room for it (room: how long the wait has left), or once it has waited a refresh; true
  // when it did.
  bool show_if_due(std::chrono::microseconds room) {
    if (!collect()) return false;
    const auto began = Clock::now();
    if (began < next_) return false;
    if (room < cost() && began - since_ < kRefresh) return false;
    const bool whole = whole_;
    const Rect r = whole ? Rect{0, 0, kWidth - 1, kHeight - 1} : pending_;
    const std::uint8_t* fb = framebuffer();
    for (int y = r.y0; y <= r.y1; ++y)
      std::memcpy(&shown_[y][r.x0], fb + static_cast<std::size_t>(y) * kWidth + r.x0,
                  static_cast<std::size_t>(r.x1 - r.x0 + 1));
    pending_ = Rect{};
    whole_ = false;
    show(r, whole);
    const auto ended = Clock::now();
    next_ = began + kRefresh;
    // What a frame pixel costs here, the most of the recent presents, slowly forgotten.
    const double took = std::chrono::duration<double, std::micro>(ended - began).count();
    us_per_pixel_ = std::max(took / area(r), us_per_pixel_ * 0.9);
    return true;
  }

  // The window needs the whole picture again (shown, resized, fullscreen switched).
  void redraw_all() {
    if (!waiting()) since_ = Clock::now();
    whole_ = true;
  }

 private:
  // The window surface changed (first use, new size or format): lay the picture out anew.
  void prepare(SDL_Surface* surf) {
    surf_ = surf, surf_w_ = surf->w, surf_h_ = surf->h, surf_format_ = surf->format->format;
    layout_ = scale_layout(surf->w, surf->h, mode_);
    if (shadow_) SDL_FreeSurface(shadow_);
    shadow_ = nullptr;
    if (!byte_channels(surf->format))
      shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surf->w, surf->h, 32, SDL_PIXELFORMAT_XRGB8888);
    const SDL_PixelFormat* f = shadow_ ? shadow_->format : surf->format;
    for (int i = 0; i < 16; ++i)
      colours_[i] =
          SDL_MapRGB(f, kPalette[i] >> 16 & 0xFF, kPalette[i] >> 8 & 0xFF, kPalette[i] & 0xFF);
    black_ = SDL_MapRGB(f, 0, 0, 0);
    for (auto& row : rows_) {
      row.src = -1;
      row.pixels.assign(static_cast<std::size_t>(surf->w), 0);
    }
  }

  // Frame row src scaled across the window columns [c0, c1], kept for the next window rows
  // (which show the same frame row or the next). Row keep is not given up for it.
  const std::uint32_t* scaled_row(int src, int c0, int c1, int keep = -1) {
    for (auto& row : rows_)
      if (row.src == src) return row.pixels.data();
    Row& row = rows_[0].src == keep          ? rows_[1]
               : rows_[1].src == keep        ? rows_[0]
               : rows_[0].src < rows_[1].src ? rows_[0]
                                             : rows_[1];  // the one further up
    row.src = src;
    const std::uint8_t* line = shown_[src];
    const ScaleAxis& ax = layout_.cols;
    for (int c = c0; c <= c1; ++c) {
      const ScaleTap& t = ax.taps[static_cast<std::size_t>(c - ax.begin)];
      const std::uint32_t a = colours_[line[t.a] & 15];
      row.pixels[static_cast<std::size_t>(c)] =
          t.w ? mix(a, colours_[line[t.b] & 15], static_cast<std::uint32_t>(t.w)) : a;
    }
    return row.pixels.data();
  }

  // Draws frame pixels r (or, whole, everything with the black around it) into the window
  // surface and shows that part of it.
  void show(Rect r, bool whole) {
    SDL_Surface* surf = SDL_GetWindowSurface(window_);
    if (!surf) return;
    if (surf != surf_ || surf->w != surf_w_ || surf->h != surf_h_ ||
        surf->format->format != surf_format_) {
      prepare(surf);
      whole = true;
      r = Rect{0, 0, kWidth - 1, kHeight - 1};
    }
    SDL_Surface* canvas = shadow_ ? shadow_ : surf;
    if (whole) SDL_FillRect(canvas, nullptr, black_);
    // The window pixels that show any of frame pixels r.
    const ScaleAxis &cols = layout_.cols, &rows = layout_.rows;
    int c0 = surf->w, c1 = -1, w0 = surf->h, w1 = -1;
    for (int x = r.x0; x <= r.x1; ++x)
      c0 = std::min(c0, cols.first[static_cast<std::size_t>(x)]),
      c1 = std::max(c1, cols.last[static_cast<std::size_t>(x)]);
    for (int y = r.y0; y <= r.y1; ++y)
      w0 = std::min(w0, rows.first[static_cast<std::size_t>(y)]),
      w1 = std::max(w1, rows.last[static_cast<std::size_t>(y)]);
    if (c0 <= c1 && w0 <= w1) {
      if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
      for (auto& row : rows_) row.src = -1;
      const std::size_t bytes = static_cast<std::size_t>(c1 - c0 + 1) * 4;
      for (int w = w0; w <= w1; ++w) {
        const ScaleTap& t = rows.taps[static_cast<std::size_t>(w - rows.begin)];
        auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(canvas->pixels) +
                                                     static_cast<std::size_t>(w) * canvas->pitch);
        const std::uint32_t* a = scaled_row(t.a, c0, c1);
        if (!t.w) {
          std::memcpy(dst + c0, a + c0, bytes);
          continue;
        }
        const std::uint32_t* b = scaled_row(t.b, c0, c1, t.a);
        for (int c = c0; c <= c1; ++c) dst[c] = mix(a[c], b[c], static_cast<std::uint32_t>(t.w));
      }
      if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
    }
    SDL_Rect part{c0, w0, c1 - c0 + 1, w1 - w0 + 1};
    if (whole) part = SDL_Rect{0, 0, surf->w, surf->h};
    if (part.w <= 0 || part.h <= 0) return;
    if (shadow_) SDL_BlitSurface(shadow_, &part, surf, &part);
    if (whole)
      SDL_UpdateWindowSurface(window_);
    else
      SDL_UpdateWindowSurfaceRects(window_, &part, 1);
  }

  SDL_Window* window_;
  const ScaleMode mode_;
  // The frame as it is on the screen, the part of it that differs and is still to be shown,
  // whether the whole window is to be drawn, and when the next present may come.
  std::uint8_t shown_[kHeight][kWidth] = {};
  Rect pending_;
  bool whole_ = true;
  std::uint64_t version_ = ~std::uint64_t{0};
  Clock::time_point next_{};
  Clock::time_point since_{};   // since when something waits to be shown
  double us_per_pixel_ = 0.01;  // what showing a frame pixel costs
  bool waiting() const { return whole_ || !pending_.empty(); }
  static double area(const Rect& r) {
    return static_cast<double>(r.x1 - r.x0 + 1) * static_cast<double>(r.y1 - r.y0 + 1);
  }
  // What showing what waits will take, by the cost of the recent presents.
  std::chrono::microseconds cost() const {
    const double a = whole_ ? static_cast<double>(kWidth) * kHeight : area(pending_);
    return std::chrono::microseconds(200 + static_cast<long long>(us_per_pixel_ * a));
  }
  // The layout for the surface, the colours in its format, a 32-bit copy when the surface's
  // own format is another, two scaled rows.
  SDL_Surface* surf_ = nullptr;
  int surf_w_ = 0, surf_h_ = 0;
  Uint32 surf_format_ = 0;
  ScaleLayout layout_;
  SDL_Surface* shadow_ = nullptr;
  std::uint32_t colours_[16] = {};
  std::uint32_t black_ = 0;
  struct Row {
    int src = -1;
    std::vector<std::uint32_t> pixels;
  };
  Row rows_[2];
};

class SdlHost;
SdlHost* live = nullptr;  // the host that runs, for the lost display's hook
void display_lost();

class SdlHost final : public Host {
 public:
  explicit SdlHost(const Options& o) : opt_(o) {}

  void start() override {
    SDL_SetMainReady();
    // Before SDL opens the display, so that SDL's own X error handler passes errors on to
    // the program's and puts it back when it closes the display.
    live = this;
    guard_x11(display_lost);
    if (kX11Display && !asked_video_driver() && !SDL_getenv("XDG_RUNTIME_DIR")) {
      // No Wayland display can be reached then; its library would only say so on stderr.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      live = nullptr;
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
    const int s = std::max(opt_.scale, 1);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * s,
                               kHeight * s, flags);
    if (!window_) fail("cannot open the window");
    SDL_SetWindowMinimumSize(window_, kWidth / 2, kHeight / 2);
    watch_x11_window(window_);
    if (!SDL_GetWindowSurface(window_)) fail("cannot draw into the window");
    presenter_ = std::make_unique<Presenter>(
        window_, opt_.whole_scaling ? ScaleMode::kWhole : ScaleMode::kSharp);
    SDL_StartTextInput();
    update_title();
    // The program's clock starts once the audio device is open (opening one can take a
    // second), so that the program's first wait ends on time.
    mixer::live::start();
    open_audio();
    start_ = Clock::now();
    if (audio_) SDL_PauseAudioDevice(audio_, 0);
  }

  void shutdown() override {
    live = nullptr;
    presenter_.reset();
    if (audio_) SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    if (x11_window_gone()) {
      // Destroyed by another client: SDL would hide it first and wait for an UnmapNotify
      // that never comes. The window and the display are left to the end of the process.
      window_ = nullptr;
      return;
    }
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
  }

  // The program's clock: it steps at the waits (see mixer::live) along the real clock.
  std::uint64_t now_us() override { return mixer::live::moment_us(); }

  // Every wait shows what the program drew as soon as the refresh allows; a wait that ends
  // before that leaves it to the next wait (the program always comes to one soon: a key
  // test comes back every millisecond).
  void sleep_until(std::uint64_t t_us) override {
    mixer::live::wait_begins(t_us);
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
      if (left > 3000) {
        // A long wait sleeps on the event queue: a key or the window wakes it at once. The
        // last stretch is slept exactly.
        if (service_audio(t_us - now)) continue;  // the device opened or closed: time passed
        wait_event(static_cast<int>(std::min<std::uint64_t>(left - 2000, 100'000) / 1000));
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(left));
      }
    }
    end_wait();
  }

  void wait_input() override {
    mixer::live::wait_begins(mixer::live::kForInput);
    presenter_->show_if_due(kNoEnd);
    // Only an event needs the program now (or, with the audio device closed, the timer's
    // next ticks, which the next wake-up brings), or a frame held back by the refresh.
    service_audio(~std::uint64_t{0});
    wait_event(static_cast<int>(
        std::min<std::uint64_t>(until(presenter_->next_show(kNoEnd)), 100'000) / 1000));
    pump();
    end_wait();
  }

  // The X connection is gone (the client killed, the server ended): nothing can be shown
  // any more. The sound stops before anything is torn down, and the run ends at once with
  // what it recorded finished. Called from inside Xlib, which must not be returned to.
  [[noreturn]] void lose_display() {
    for (; lock_depth_ > 0; --lock_depth_)
      if (audio_) SDL_UnlockAudioDevice(audio_);
    if (audio_) SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    audio_ok_ = false;
    trace("host display lost");
    end_run_now(1, "the display connection was lost");
  }

  void pump() override {
    last_pump_ = real_us();
    service_audio(0);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
    if (x11_window_gone()) throw Quit{0};  // an X error named the window: as closed
    // Also when keys typed ahead spare the program every wait: then without room.
    presenter_->show_if_due(std::chrono::microseconds(0));
  }

  void present() override { presenter_->show_if_due(kNoEnd); }

  // The program is about to change the sound: the mixer catches up to its moment first.
  void lock_audio() override {
    if (mixer::in_tick()) return;  // the tick runs with the lock held already
    if (audio_) SDL_LockAudioDevice(audio_);
    if (lock_depth_++ == 0) mixer::live::catch_up();
  }
  void unlock_audio() override {
    if (mixer::in_tick()) return;
    --lock_depth_;
    if (audio_) SDL_UnlockAudioDevice(audio_);
  }
  bool headless() const override { return false; }
  bool has_audio() const override { return audio_ok_; }

 private:
  // The real clock: time since start, less the time paused (Alt+Pause) and the gaps of a
  // stopped process or a suspended machine (see RealClock).
  std::uint64_t real_us() const { return clock_.read(since_start(Clock::now())); }

  // The wait is over: the program's clock steps (see mixer::live), the audio thread held
  // meanwhile, since how far it has rendered decides the step. The times the clock had to
  // take the real time, and the gaps taken as pauses, go into the trace.
  void end_wait() {
    if (audio_) SDL_LockAudioDevice(audio_);
    mixer::live::wait_ends(real_us());
    const mixer::live::Stalls stalls = mixer::live::stalls();
    if (audio_) SDL_UnlockAudioDevice(audio_);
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

  static void audio_callback(void* host, Uint8* stream, int len) {
    mixer::live::play(reinterpret_cast<std::int16_t*>(stream), len / 2,
                      static_cast<const SdlHost*>(host)->real_us());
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
    live = nullptr;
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

  void open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio: the program runs silent
    audio_ok_ = open_device(false);
  }

  // Opens the audio device; it plays once unpaused (at once with run).
  bool open_device(bool run = true) {
    SDL_AudioSpec want{}, have{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audio_callback;
    want.userdata = this;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) return false;
    quiet_ = false;
    mixer::live::set_output(true);
    if (run) SDL_PauseAudioDevice(audio_, paused_ ? 1 : 0);
    return true;
  }

  // The audio device runs only while something sounds (see the top of this file). Called
  // at the program's waits with the time the wait has left (room_us). True when it opened
  // or closed the device, which takes a while.
  bool service_audio(std::uint64_t room_us) {
    if (lock_depth_ > 0) return false;  // not while the program holds the audio lock
    const std::uint64_t now = real_us();
    if (!audio_) {
      // Without the device the mixer follows the clock from here. While the device may
      // open again, it stops at the first tick that makes something sound: the device
      // plays it from there.
      if (!mixer::live::follow_clock(now, audio_ok_)) return false;
      reopen_audio();
      return true;
    }
    const bool may_close = quiet_ && now - quiet_since_ >= kQuietCloseUs && room_us >= kCloseRoomUs;
    if (!may_close && now - last_quiet_check_ < 50'000) return false;  // looked at just now
    last_quiet_check_ = now;
    SDL_LockAudioDevice(audio_);
    const bool idle = mixer::idle();
    SDL_UnlockAudioDevice(audio_);
    if (!idle || paused_) {
      quiet_ = false;
    } else if (!quiet_) {
      quiet_ = true;
      quiet_since_ = now;
    } else if (may_close) {
      SDL_CloseAudioDevice(audio_);
      audio_ = 0;
      mixer::live::set_output(false);
      return true;
    }
    return false;
  }

  void reopen_audio() {
    if (open_device()) return;
    // The sound output went away while it was closed: as a device lost while playing.
    audio_ok_ = false;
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
        if (!(SDL_GetModState() & (KMOD_CTRL | KMOD_ALT))) push_text(ev.text.text);
        break;
      case SDL_KEYDOWN:
        key_down(ev.key.keysym);
        break;
      case SDL_AUDIODEVICEREMOVED:
        // The sound output went away (unplugged, the sound server gone): the run goes on
        // silently, the mixer driven by the clock as without a device, so that the timer
        // ticks and a playing voice still come to their ends.
        if (!ev.adevice.iscapture && audio_ && ev.adevice.which == audio_) {
          SDL_CloseAudioDevice(audio_);
          audio_ = 0;
          audio_ok_ = false;
          mixer::live::set_output(false);
          trace("host audio lost");
        }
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
    } else if (ctrl && k.sym == SDLK_F6) {
      toggle_recording();
    } else if (ctrl && k.sym == SDLK_F8) {
      mixer::set_muted(!mixer::muted());
      trace("host mute %s", mixer::muted() ? "on" : "off");
      update_title();
    } else {
      return alt || ctrl;  // other combinations are not the program's either
    }
    return true;
  }

  // The next free capture file name: tutor-0001.png, tutor-0002.wav …
  std::string capture_name(const char* ext) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = os::path(opt_.capture_dir);
    fs::create_directories(dir, ec);
    for (int n = 1; n < 10000; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "tutor-%04d.%s", n, ext);
      const fs::path p = dir / name;
      if (!fs::exists(p, ec)) return os::utf8(p);
    }
    return {};
  }

  void capture_screenshot() {
    const std::string file = capture_name("png");
    if (file.empty() || !write_screenshot(file))
      std::fprintf(stderr, "tutor: cannot write a screenshot into %s\n", opt_.capture_dir.c_str());
  }

  void toggle_recording() {
    AudioLock lock;  // this host's own lock: the recording is written by the callback
    if (mixer::wav_recording()) {
      mixer::wav_close();
      trace("host record stop");
    } else {
      const std::string file = capture_name("wav");
      if (!file.empty() && mixer::wav_open(file))
        trace("host record %s", quote(file).c_str());
      else
        std::fprintf(stderr, "tutor: cannot record into %s\n", opt_.capture_dir.c_str());
    }
    update_title();
  }

  // Alt+Pause: the program's clock and its sound stand still until Alt+Pause comes again.
  // Keys typed meanwhile are not kept.
  void pause() {
    if (audio_) SDL_PauseAudioDevice(audio_, 1);
    clock_.pause(since_start(Clock::now()));
    paused_ = true;
    trace("host pause on");
    update_title();
    SDL_Event ev;
    while (paused_) {
      if (x11_window_gone()) {
        paused_ = false;
        throw Quit{0};
      }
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
    if (audio_) SDL_PauseAudioDevice(audio_, 0);
    update_title();
  }

  void update_title() {
    std::string t = kTitle;
    if (paused_) t += " — paused (Alt+Pause)";
    if (mixer::muted()) t += " — muted";
    if (mixer::wav_recording()) t += " — recording";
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
  std::unique_ptr<Presenter> presenter_;
  std::uint64_t last_pump_ = 0;
  Clock::time_point start_;
  mutable RealClock clock_;
  bool paused_ = false;  // in Alt+Pause
  // The clock's stalls and gaps traced so far; the longest stall not yet traced, and when
  // the last line about them was.
  std::uint64_t stalls_traced_ = 0, gaps_traced_ = 0;
  std::uint64_t stalls_late_us_ = 0, stall_line_us_ = 0;
  // The sound: the device while it is open; whether there is one to open at all (false
  // without an audio output, or once it was lost); how deep the program holds the lock.
  SDL_AudioDeviceID audio_ = 0;
  bool audio_ok_ = false;
  int lock_depth_ = 0;
  // Since when nothing has sounded (while quiet_), and when that was last looked at.
  bool quiet_ = false;
  std::uint64_t quiet_since_ = 0;
  std::uint64_t last_quiet_check_ = 0;
};

void display_lost() {
  if (live) live->lose_display();
  end_run_now(1, "the display connection was lost");
}

}  // namespace

std::unique_ptr<Host> make_sdl_host(const Options& o) {
  return std::make_unique<SdlHost>(o);
}

}  // namespace hosts
