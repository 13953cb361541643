#include "hosts/options.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <string_view>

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
constexpr std::size_t kMaxKeyFile = 1 << 20;
std::string read_key_file(const std::string& name, std::string& text) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto status = fs::status(os::path(name), ec);
  if (ec || !fs::exists(status))
    return "cannot read the key script file " + shown(name) + ": " +
           (ec ? ec.message() : "no such file");
  if (!fs::is_regular_file(status))
    return "the key script file " + shown(name) + " is not a regular file";
  // Read to one byte past the limit: a file that grows meanwhile is caught too.
  if (!os::read_file(name, text, kMaxKeyFile + 1))
    return "cannot read the key script file " + shown(name);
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

// What the options read so far have set.
struct Parsed {
  Options& o;
  bool have_data = false;
  bool done = false;  // --help or --version printed: the run ends here with status 0
};

// One host option. A switch takes no value; any other option takes the next word or what
// follows "=" in its own word.
struct HostOption {
  const char* name;   // "--scale"
  const char* value;  // its value as --help names it ("N"); nullptr for a switch
  // Its --help text, a further line after each '\n'; nullptr: said on the line of the
  // option after it ("--fullscreen, --window ...").
  const char* help;
  // Takes the option into p; given says whether the command line had a value for it.
  // Returns the message of a bad value, or an empty one.
  std::string (*take)(Parsed& p, bool given, const std::string& value);
};

// A switch that turns an option on.
template <bool Options::*Field>
std::string set_switch(Parsed& p, bool, const std::string&) {
  p.o.*Field = true;
  return {};
}

// An option that names a file or a folder: anything but an empty name.
std::string set_name(std::string& field, bool given, const std::string& value,
                     const char* missing) {
  if (!given || value.empty()) return missing;
  field = value;
  return {};
}

// The host options, in the order of --help.
const HostOption kHostOptions[] = {
    {"--headless", nullptr, "no window and no audio device; the clock is virtual",
     set_switch<&Options::headless>},
    {"--no-card", nullptr, "behave as a machine without the sound card",
     set_switch<&Options::no_card>},
    {"--keys", "SCRIPT", "feed the keyboard from a key script",
     [](Parsed& p, bool given, const std::string& value) -> std::string {
       if (!given) return "--keys needs a key script";
       p.o.keys = value;
       p.o.have_keys = true;
       return {};
     }},
    {"--keys-file", "FILE", "the same, read from a file",
     [](Parsed& p, bool given, const std::string& value) -> std::string {
       if (!given || value.empty()) return "--keys-file needs a file";
       if (std::string err = read_key_file(value, p.o.keys); !err.empty()) return err;
       p.o.have_keys = true;
       return {};
     }},
    {"--trace", "FILE", "write the event trace to FILE (- for standard error)",
     [](Parsed& p, bool given, const std::string& value) {
       return set_name(p.o.trace_file, given, value, "--trace needs a file (or -)");
     }},
    {"--trace-draw", nullptr, "also trace the drawing primitives",
     set_switch<&Options::trace_draw>},
    {"--screenshot", "FILE", "write the screen to FILE as PNG when the run ends",
     [](Parsed& p, bool given, const std::string& value) {
       return set_name(p.o.screenshot_file, given, value, "--screenshot needs a file");
     }},
    {"--wav", "FILE", "write everything the program sounds to FILE (WAV)",
     [](Parsed& p, bool given, const std::string& value) {
       return set_name(p.o.wav_file, given, value, "--wav needs a file");
     }},
    {"--clock", "YYYY-MM-DDTHH:MM:SS", "where the virtual clock starts (headless)",
     [](Parsed& p, bool given, const std::string& value) -> std::string {
       if (!given || !parse_clock(value, p.o))
         return "--clock needs a date and time as YYYY-MM-DDTHH:MM:SS (1980-2099), got " +
                shown(value);
       return {};
     }},
    {"--seed", "N", "seed the random generator with N",
     [](Parsed& p, bool given, const std::string& value) -> std::string {
       long long n = 0;
       if (!given || !parse_number(value, -2147483648LL, 4294967295LL, n))
         return "--seed needs a whole number, got " + shown(value);
       p.o.seed = static_cast<std::uint32_t>(n);
       return {};
     }},
    {"--data", "DIR", "the folder of the picture and voice files",
     [](Parsed& p, bool given, const std::string& value) -> std::string {
       if (!given || value.empty()) return "--data needs a folder";
       if (!os::is_directory(value)) return "the data folder " + shown(value) + " does not exist";
       p.o.data_dir = value;
       p.have_data = true;
       return {};
     }},
    {"--fullscreen", nullptr, nullptr, set_switch<&Options::fullscreen>},
    {"--window", nullptr, nullptr,
     [](Parsed& p, bool, const std::string&) -> std::string {
       p.o.fullscreen = false;
       return {};
     }},
    {"--scale", "N", nullptr,
     [](Parsed& p, bool given, const std::string& value) -> std::string {
       long long n = 0;
       if (!given || !parse_number(value, 1, 8, n))
         return "--scale needs a whole number from 1 to 8, got " + shown(value);
       p.o.scale = static_cast<int>(n);
       return {};
     }},
    {"--mute", nullptr, "window and sound settings", set_switch<&Options::mute>},
    {"--scale-mode", "sharp|int",
     "fill the window at 4:3 with crisp pixels (sharp, the default)\n"
     "or show the frame at the largest whole scale that fits (int)",
     [](Parsed& p, bool given, const std::string& value) -> std::string {
       if (!given || (value != "sharp" && value != "int"))
         return "--scale-mode needs sharp or int, got " + shown(value);
       p.o.whole_scaling = value == "int";
       return {};
     }},
    {"--captures", "DIR", "where Ctrl+F5 screenshots and Ctrl+F6 recordings go",
     [](Parsed& p, bool given, const std::string& value) {
       return set_name(p.o.capture_dir, given, value, "--captures needs a folder");
     }},
    {"--help", nullptr, nullptr,
     [](Parsed& p, bool, const std::string&) -> std::string {
       std::cout << usage();
       p.done = true;
       return {};
     }},
    {"--version", nullptr, "print and exit",
     [](Parsed& p, bool, const std::string&) -> std::string {
       std::cout << "tutor " << TUTOR_VERSION << "\n";
       p.done = true;
       return {};
     }},
};

