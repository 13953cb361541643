#include "hosts/run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "hosts/captures.h"
#include "hosts/hosts.h"
#include "hosts/options.h"
#include "platform/audio/mixer.h"
#include "platform/graphics/graph.h"
#include "platform/graphics/screenshot.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/keyboard.h"

namespace hosts {

using namespace platform;

namespace {

// Null until set_shutdown_hook is called, so run() tests it before the call.
void (*shutdown_hook)() = nullptr;

// The signal that asked the run to end (0: none).
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int sig) {
  stop_signal = sig;
}

// SIGTERM, SIGINT and SIGHUP end the run at the host's next look at its events, with its
// outputs finished. A write into a pipe nobody reads any more fails (EPIPE) instead of
// killing the process: the trace's writer takes that as the end of the run.
void catch_signals() {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // a write into a file is not cut short by it
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

// How the run ends: what it records is finished once, at the end of a run or when the host
// fails under it.
bool finished = false;
// The status settled by finish_outputs, kept so that end_run_now can repeat it. It means something
// once finished is true.
int finished_code = 0;

// Finishes what the run records: the screenshot, the trace's last line, the recording.
// Returns code, or 1 when an output could not be written whole.
int finish_outputs(int code) {
  const Options& o = options();
  if (!o.screenshot_file.empty() && !write_screenshot(o.screenshot_file))
    output_failed("cannot write the screenshot " + shown(o.screenshot_file));
  trace("exit %d", code);
  if (!trace_close()) output_failed("cannot write the trace " + shown(o.trace_file));
  {
    AudioLock lock;
    if (!mixer::wav_close(mixer::WavSlot::run))
      output_failed("cannot write the WAV file " + shown(o.wav_file));
  }
  finish_capture_recording();
  finished = true;
  finished_code = outputs_failed() ? 1 : code;
  return finished_code;
}

}  // namespace

bool run_end_asked() {
  return stop_signal != 0 || trace_reader_gone();
}

void set_shutdown_hook(void (*hook)()) {
  shutdown_hook = hook;
}

int run(int argc, char** argv, int (*entry)()) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<ScriptStep> script;
  bool done = false;
  if (int rc = parse_options(args, options(), script, done); rc != 0 || done) return rc;
  Options& o = options();
  catch_signals();
  mixer::reset();
  mixer::set_muted(o.mute);
  // Every output is opened (the screenshot's file made sure of) before anything runs.
  if (!o.trace_file.empty() && !trace_open(o.trace_file))
    return bad("cannot write the trace " + shown(o.trace_file) + ": " + std::strerror(errno));
  if (!o.screenshot_file.empty()) {
    std::FILE* f = open_output(o.screenshot_file, "ab");  // "a": an old picture stays till the end
    if (!f || !close_output(f)) {
      const int err = errno;
      trace_close();
      return bad("cannot write the screenshot " + shown(o.screenshot_file) + ": " +
                 std::strerror(err));
    }
  }
  std::unique_ptr<Host> h;
  try {
#ifdef __EMSCRIPTEN__
    h = o.headless ? make_headless_host(o) : make_web_host(o);
#else
    h = o.headless ? make_headless_host(o) : make_sdl_host(o);
#endif
    set_host(h.get());
    h->start();
  } catch (const HostError& e) {
    std::cerr << "tutor: " << e.what << "\n";
    set_host(nullptr);
    trace_close();
    return 1;
  }
  if (!o.wav_file.empty()) {
    bool wav_ok = false;
    {
      AudioLock lock;  // the audio callback runs already and writes into the file
      wav_ok = mixer::wav_open(mixer::WavSlot::run, o.wav_file);
    }
    if (!wav_ok) {
      const int err = errno;
      trace_close();
      h->shutdown();
      set_host(nullptr);
      return bad("cannot write the WAV file " + shown(o.wav_file) + ": " + std::strerror(err));
    }
  }
  if (o.have_keys || o.headless) set_key_script(std::move(script));

  int code = 0;
  try {
    code = entry();
  } catch (const Quit& q) {
    code = q.code;
    if (shutdown_hook) shutdown_hook();
  }
  NOSOUND();
  code = finish_outputs(code);
  platform::dos::close_all();
  h->shutdown();
  set_host(nullptr);
#ifdef __EMSCRIPTEN__
  web_finished(code);
#endif
  return code;
}

void end_run_now(int code, const std::string& why) {
  // With the outputs already finished, a host failing during its own shutdown changes nothing: a
  // run that ended with 3 still exits with 3, and why is not printed.
  if (!finished) {
    std::fprintf(stderr, "tutor: %s\n", why.c_str());
    code = finish_outputs(code);
  } else {
    code = finished_code;
  }
  // _Exit need not flush C streams, so buffered output is written out here first.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace hosts
