// The one interface between the program's platform services and the machine they run on.
// Three hosts implement it (src/hosts): a real window with sound (SDL), a headless one with
// a virtual clock, and a web page (the WebAssembly build). The services call them only
// through this interface; the program above the services never names it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class Host {
 public:
  virtual ~Host() = default;

  // Opens the display and the audio output. Throws HostError when that is not possible.
  virtual void start() = 0;
  virtual void shutdown() = 0;

  // The program's clock in microseconds since start.
  virtual std::uint64_t now_us() = 0;
  // Lets the clock pass up to t (a real wait on the real host), pumping events and
  // presenting the frame meanwhile.
  virtual void sleep_until(std::uint64_t t_us) = 0;
  // Waits a short while for any input event (the real host); the headless host never
  // blocks here.
  virtual void wait_input() = 0;
  // A key test found no key: the program's clock moves on a millisecond, as a key test
  // took on the original machine. A real host may wait longer for a key, as wait_input
  // does, while the program does nothing but test, but not past latest_us (what the program
  // awaits besides a key: a scripted key's moment).
  virtual void key_test_wait(std::uint64_t /*latest_us*/) { sleep_until(now_us() + 1000); }
  // Takes the pending events: keys go into the keyboard buffer, a closed window throws Quit.
  virtual void pump() = 0;
  // The keys the keyboard held are dropped (a chapter returned with keys typed ahead): a
  // key still held down then repeats for the program no more until it is pressed again.
  // Hosts without a key repeat of their own have nothing to do.
  virtual void drop_held_keys() {}
  // Shows the frame if it changed since it was last shown.
  virtual void present() = 0;
  // The program has drawn and goes on without waiting: a host that feeds its sound output
  // from the program's own thread tops it up here when it runs low. Takes no events and
  // shows nothing; the other hosts have nothing to do.
  virtual void keep_sound_fed() {}

  // Stands in for disabling interrupts: the audio callback does not run while it is held.
  virtual void lock_audio() = 0;
  virtual void unlock_audio() = 0;

  // Takes a screenshot of the frame under that name itself (the page keeps a copy of its
  // canvas); false leaves it to the services, which write the frame as a PNG file.
  virtual bool take_screenshot(const std::string& /*name*/) { return false; }

  virtual bool headless() const = 0;
  // True when the host plays sound (or, headless, renders it): the sound card is there.
  virtual bool has_audio() const = 0;
};

struct HostError {
  std::string what;
};

}  // namespace platform
