#include "platform/runtime/crt.h"

#include <atomic>
#include <deque>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/graphics/screenshot.h"
#include "platform/runtime/input_reads.h"
#include "platform/runtime/keyboard.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"

namespace platform {

namespace {

struct KeyboardState {
  std::deque<std::uint16_t> buffer;  // the type-ahead buffer
  int second = -1;                   // the second code of an extended key, still to be read
  // The key script, when the run has one.
  bool scripted = false;
  std::vector<ScriptStep> steps;
  std::size_t next = 0;
  std::uint64_t last_read_us = 0;
  std::uint64_t wait_us = 0;     // waits met since the last key was read
  std::uint64_t idle_since = 0;  // first empty test after the script ran out (0: none yet)
  bool idle_started = false;
};

KeyboardState kb;
constexpr std::uint64_t kNever = ~std::uint64_t{0};
std::atomic<std::uint16_t> speaker{0};

bool has_waiting() {
  return kb.second >= 0 || !kb.buffer.empty();
}

bool script_done() {
  return kb.scripted && kb.next >= kb.steps.size();
}

[[noreturn]] void end_of_script() {
  trace("end script");
  throw Quit{3};
}

// Makes the script's next key available if the program may have it now: the keys before
// it were read and its wait has passed. Screenshots on the way are written.
void offer_script_keys() {
  if (!kb.scripted || has_waiting()) return;
  while (kb.next < kb.steps.size()) {
    ScriptStep& s = kb.steps[kb.next];
    if (s.kind == ScriptStep::Shot) {
      if (!write_screenshot(s.file))
        output_failed("cannot write the screenshot '" + printable(s.file) + "'");
      ++kb.next;
    } else if (s.kind == ScriptStep::Wait) {
      kb.wait_us += static_cast<std::uint64_t>(s.wait_ms) * 1000;
      ++kb.next;
    } else {
      if (now_us() < kb.last_read_us + kb.wait_us) return;
      for (auto k : s.keys) kbd_push(k);
      kb.wait_us = 0;
      ++kb.next;
      return;
    }
  }
}

// When the script's next key becomes available (it has one and the keys before are read).
std::uint64_t next_key_time() {
  return kb.last_read_us + kb.wait_us;
}

void take_events() {
  if (has_host()) host().pump();
  offer_script_keys();
}

}  // namespace

void set_key_script(std::vector<ScriptStep> steps) {
  kb = KeyboardState{};
  kb.scripted = true;
  kb.steps = std::move(steps);
}

bool kbd_push(std::uint16_t key) {
  if (static_cast<int>(kb.buffer.size()) >= kTypeAhead) return false;
  kb.buffer.push_back(key);
  return true;
}

void kbd_clear() {
  kb.buffer.clear();
  kb.second = -1;
}

void kbd_discard() {
  if (has_host()) {
    host().pump();
    host().drop_held_keys();
  }
  kbd_clear();
}

int kbd_count() {
  return static_cast<int>(kb.buffer.size());
}

std::uint16_t speaker_hz() {
  return speaker.load();
}

}  // namespace platform

using namespace platform;

namespace {

// Starts or changes the speaker's tone (0: silent), tracing the change.
void speaker_set(std::uint16_t hz) {
  if (hz == speaker.load()) return;
  speaker.store(hz);
  if (hz)
    trace("sound %u", hz);
  else
    trace("nosound");
  AudioLock lock;  // a real-time host catches its sound up to this moment first
  mixer::set_speaker(hz);
}

}  // namespace

bool KEYPRESSED() {
  take_events();
  if (has_waiting()) return true;
  // What the test may not wait past: the script's next key, or the end of its idle time.
  std::uint64_t latest = kNever;
  if (script_done()) {
    if (!kb.idle_started) {
      kb.idle_started = true;
      kb.idle_since = now_us();
    } else if (now_us() - kb.idle_since >= 10'000'000) {
      end_of_script();
    }
    latest = kb.idle_since + 10'000'000;
  } else if (kb.scripted) {
    latest = next_key_time();
  }
  if (has_host()) host().key_test_wait(latest);
  return false;
}

Chr READKEY() {
  if (kb.second >= 0) {
    const Chr c = static_cast<Chr>(kb.second);
    kb.second = -1;
    trace("key %u", c);
    return c;
  }
  for (;;) {
    take_events();
    if (!kb.buffer.empty()) break;
    if (kb.scripted) {
      if (script_done()) end_of_script();
      host().sleep_until(next_key_time());
    } else if (has_host()) {
      host().wait_input();
    } else {
      throw Quit{3};  // no host and no keys: nothing can ever arrive
    }
  }
  const std::uint16_t k = kb.buffer.front();
  kb.buffer.pop_front();
  platform::input_taken();
  kb.last_read_us = now_us();
  kb.idle_started = false;
  Chr c = static_cast<Chr>(k & 0xFF);
  if (c == 0) kb.second = k >> 8;
  trace("key %u", c);
  return c;
}

void SOUND(std::uint16_t hz) {
  // 0 silences, as NOSOUND does. The mixer sounds the tone as the timer's channel 2 gives
  // it, at 1193180 Hz divided by 1193180 div hz.
  speaker_set(hz);
}

void NOSOUND() {
  speaker_set(0);
}

void DELAY(std::uint16_t ms) {
  if (!has_host()) return;
  host().sleep_until(now_us() + static_cast<std::uint64_t>(ms) * 1000);
}
