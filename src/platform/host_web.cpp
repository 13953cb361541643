// The browser host: the 640 x 480 frame drawn on the page's canvas, the keys the page
// hands over, and the mixer played through Web Audio. The program keeps its blocking
// shape; every wait yields to the browser (ASYNCIFY) until its time is up or a key comes.
// The page's side of it (key queue, audio queue, canvas) is in web/tutor-page.js.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/core.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/mixer.h"
#include "platform/web_keys.h"

// clang-format off
EM_JS(void, web_canvas_open, (), {
  Module.tutorPage.open();
});
EM_JS(void, web_canvas_put, (const void* rgba), {
  Module.tutorPage.put(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4));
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
EM_JS(void, web_capture_canvas, (const char* name), {
  Module.tutorPage.capture(UTF8ToString(name));
});
EM_JS(void, web_program_ended, (int code), {
  Module.tutorPage.ended(code);
});
// clang-format on

namespace plat {
namespace {

constexpr std::uint64_t kFrameUs = 1'000'000 / 60;  // at most one frame a display refresh
// Audio is rendered this far ahead of what is playing; waits are short enough that the
// queue never runs dry while the program idles.
constexpr int kLeadFrames = 3072;
constexpr int kIdleWaitMs = 20;
constexpr int kChunk = 1024;

class WebHost final : public Host {
 public:
  void start() override {
    start_ms_ = emscripten_get_now();
    audio_ = web_audio_present();
    web_canvas_open();
    present_now();
  }

  void shutdown() override { present_now(); }

  // The program's clock: real time since start, less the time screenshots took.
  std::uint64_t now_us() override {
    const double us = (emscripten_get_now() - start_ms_) * 1000.0 - static_cast<double>(held_us_);
    return static_cast<std::uint64_t>(std::max(0.0, us));
  }

  void sleep_until(std::uint64_t t_us) override {
    for (;;) {
      pump();
      std::uint64_t now = now_us();
      if (now >= t_us) return;
      // A frame is shown only when there is time for it before the wait ends.
      if (t_us - now > 2000) {
        present();
        now = now_us();
        if (now >= t_us) return;
      }
      const std::uint64_t left_ms = (t_us - now + 999) / 1000;
      web_wait(static_cast<int>(std::min<std::uint64_t>(left_ms, kIdleWaitMs)), false);
    }
  }

  void wait_input() override {
    present();
    const bool frame_waiting = frame_version() != shown_version_;
    web_wait(frame_waiting ? 5 : kIdleWaitMs, true);
    pump();
  }

  void pump() override {
    feed_audio();
    char buf[32];
    for (int n; (n = web_next_key(buf, sizeof buf)) >= 0;)
      if (auto code = web_key_code(std::string_view(buf, static_cast<std::size_t>(n))))
        kbd_push(*code);
  }

  void present() override {
    if (frame_version() == shown_version_) return;
    if (now_us() - last_present_ < kFrameUs) return;
    present_now();
  }

  // One thread: the mixer runs only inside pump(), never in the middle of the program's
  // work, so holding the lock only has to keep pump() from rendering.
  void lock_audio() override { ++locked_; }
  void unlock_audio() override { --locked_; }
  bool headless() const override { return false; }
  bool has_audio() const override { return audio_; }

  // A screenshot is no part of the program's time: a key script's waits come out the same
  // with and without its shots.
  void capture(const std::string& name) {
    const double began = emscripten_get_now();
    present_now();
    web_capture_canvas(name.c_str());
    held_us_ += static_cast<std::uint64_t>((emscripten_get_now() - began) * 1000.0);
  }

 private:
  void present_now() {
    static std::uint32_t rgba[kWidth * kHeight];
    const std::uint8_t* fb = framebuffer();
    shown_version_ = frame_version();
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const std::uint32_t c = kPalette[fb[i] & 15];  // 0xRRGGBB
      rgba[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    web_canvas_put(rgba);
    last_present_ = now_us();
  }

  // Keeps the output's queue topped up. The mixer's time (and with it the timer tick)
  // follows the output's clock while there is one, the program's clock otherwise.
  void feed_audio() {
    if (locked_ || feeding_ || mixer::in_tick()) return;
    feeding_ = true;
    const int queued = audio_ ? web_audio_queued() : -1;
    if (queued < 0) {
      drive_by_clock();
    } else {
      clock_driven_ = false;
      // Silence played for want of samples is time that passed: the ticks catch up.
      for (int gap = web_audio_starved(); gap > 0; gap -= kChunk)
        mixer::render(nullptr, std::min(gap, kChunk));
      static std::int16_t pcm[kChunk];
      for (int q = queued; q < kLeadFrames;) {
        const int n = std::min(kLeadFrames - q, kChunk);
        mixer::render(pcm, n);
        web_audio_push(pcm, n);
        q += n;
      }
    }
    feeding_ = false;
  }

  void drive_by_clock() {
    const std::uint64_t now = now_us();
    if (!clock_driven_) {
      clock_driven_ = true;
      clock_base_us_ = now;
      clock_base_samples_ = mixer::samples();
    }
    const std::uint64_t target = clock_base_samples_ + (now - clock_base_us_) *
                                                           static_cast<std::uint64_t>(kMixRate) /
                                                           1'000'000;
    while (mixer::samples() < target) {
      const auto n = static_cast<int>(std::min<std::uint64_t>(target - mixer::samples(), 4096));
      mixer::render(nullptr, n);
    }
  }

  double start_ms_ = 0;
  std::uint64_t held_us_ = 0;
  bool audio_ = false;
  int locked_ = 0;
  bool feeding_ = false;
  bool clock_driven_ = false;
  std::uint64_t clock_base_us_ = 0;
  std::uint64_t clock_base_samples_ = 0;
  std::uint64_t shown_version_ = 0;
  std::uint64_t last_present_ = 0;
};

WebHost* the_host = nullptr;

}  // namespace

std::unique_ptr<Host> make_web_host(const Options&) {
  auto h = std::make_unique<WebHost>();
  the_host = h.get();
  return h;
}

bool web_capture(const std::string& name) {
  if (!the_host || !has_host() || &host() != the_host) return false;
  the_host->capture(name);
  return true;
}

void web_finished(int code) {
  the_host = nullptr;
  web_program_ended(code);
}

}  // namespace plat
