// The headless host: no window, no audio device, and a virtual clock that moves only when
// the program waits. Sound is still rendered (into the WAV file when one is asked for) so
// that timer ticks fire exactly as they would on the real host.
#include "hosts/hosts.h"
#include "hosts/run.h"
#include "platform/audio/mixer.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"

namespace hosts {

using namespace platform;
namespace {

class HeadlessHost final : public Host {
 public:
  void start() override {}
  void shutdown() override {}

  std::uint64_t now_us() override { return rendering_ ? mixer::sample_time_us() : clock_us_; }

  void sleep_until(std::uint64_t t_us) override {
    if (rendering_ || t_us <= clock_us_) return;
    // Audio up to the sample of that moment; ticks fire on the way.
    rendering_ = true;
    mixer::render_until(t_us * kMixRate / 1'000'000);
    rendering_ = false;
    clock_us_ = t_us;
  }

  void wait_input() override {}
  void pump() override {
    if (run_end_asked()) throw Quit{0};
  }
  void present() override {}
  void lock_audio() override {}
  void unlock_audio() override {}
  bool headless() const override { return true; }
  bool has_audio() const override { return true; }

 private:
  std::uint64_t clock_us_ = 0;
  bool rendering_ = false;
};

}  // namespace

std::unique_ptr<Host> make_headless_host(const Options&) {
  return std::make_unique<HeadlessHost>();
}

}  // namespace hosts
