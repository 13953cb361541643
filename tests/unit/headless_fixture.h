// A headless run inside a test: the virtual clock, a key script and the trace, without
// going through the program's entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/keyscript.h"
#include "platform/mixer.h"

class HeadlessRun {
 public:
  explicit HeadlessRun(const std::string& keys = "", bool trace_draw = false) {
    plat::Options& o = plat::options();
    o = plat::Options{};
    o.headless = true;
    o.trace_draw = trace_draw;
    o.data_dir = TUTOR_ASSETS_DIR;
    host_ = plat::make_headless_host(o);
    plat::mixer::reset();
    plat::set_host(host_.get());
    plat::kbd_clear();
    std::string err;
    auto steps = plat::parse_key_script(keys, err);
    EXPECT_TRUE(steps) << err;
    plat::set_key_script(steps ? *steps : std::vector<plat::ScriptStep>{});
    char name[] = "/tmp/tutor-trace-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    trace_file_ = name;
    plat::trace_open(trace_file_);
    plat::graph_reset();
  }
  ~HeadlessRun() {
    plat::trace_close();
    std::remove(trace_file_.c_str());
    plat::set_host(nullptr);
  }
  // The trace so far.
  std::string trace() {
    plat::trace_close();
    std::ifstream f(trace_file_);
    std::stringstream ss;
    ss << f.rdbuf();
    all_ += ss.str();
    plat::trace_open(trace_file_);
    return all_;
  }
  // Runs f; returns the exit code a Quit carried, or -1 when f returned.
  template <class F>
  int run(F&& f) {
    try {
      f();
    } catch (const plat::Quit& q) {
      return q.code;
    }
    return -1;
  }
  std::uint64_t now_ms() { return plat::now_ms(); }

 private:
  std::unique_ptr<plat::Host> host_;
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
