#include "hosts/run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "hosts/captures.h"
#include "hosts/hosts.h"
#include "platform/audio/mixer.h"
#include "platform/graphics/graph.h"
#include "platform/graphics/screenshot.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/keyboard.h"
#include "platform/runtime/keyscript.h"
#include "platform/seam/os.h"

#ifndef TUTOR_VERSION
#define TUTOR_VERSION "dev"
#endif
#ifndef TUTOR_SOURCE_ASSETS
#define TUTOR_SOURCE_ASSETS "assets"
#endif
#ifndef TUTOR_ASSETS_FROM_BINDIR
#define TUTOR_ASSETS_FROM_BINDIR "../share/games/tutor"
#endif
#ifndef TUTOR_INSTALLED_ASSETS
#define TUTOR_INSTALLED_ASSETS "/usr/local/share/tutor"
#endif

namespace hosts {

using namespace platform;

namespace {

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

const char* kUsage =
    "usage: tutor [HOST OPTIONS] [PROGRAM ARGUMENTS]\n"
    "\n"
    "An arithmetic tutor for grades 2 to 4. Program arguments: /S keeps the melody on the\n"
    "PC speaker, /B2x0 selects the sound card's port (x = 1..6).\n"
    "\n"
    "host options:\n"
    "  --headless            no window and no audio device; the clock is virtual\n"
    "  --no-card             behave as a machine without the sound card\n"
    "  --keys SCRIPT         feed the keyboard from a key script\n"
    "  --keys-file FILE      the same, read from a file\n"
    "  --trace FILE          write the event trace to FILE (- for standard error)\n"
    "  --trace-draw          also trace the drawing primitives\n"
    "  --screenshot FILE     write the screen to FILE as PNG when the run ends\n"
    "  --wav FILE            write everything the program sounds to FILE (WAV)\n"
    "  --clock YYYY-MM-DDTHH:MM:SS  where the virtual clock starts (headless)\n"
    "  --seed N              seed the random generator with N\n"
    "  --data DIR            the folder of the picture and voice files\n"
    "  --fullscreen, --window, --scale N, --mute   window and sound settings\n"
    "  --scale-mode sharp|int  fill the window at 4:3 with crisp pixels (sharp, the default)\n"
    "                        or show the frame at the largest whole scale that fits (int)\n"
    "  --captures DIR        where Ctrl+F5 screenshots and Ctrl+F6 recordings go\n"
    "  --help, --version     print and exit\n";

int bad(const std::string& msg) {
  std::cerr << "tutor: " << msg << "\n";
  return 2;
}

// An option's value in a message: quoted, its control bytes escaped, cut when long.
std::string shown(const std::string& v) {
  std::string out(1, '\'');
  out += printable(v);
  out += '\'';
  return out;
}

// A whole number in the text v and nothing else (no sign but a leading minus, no blanks).
bool parse_number(std::string_view v, long long lo, long long hi, long long& out) {
  long long n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || n < lo || n > hi)
    return false;
  out = n;
  return true;
}

// The field of v at [pos, pos + len): decimal digits only.
bool digits(std::string_view v, std::size_t pos, std::size_t len, int& out) {
  const std::string_view f = v.substr(pos, len);
  if (f.size() != len ||
      !std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  long long n = 0;
  if (!parse_number(f, 0, 9999, n)) return false;
  out = static_cast<int>(n);
  return true;
}

bool parse_clock(std::string_view v, Options& o) {
  int y, mo, d, h, mi, s;
  if (v.size() != 19 || v[4] != '-' || v[7] != '-' || v[10] != 'T' || v[13] != ':' ||
      v[16] != ':' || !digits(v, 0, 4, y) || !digits(v, 5, 2, mo) || !digits(v, 8, 2, d) ||
      !digits(v, 11, 2, h) || !digits(v, 14, 2, mi) || !digits(v, 17, 2, s))
    return false;
  static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > mdays[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || s > 59)
    return false;
  o.year = y, o.month = mo, o.day = d, o.hour = h, o.minute = mi, o.second = s;
  return true;
}

// A key script file: a regular file of at most kMaxKeyFile bytes. Returns an empty error
// when it was read into text.
constexpr std::uintmax_t kMaxKeyFile = 1 << 20;
std::string read_key_file(const std::string& name, std::string& text) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = os::path(name);
  const auto status = fs::status(file, ec);
  if (ec || !fs::exists(status))
    return "cannot read the key script file " + shown(name) + ": " +
           (ec ? ec.message() : "no such file");
  if (!fs::is_regular_file(status))
    return "the key script file " + shown(name) + " is not a regular file";
  std::ifstream f(file, std::ios::binary);
  if (!f) return "cannot read the key script file " + shown(name);
  // Read to one byte past the limit: a file that grows meanwhile is caught too.
  text.assign(kMaxKeyFile + 1, '\0');
  f.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (f.bad()) return "cannot read the key script file " + shown(name);
  text.resize(static_cast<std::size_t>(f.gcount()));
  if (text.size() > kMaxKeyFile)
    return "the key script file " + shown(name) + " is larger than 1 MiB";
  return {};
}

// The picture and voice files: in the current folder, beside the executable, in the
// installed data folder, or (running from the build tree) in the source tree's assets.
std::string default_data_dir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists("pc1.dat", ec)) return ".";
  const std::string exe = os::executable_dir();
  const fs::path exe_dir = os::path(exe);
  if (!exe.empty() && fs::exists(exe_dir / "pc1.dat", ec)) return exe;
  // An installed tree, wherever it was installed: games/tutor and share/games/tutor/.
  if (!exe.empty() && fs::exists(exe_dir / TUTOR_ASSETS_FROM_BINDIR / "pc1.dat", ec))
    return os::utf8((exe_dir / TUTOR_ASSETS_FROM_BINDIR).lexically_normal());
  if (fs::exists(fs::path(TUTOR_INSTALLED_ASSETS) / "pc1.dat", ec)) return TUTOR_INSTALLED_ASSETS;
  return TUTOR_SOURCE_ASSETS;
}

