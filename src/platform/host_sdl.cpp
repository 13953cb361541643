// The real host: an SDL window showing the 640 x 480 frame at a whole scale, the
// keyboard, and one audio callback that renders the mixer.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/core.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/mixer.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Calcivo 2 · חשבון לכיתות ב-ד · Arithmetic for grades 2-4";
constexpr std::uint64_t kFrameUs = 1'000'000 / 60;  // at most one frame a display refresh

// The second code of the extended keys the program knows.
int extended_code(SDL_Keycode k) {
  switch (k) {
    case SDLK_UP:
      return 72;
    case SDLK_DOWN:
      return 80;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_HOME:
      return 71;
    case SDLK_END:
      return 79;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    default:
      break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F10) return 59 + (k - SDLK_F1);
  return 0;
}

// The keypad with Num Lock off gives the arrow and editing keys.
int keypad_as_editing(SDL_Keycode k) {
  switch (k) {
    case SDLK_KP_8:
      return 72;
    case SDLK_KP_2:
      return 80;
    case SDLK_KP_4:
      return 75;
    case SDLK_KP_6:
      return 77;
    case SDLK_KP_7:
      return 71;
    case SDLK_KP_1:
      return 79;
    case SDLK_KP_9:
      return 73;
    case SDLK_KP_3:
      return 81;
    case SDLK_KP_0:
      return 82;
    case SDLK_KP_PERIOD:
      return 83;
    default:
      return 0;
  }
}

// Characters typed as text: ASCII as it is, Hebrew letters as code page 862.
void push_text(const char* utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    char32_t cp;
    int extra;
    if (*p < 0x80) {
      cp = *p, extra = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F, extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F, extra = 2;
    } else {
      cp = *p & 0x07, extra = 3;
    }
    ++p;
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*p++ & 0x3F);
    if (cp >= 0x20 && cp <= 0x7E)
      kbd_push(static_cast<std::uint16_t>(cp));
    else if (cp >= 0x05D0 && cp <= 0x05EA)
      kbd_push(static_cast<std::uint16_t>(0x80 + (cp - 0x05D0)));
  }
}

void audio_callback(void*, Uint8* stream, int len) {
  mixer::render(reinterpret_cast<std::int16_t*>(stream), len / 2);
}

class SdlHost final : public Host {
 public:
  explicit SdlHost(const Options& o) : opt_(o) {}

