// A headless run inside a test: the virtual clock, a key script and the trace, without
// going through the program's entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "hosts/hosts.h"
#include "platform/audio/mixer.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/keyboard.h"
#include "platform/runtime/keyscript.h"
#include "platform/seam/core.h"
#include "platform/seam/host.h"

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

// The trace lines that start with the given event word, without their time stamps.
inline std::vector<std::string> events(const std::string& trace, const std::string& word) {
  std::vector<std::string> out;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    const auto sp = line.find(' ');
    if (sp == std::string::npos) continue;
    const std::string rest = line.substr(sp + 1);
    if (rest.rfind(word + " ", 0) == 0 || rest == word) out.push_back(rest);
  }
  return out;
}

// A text event of the trace: where, in which colour, and its bytes as the trace quotes them.
struct TracedText {
  int x, y, colour;
  std::string s;
};

inline std::vector<TracedText> traced_texts(const std::string& trace) {
  std::vector<TracedText> out;
  for (const auto& e : events(trace, "text")) {
    TracedText t{};
    const auto quote = e.find('"');
    if (std::sscanf(e.c_str(), "text %d %d %d", &t.x, &t.y, &t.colour) != 3 ||
        quote == std::string::npos)
      continue;
    t.s = e.substr(quote + 1, e.size() - quote - 2);
    out.push_back(t);
  }
  return out;
}
