// A headless run inside a test: the virtual clock, a key script and the trace, without
// going through the program's entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/common.h"
#include "data/globals.h"
#include "hosts/hosts.h"
#include "input/ukltv.h"
#include "lessons/compare.h"
#include "lessons/division.h"
#include "lessons/help.h"
#include "lessons/mean.h"
#include "lessons/multiply.h"
#include "lessons/number_line.h"
#include "lessons/quick_game.h"
#include "platform/audio/mixer.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/keyboard.h"
#include "platform/runtime/keyscript.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"
#include "shell/shell.h"
#include "sound/sound.h"
#include "sound/umusic.h"
#include "trace_reader.h"

// The program as it stands when the main menu enters a chapter: the shared globals as they
// start (data/globals.cpp) and every unit's and chapter's State as declared, with CZ1 as
// the start-up's calibration measures it on the headless host's true delay. A new global or
// State of the program belongs here too (the reset_state test fails without it).
inline void reset_program_state() {
  CH = CHR = CHK = CH1 = 0;
  STRALL = S = Str();
  J1 = J2 = J3 = J4 = J5 = J33 = K = J = K1 = 0;
  I = 0;
  X1 = Y1 = X2 = Y2 = RX = RY = 0;
  SWRM = 0;
  VOICE_PRESENT = false;
  STDATE = TNAME = Str();
  SWTR = SWT = 0;
  TERM = CHARSET{};
  UKLTV::STRALL = Str();
  sound::voice_state() = {};
  sound::music_state() = {};
  common::state() = {};
  shell::state() = {};
  lessons::mean::state() = {};
  lessons::number_line::state() = {};
  lessons::compare::state() = {};
  lessons::multiply::state() = {};
  lessons::column_multiply::state() = {};
  lessons::division::state() = {};
  lessons::quick_game::state() = {};
  lessons::help::state() = {};
  common::state().CZ1 = 60;
}

class HeadlessRun {
 public:
  explicit HeadlessRun(const std::string& keys = "", bool trace_draw = false) {
    platform::Options& o = platform::options();
    o = platform::Options{};
    o.headless = true;
    o.trace_draw = trace_draw;
    o.data_dir = TUTOR_ASSETS_DIR;
    host_ = hosts::make_headless_host(o);
    platform::mixer::reset();
    platform::set_host(host_.get());
    platform::kbd_clear();
    std::string err;
    auto steps = platform::parse_key_script(keys, err);
    EXPECT_TRUE(steps) << err;
    platform::set_key_script(steps ? *steps : std::vector<platform::ScriptStep>{});
    char name[] = "/tmp/tutor-trace-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    trace_file_ = name;
    platform::trace_open(trace_file_);
    platform::graph_reset();
    reset_program_state();
  }
  ~HeadlessRun() {
    platform::trace_close();
    std::remove(trace_file_.c_str());
    platform::set_host(nullptr);
  }
  // The trace so far.
  std::string trace() {
    platform::trace_close();
    std::ifstream f(trace_file_);
    std::stringstream ss;
    ss << f.rdbuf();
    all_ += ss.str();
    platform::trace_open(trace_file_);
    return all_;
  }
  // Runs f; returns the exit code a Quit carried, or -1 when f returned.
  template <class F>
  int run(F&& f) {
    try {
      f();
    } catch (const platform::Quit& q) {
      return q.code;
    }
    return -1;
  }
  std::uint64_t now_ms() { return platform::now_ms(); }

 private:
  std::unique_ptr<platform::Host> host_;
  std::string trace_file_;
  std::string all_;
};
