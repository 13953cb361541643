#include "hosts/sdl_audio.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/audio/mixer.h"

namespace hosts {

// Everything the device's thread and SDL's audio callback share with the program's thread;
// kept alive by the device's thread too, which may outlive the host when it hangs.
struct AudioDevice::Shared {
  Render render;
  void* user;
  std::mutex mix;  // lock()
  std::atomic<bool> feeding{false};
  // The requests: the device wanted or not, each request numbered, what the last answered
  // one came to. Under m.
  std::mutex m;
  std::condition_variable cv;
  bool want_open = false, fresh = false, quit = false, ended = false;
  std::uint64_t asked = 0, answered = 0;
  State state = State::kClosed;
  // The device's thread's own.
  SDL_AudioDeviceID id = 0;
  bool subsystem = false;
  std::thread thread;
};

namespace {

void callback(void* user, Uint8* stream, int len) {
  auto* s = static_cast<AudioDevice::Shared*>(user);
  std::lock_guard guard(s->mix);
  if (!s->feeding.load()) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    return;
  }
  s->render(s->user, reinterpret_cast<std::int16_t*>(stream), len / 2);
}

SDL_AudioDeviceID open_device(AudioDevice::Shared* s) {
  if (!s->subsystem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;  // no audio at all
    s->subsystem = true;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = platform::kMixRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = callback;
  want.userdata = s;
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id) SDL_PauseAudioDevice(id, 0);  // silence until it is fed
  return id;
}

void quit_subsystem(AudioDevice::Shared* s) {
  if (!s->subsystem) return;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s->subsystem = false;
}

// The device's thread: brings the device to what was asked last, one request at a time.
void serve(std::shared_ptr<AudioDevice::Shared> s) {
  std::unique_lock lk(s->m);
  while (!s->quit) {
    s->cv.wait(lk, [&] { return s->quit || s->asked != s->answered; });
    if (s->quit) break;
    const std::uint64_t request = s->asked;
    const bool want = s->want_open, fresh = s->fresh;
    s->fresh = false;
    lk.unlock();
    if (s->id && (!want || fresh)) {
      SDL_CloseAudioDevice(s->id);
      s->id = 0;
    }
    if (fresh) quit_subsystem(s.get());
    if (want && !s->id) {
      s->id = open_device(s.get());
      // A sound server that went away and came back is not reached again by the
      // subsystem that knew the old one: once more with a new one.
      if (!s->id && s->subsystem) {
        quit_subsystem(s.get());
        s->id = open_device(s.get());
      }
    }
    using State = AudioDevice::State;
    const State now = s->id ? State::kOpen : want ? State::kFailed : State::kClosed;
    lk.lock();
    s->answered = request;
    s->state = now;
    s->cv.notify_all();
    if (!s->quit) {
      // Wakes the program's thread if it waits on its event queue: the answer is there.
      SDL_Event ev{};
      ev.type = SDL_USEREVENT;
      SDL_PushEvent(&ev);
    }
  }
  lk.unlock();
  if (s->id) SDL_CloseAudioDevice(s->id);
  s->id = 0;
  quit_subsystem(s.get());
  lk.lock();
  s->ended = true;
  s->cv.notify_all();
}

}  // namespace

AudioDevice::AudioDevice(Render render, void* user) : s_(std::make_shared<Shared>()) {
  s_->render = render;
  s_->user = user;
  s_->thread = std::thread(serve, s_);
}

AudioDevice::~AudioDevice() {
  finish();
}

void AudioDevice::open(bool fresh) {
  std::lock_guard lk(s_->m);
  if (s_->want_open && !fresh && s_->asked == s_->answered && s_->state == State::kOpen) return;
  s_->want_open = true;
  s_->fresh = s_->fresh || fresh;
  ++s_->asked;
  s_->cv.notify_all();
}

void AudioDevice::close() {
  std::lock_guard lk(s_->m);
  if (!s_->want_open && s_->asked == s_->answered) return;
  s_->want_open = false;
  ++s_->asked;
  s_->cv.notify_all();
}

AudioDevice::State AudioDevice::state() const {
  std::lock_guard lk(s_->m);
  if (s_->asked != s_->answered) return s_->want_open ? State::kOpening : State::kClosed;
  return s_->state;
}

bool AudioDevice::settle(int ms) {
  std::unique_lock lk(s_->m);
  return s_->cv.wait_for(lk, std::chrono::milliseconds(ms),
                         [&] { return s_->asked == s_->answered; });
}

void AudioDevice::feed(bool on) {
  s_->feeding = on;
}

std::mutex& AudioDevice::lock() {
  return s_->mix;
}

bool AudioDevice::finish() {
  if (finished_) return clean_;
  finished_ = true;
  s_->feeding = false;
  std::unique_lock lk(s_->m);
  s_->quit = true;
  s_->cv.notify_all();
  clean_ = s_->cv.wait_for(lk, std::chrono::seconds(1), [&] { return s_->ended; });
  lk.unlock();
  if (clean_)
    s_->thread.join();
  else
    s_->thread.detach();  // still in the sound server: it ends with the process
  return clean_;
}

}  // namespace hosts
