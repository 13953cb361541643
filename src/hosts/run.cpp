#include "hosts/run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "hosts/hosts.h"
#include "platform/audio/mixer.h"
#include "platform/graphics/graph.h"
#include "platform/graphics/screenshot.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/keyboard.h"
#include "platform/runtime/keyscript.h"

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

bool parse_clock(const std::string& v, Options& o) {
  int y, mo, d, h, mi, s;
  char t;
  if (v.size() != 19 ||
      std::sscanf(v.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &t, &h, &mi, &s) != 7 ||
      t != 'T' || v[4] != '-' || v[7] != '-' || v[13] != ':' || v[16] != ':')
    return false;
  static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > mdays[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
    return false;
  o.year = y, o.month = mo, o.day = d, o.hour = h, o.minute = mi, o.second = s;
  return true;
}

bool parse_number(const std::string& v, long long lo, long long hi, long long& out) {
  if (v.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(v.c_str(), &end, 10);
  if (*end || errno || n < lo || n > hi) return false;
  out = n;
  return true;
}

// The picture and voice files: in the current folder, beside the executable, in the
// installed data folder, or (running from the build tree) in the source tree's assets.
std::string default_data_dir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists("pc1.dat", ec)) return ".";
  const fs::path exe_dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (!ec && fs::exists(exe_dir / "pc1.dat", ec)) return exe_dir.string();
  // An installed tree, wherever it was installed: games/tutor and share/games/tutor/.
  if (!ec && fs::exists(exe_dir / TUTOR_ASSETS_FROM_BINDIR / "pc1.dat", ec))
    return (exe_dir / TUTOR_ASSETS_FROM_BINDIR).lexically_normal().string();
  if (fs::exists(fs::path(TUTOR_INSTALLED_ASSETS) / "pc1.dat", ec)) return TUTOR_INSTALLED_ASSETS;
  return TUTOR_SOURCE_ASSETS;
}

std::string default_capture_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.local/share";
  return base + "/tutor/captures";
}

}  // namespace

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
      std::cout << kUsage;
      done = true;
      return 0;
    } else if (a == "--version") {
      std::cout << "tutor " << TUTOR_VERSION << "\n";
      done = true;
      return 0;
    } else if (a == "--keys") {
      if (!take()) return bad("--keys needs a key script");
      o.keys = value;
      o.have_keys = true;
    } else if (a == "--keys-file") {
      if (!take()) return bad("--keys-file needs a file");
      std::ifstream f(value, std::ios::binary);
      if (!f) return bad("cannot read the key script file '" + value + "'");
      std::stringstream ss;
      ss << f.rdbuf();
      o.keys = ss.str();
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
        return bad("--clock needs a date and time as YYYY-MM-DDTHH:MM:SS (1980-2099), got '" +
                   value + "'");
    } else if (a == "--seed") {
      if (!take() || !parse_number(value, -2147483648LL, 4294967295LL, n))
        return bad("--seed needs a whole number, got '" + value + "'");
      o.seed = static_cast<std::uint32_t>(n);
    } else if (a == "--data") {
      if (!take() || value.empty()) return bad("--data needs a folder");
      std::error_code ec;
      if (!std::filesystem::is_directory(value, ec))
        return bad("the data folder '" + value + "' does not exist");
      o.data_dir = value;
      have_data = true;
    } else if (a == "--captures") {
      if (!take() || value.empty()) return bad("--captures needs a folder");
      o.capture_dir = value;
    } else if (a == "--scale") {
      if (!take() || !parse_number(value, 1, 8, n))
        return bad("--scale needs a whole number from 1 to 8, got '" + value + "'");
      o.scale = static_cast<int>(n);
    } else if (a == "--scale-mode") {
      if (!take() || (value != "sharp" && value != "int"))
        return bad("--scale-mode needs sharp or int, got '" + value + "'");
      o.whole_scaling = value == "int";
    } else {
      return bad("unknown option '" + args[i] + "' (see --help)");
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
  std::unique_ptr<Host> h;
  try {
#ifdef __EMSCRIPTEN__
    h = o.headless ? make_headless_host(o) : make_web_host(o);
#else
    h = o.headless ? make_headless_host(o) : make_sdl_host(o);
#endif
    mixer::reset();
    mixer::set_muted(o.mute);
    set_host(h.get());
    h->start();
  } catch (const HostError& e) {
    std::cerr << "tutor: " << e.what << "\n";
    set_host(nullptr);
    return 1;
  }
  if (!o.trace_file.empty()) trace_open(o.trace_file);
  bool wav_ok = true;
  if (!o.wav_file.empty()) {
    AudioLock lock;  // the audio callback runs already and writes into the file
    wav_ok = mixer::wav_open(o.wav_file);
  }
  if (!wav_ok) {
    std::cerr << "tutor: cannot write the WAV file '" << o.wav_file << "'\n";
    h->shutdown();
    set_host(nullptr);
    return 1;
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
  if (!o.screenshot_file.empty() && !write_screenshot(o.screenshot_file))
    std::cerr << "tutor: cannot write the screenshot '" << o.screenshot_file << "'\n";
  trace("exit %d", code);
  trace_close();
  {
    AudioLock lock;
    mixer::wav_close();
  }
  platform::dos::close_all();
  h->shutdown();
  set_host(nullptr);
#ifdef __EMSCRIPTEN__
  web_finished(code);
#endif
  return code;
}

}  // namespace hosts