// --help: the options as "  NAME VALUE" and their text from the 25th column on (two
// blanks after a longer name), the options of one text on one line.
std::string make_usage() {
  constexpr std::size_t kTextColumn = 24;
  std::string out =
      "usage: tutor [HOST OPTIONS] [PROGRAM ARGUMENTS]\n"
      "\n"
      "An arithmetic tutor for grades 2 to 4. Program arguments: /S keeps the melody on the\n"
      "PC speaker, /B2x0 selects the sound card's port (x = 1..6).\n"
      "\n"
      "host options:\n";
  std::string names;
  for (const HostOption& opt : kHostOptions) {
    names += names.empty() ? "  " : ", ";
    names += opt.name;
    if (opt.value) names += std::string(" ") + opt.value;
    if (!opt.help) continue;
    out += names;
    out.append(names.size() + 2 <= kTextColumn ? kTextColumn - names.size() : 2, ' ');
    for (const char* c = opt.help; *c; ++c) {
      out += *c;
      if (*c == '\n') out.append(kTextColumn, ' ');
    }
    out += '\n';
    names.clear();
  }
  return out;
}

}  // namespace

const std::string& usage() {
  static const std::string text = make_usage();
  return text;
}

int bad(const std::string& msg) {
  std::cerr << "tutor: " << msg << "\n";
  return 2;
}

std::string shown(const std::string& v) {
  std::string out(1, '\'');
  out += printable(v);
  out += '\'';
  return out;
}

int parse_options(const std::vector<std::string>& args, Options& o, std::vector<ScriptStep>& script,
                  bool& done) {
  done = false;
  o = Options{};
  script.clear();
  Parsed p{o};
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
    const auto opt = std::find_if(std::begin(kHostOptions), std::end(kHostOptions),
                                  [&](const HostOption& h) { return a == h.name; });
    if (opt == std::end(kHostOptions))
      return bad("unknown option " + shown(args[i]) + " (see --help)");
    bool given = inline_value;
    if (!opt->value) {
      if (inline_value) return bad(a + " takes no value");
    } else if (!inline_value && i + 1 < args.size()) {
      value = args[++i];
      given = true;
    }
    if (const std::string err = opt->take(p, given, value); !err.empty()) return bad(err);
    if (p.done) {
      done = true;
      return 0;
    }
  }
  if (o.have_keys) {
    std::string err;
    auto steps = parse_key_script(o.keys, err);
    if (!steps) return bad(err);
    script = std::move(*steps);
  }
  if (!p.have_data) o.data_dir = default_data_dir();
  if (o.capture_dir.empty()) o.capture_dir = default_capture_dir();
  return 0;
}

}  // namespace hosts