// Empty without a usable user data folder: the captures then go to the temporary folder.
std::string default_capture_dir() {
  const std::string data = os::user_data_dir();
  return data.empty() ? data : os::utf8(os::path(data) / "tutor" / "captures");
}

// How the run ends: what it records is finished once, at the end of a run or when the host
// fails under it.
bool finished = false;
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

int parse_options(const std::vector<std::string>& args, Options& o, bool& done) {
  done = false;
  o = Options{};
  bool have_data = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (a.rfind("--", 0) != 0) {
      o.program_args.push_back(a);
      continue;
    }
    std::string value;
    bool inline_value = false;
    if (auto eq = a.find('='); eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inline_value = true;
    }
    auto flag = [&](bool& target) {
      if (inline_value) return false;
      target = true;
      return true;
    };
    auto take = [&]() -> bool {
      if (inline_value) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    long long n = 0;
    if (a == "--headless") {
      if (!flag(o.headless)) return bad("--headless takes no value");
    } else if (a == "--no-card") {
      if (!flag(o.no_card)) return bad("--no-card takes no value");
    } else if (a == "--trace-draw") {
      if (!flag(o.trace_draw)) return bad("--trace-draw takes no value");
    } else if (a == "--fullscreen") {
      if (!flag(o.fullscreen)) return bad("--fullscreen takes no value");
    } else if (a == "--window") {
      bool w = false;
      if (!flag(w)) return bad("--window takes no value");
      o.fullscreen = false;
    } else if (a == "--mute") {
      if (!flag(o.mute)) return bad("--mute takes no value");
    } else if (a == "--help") {
      if (inline_value) return bad("--help takes no value");
      std::cout << kUsage;
      done = true;
      return 0;
    } else if (a == "--version") {
      if (inline_value) return bad("--version takes no value");
      std::cout << "tutor " << TUTOR_VERSION << "\n";
      done = true;
      return 0;
    } else if (a == "--keys") {
      if (!take()) return bad("--keys needs a key script");
      o.keys = value;
      o.have_keys = true;
    } else if (a == "--keys-file") {
      if (!take() || value.empty()) return bad("--keys-file needs a file");
      if (const std::string err = read_key_file(value, o.keys); !err.empty()) return bad(err);
      o.have_keys = true;
    } else if (a == "--trace") {
      if (!take() || value.empty()) return bad("--trace needs a file (or -)");
      o.trace_file = value;
    } else if (a == "--screenshot") {
      if (!take() || value.empty()) return bad("--screenshot needs a file");
      o.screenshot_file = value;
    } else if (a == "--wav") {
      if (!take() || value.empty()) return bad("--wav needs a file");
      o.wav_file = value;
    } else if (a == "--clock") {
      if (!take() || !parse_clock(value, o))
        return bad("--clock needs a date and time as YYYY-MM-DDTHH:MM:SS (1980-2099), got " +
                   shown(value));
    } else if (a == "--seed") {
      if (!take() || !parse_number(value, -2147483648LL, 4294967295LL, n))
        return bad("--seed needs a whole number, got " + shown(value));
      o.seed = static_cast<std::uint32_t>(n);
    } else if (a == "--data") {
      if (!take() || value.empty()) return bad("--data needs a folder");
      std::error_code ec;
      if (!std::filesystem::is_directory(os::path(value), ec))
        return bad("the data folder " + shown(value) + " does not exist");
      o.data_dir = value;
      have_data = true;
    } else if (a == "--captures") {
      if (!take() || value.empty()) return bad("--captures needs a folder");
      o.capture_dir = value;
    } else if (a == "--scale") {
      if (!take() || !parse_number(value, 1, 8, n))
        return bad("--scale needs a whole number from 1 to 8, got " + shown(value));
      o.scale = static_cast<int>(n);
    } else if (a == "--scale-mode") {
      if (!take() || (value != "sharp" && value != "int"))
        return bad("--scale-mode needs sharp or int, got " + shown(value));
      o.whole_scaling = value == "int";
    } else {
      return bad("unknown option " + shown(args[i]) + " (see --help)");
    }
  }
  if (o.have_keys) {
    std::string err;
    if (!parse_key_script(o.keys, err)) return bad(err);
  }
  if (!have_data) o.data_dir = default_data_dir();
  if (o.capture_dir.empty()) o.capture_dir = default_capture_dir();
  return 0;
}

int run(int argc, char** argv, int (*entry)()) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool done = false;
  if (int rc = parse_options(args, options(), done); rc != 0 || done) return rc;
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
  if (o.have_keys || o.headless) {
    std::string err;
    auto steps = parse_key_script(o.keys, err);
    set_key_script(std::move(*steps));
  }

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
  if (!finished) {
    std::fprintf(stderr, "tutor: %s\n", why.c_str());
    code = finish_outputs(code);
  } else {
    code = finished_code;
  }
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace hosts
