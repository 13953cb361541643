// The window's audio device, opened and closed on a thread of its own. A call into the
// sound server can take seconds (a server that is stopped answers nothing, SDL's close
// joins an audio thread that waits on the server), and the program's thread must go on
// meanwhile: it only says whether it wants the device, and looks at what became of it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace hosts {

class AudioDevice {
 public:
  // Renders frames samples of 16-bit mono for the device, on SDL's audio thread, with
  // lock() held; called only while feeding.
  using Render = void (*)(void* user, std::int16_t* out, int frames);
  // What became of the last request.
  enum class State { kClosed, kOpening, kOpen, kFailed };

  AudioDevice(Render render, void* user);
  // Closes the device and ends the thread, waiting a second at most: a thread that still
  // hangs in the sound server then is left to the end of the process (quit_sdl() says so).
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Asks for the device open (a new SDL audio subsystem first with fresh: the sound
  // server may have gone and come back), or closed. Both return at once.
  void open(bool fresh = false);
  void close();
  // The device as it is now: kOpening while a request is under way.
  State state() const;
  // Waits up to ms for the request under way to be answered; true when it was.
  bool settle(int ms);
  // The device plays what render makes (true) or silence (false). Call with lock() held
  // when the renderer's state changes with it.
  void feed(bool on);
  // Held around everything the callback's renderer shares with the program's thread.
  std::mutex& lock();
  // Ends the thread (see the destructor); false when it hangs: SDL's audio subsystem must
  // not be touched again then, not even by SDL_Quit.
  bool finish();

  // What the device's thread and SDL's callback share with the program's thread.
  struct Shared;

 private:
  std::shared_ptr<Shared> s_;
  bool finished_ = false, clean_ = true;
};

}  // namespace hosts