  void start() override {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      throw HostError{std::string("cannot open the display: ") + SDL_GetError()};
    const int s = std::max(opt_.scale, 1);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * s,
                               kHeight * s, flags);
    if (!window_) fail("cannot open the window");
    full_redraw_ = true;
    SDL_StartTextInput();
    update_title();
    start_ = Clock::now();
    open_audio();
    present_now();
  }

  void shutdown() override {
    if (audio_) SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
  }

  // The program's clock: real time since start, less the time spent paused. While paused
  // it stands at the moment the pause began.
  std::uint64_t now_us() override {
    if (paused_) return paused_at_us_;
    return since_start(Clock::now());
  }

  void sleep_until(std::uint64_t t_us) override {
    for (;;) {
      // Busy key-test loops come here every millisecond; the event queue is looked at
      // only every few of them.
      if (now_us() - last_pump_ >= 4000) pump();
      std::uint64_t now = now_us();
      if (now >= t_us) return;
      // A frame is shown only when there is time for it before the wait ends, so that
      // presenting never makes a pause longer.
      if (t_us - now > present_cost_us_ + 1000) {
        present();
        now = now_us();
        if (now >= t_us) return;
      }
      const std::uint64_t left = t_us - now;
      if (left > 3000) {
        // A long wait sleeps on the event queue: a key or the window wakes it at once, and
        // a frame held back by the refresh limit is shown when its time comes.
        const bool frame_waiting = full_redraw_ || frame_version() != shown_version_;
        const std::uint64_t cap = frame_waiting ? kFrameUs : 100'000;
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min(left - 2000, cap) / 1000));
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(left));
      }
    }
  }

  void wait_input() override {
    present();
    // A frame held back by the refresh limit is shown at the next wake-up; otherwise only
    // an event (or, without an audio device, the timer's next stretch) needs the program.
    const bool frame_waiting = frame_version() != shown_version_;
    SDL_WaitEventTimeout(nullptr, frame_waiting ? 5 : 100);
    pump();
  }

  void pump() override {
    last_pump_ = now_us();
    if (!audio_) drive_mixer();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle(ev);
  }

  void present() override {
    if (!full_redraw_ && frame_version() == shown_version_) return;
    const std::uint64_t now = now_us();
    if (now - last_present_ < kFrameUs) return;
    present_now();
  }

  void lock_audio() override {
    if (audio_ && !mixer::in_tick()) SDL_LockAudioDevice(audio_);
  }
  void unlock_audio() override {
    if (audio_ && !mixer::in_tick()) SDL_UnlockAudioDevice(audio_);
  }
  bool headless() const override { return false; }
  bool has_audio() const override { return audio_ != 0; }

 private:
  std::uint64_t since_start(Clock::time_point t) const {
    const auto d = t - start_ - paused_total_.load();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  }

  [[noreturn]] void fail(const char* what) {
    const std::string msg = std::string(what) + ": " + SDL_GetError();
    shutdown();
    throw HostError{msg};
  }

  void open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio: the program runs silent
    SDL_AudioSpec want{}, have{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audio_callback;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_) SDL_PauseAudioDevice(audio_, 0);
  }

  // Without an audio device the timer ticks still have to come: the mixer runs silently
  // as the clock passes.
  void drive_mixer() {
    const std::uint64_t target = now_us() * kMixRate / 1'000'000;
    while (mixer::samples() < target) {
      const auto n = static_cast<int>(std::min<std::uint64_t>(target - mixer::samples(), 4096));
      mixer::render(nullptr, n);
    }
  }

  // Draws what changed into the window at the largest whole scale that fits, centred with
  // black borders, and shows just that part.
  void present_now() {
    const std::uint64_t began = now_us();
    draw_frame();
    // What presenting takes here (the display server's round trip included): the most of
    // the recent ones, slowly forgotten.
    const std::uint64_t took = now_us() - began;
    present_cost_us_ = std::max(took, present_cost_us_ - present_cost_us_ / 16);
  }

  void draw_frame() {
    shown_version_ = frame_version();
    last_present_ = now_us();
    SDL_Surface* surf = SDL_GetWindowSurface(window_);
    if (!surf) return;
    const int scale = std::max(1, std::min(surf->w / kWidth, surf->h / kHeight));
    const int ox = (surf->w - kWidth * scale) / 2, oy = (surf->h - kHeight * scale) / 2;
    if (surf->format->format != surface_format_) {
      surface_format_ = surf->format->format;
      for (int i = 0; i < 16; ++i)
        colours_[i] = SDL_MapRGB(surf->format, kPalette[i] >> 16 & 0xFF, kPalette[i] >> 8 & 0xFF,
                                 kPalette[i] & 0xFF);
      full_redraw_ = true;
    }
    int x0, y0, x1, y1;
    const bool changed = take_dirty(x0, y0, x1, y1);
    if (full_redraw_) {
      SDL_FillRect(surf, nullptr, SDL_MapRGB(surf->format, 0, 0, 0));
      x0 = 0, y0 = 0, x1 = kWidth - 1, y1 = kHeight - 1;
    } else if (!changed) {
      return;
    }
    if (SDL_MUSTLOCK(surf)) SDL_LockSurface(surf);
    const std::uint8_t* fb = framebuffer();
    if (surf->format->BytesPerPixel == 4) {
      for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* src = fb + static_cast<std::size_t>(y) * kWidth;
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surf->pixels) +
                                                     static_cast<std::size_t>(oy + y * scale) *
                                                         surf->pitch) +
                    ox;
        for (int x = x0; x <= x1; ++x) {
          const std::uint32_t c = colours_[src[x] & 15];
          for (int k = 0; k < scale; ++k) row[x * scale + k] = c;
        }
        for (int k = 1; k < scale; ++k)
          std::memcpy(reinterpret_cast<std::uint8_t*>(row) + k * surf->pitch, row + x0 * scale,
                      static_cast<std::size_t>(x1 - x0 + 1) * scale * 4);
      }
      if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
    } else {
      if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          SDL_Rect r{ox + x * scale, oy + y * scale, scale, scale};
          SDL_FillRect(surf, &r, colours_[fb[y * kWidth + x] & 15]);
        }
    }
    if (full_redraw_) {
      SDL_UpdateWindowSurface(window_);
    } else {
      SDL_Rect r{ox + x0 * scale, oy + y0 * scale, (x1 - x0 + 1) * scale, (y1 - y0 + 1) * scale};
      SDL_UpdateWindowSurfaceRects(window_, &r, 1);
    }
    full_redraw_ = false;
  }

  void toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    full_redraw_ = true;
    trace("host fullscreen %s", full ? "off" : "on");
  }

  void handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        throw Quit{0};
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw Quit{0};
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
            ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          full_redraw_ = true;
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
    fs::create_directories(opt_.capture_dir, ec);
    for (int n = 1; n < 10000; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "tutor-%04d.%s", n, ext);
      const fs::path p = fs::path(opt_.capture_dir) / name;
      if (!fs::exists(p, ec)) return p.string();
    }
    return {};
  }

  void capture_screenshot() {
    const std::string file = capture_name("png");
    if (file.empty() || !write_screenshot(file))
      std::fprintf(stderr, "tutor: cannot write a screenshot into %s\n", opt_.capture_dir.c_str());
  }

  void toggle_recording() {
    AudioLock lock(*this);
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
    const auto began = Clock::now();
    paused_at_us_ = since_start(began);
    paused_ = true;
    trace("host pause on");
    update_title();
    present_now();
    SDL_Event ev;
    while (paused_) {
      if (!SDL_WaitEventTimeout(&ev, 100)) continue;
      if (ev.type == SDL_KEYDOWN && (ev.key.keysym.mod & KMOD_ALT) &&
          ev.key.keysym.sym == SDLK_PAUSE) {
        paused_ = false;
      } else if (ev.type == SDL_KEYDOWN) {
        control_key(ev.key.keysym);  // fullscreen, mute and captures still work
      } else if (ev.type == SDL_QUIT ||
                 (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) {
        paused_ = false;
        throw Quit{0};
      } else if (ev.type == SDL_WINDOWEVENT) {
        full_redraw_ = true;
        present_now();
      }
    }
    paused_total_ = paused_total_.load() + (Clock::now() - began);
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
  }

  void key_down(const SDL_Keysym& k) {
    if (control_key(k)) return;
    switch (k.sym) {
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        kbd_push(13);
        return;
      case SDLK_ESCAPE:
        kbd_push(27);
        return;
      case SDLK_BACKSPACE:
        kbd_push(8);
        return;
      case SDLK_TAB:
        kbd_push(9);
        return;
      default:
        break;
    }
    if (int code = extended_code(k.sym)) {
      kbd_push(ext_key(static_cast<std::uint8_t>(code)));
      return;
    }
    if (!(k.mod & KMOD_NUM))
      if (int code = keypad_as_editing(k.sym)) kbd_push(ext_key(static_cast<std::uint8_t>(code)));
  }

  const Options& opt_;
  SDL_Window* window_ = nullptr;
  std::uint32_t surface_format_ = 0;
  std::uint32_t colours_[16] = {};
  bool full_redraw_ = true;
  std::uint64_t present_cost_us_ = 2000;
  std::uint64_t last_pump_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  Clock::time_point start_;
  std::atomic<Clock::duration> paused_total_{Clock::duration::zero()};
  bool paused_ = false;
  std::uint64_t paused_at_us_ = 0;
  std::uint64_t shown_version_ = 0;
  std::uint64_t last_present_ = 0;
};

}  // namespace

std::unique_ptr<Host> make_sdl_host(const Options& o) {
  return std::make_unique<SdlHost>(o);
}

}  // namespace plat
