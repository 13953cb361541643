// Platform state shared by the services: the host options, the running host, the clock,
// the event trace and the way the run ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/seam/text.h"

namespace platform {

class Host;  // platform/host.h: the seam, seen only by the services and the hosts

struct Options {
  bool headless = false;
  bool no_card = false;
  bool trace_draw = false;
  bool fullscreen = false;
  bool mute = false;
  int scale = 0;  // the window's scale; 0: the largest that fits the screen
  // --scale-mode int: the window shows the frame at whole scales only (else sharp scaling).
  bool whole_scaling = false;
  std::string keys;  // the key script's text (from --keys or --keys-file)
  bool have_keys = false;
  std::string trace_file;
  std::string screenshot_file;
  std::string wav_file;
  std::string data_dir;
  std::string capture_dir;  // where Ctrl+F5 screenshots and Ctrl+F6 recordings go
  // The virtual clock's start, broken down (local time of the program).
  int year = 2026, month = 3, day = 5, hour = 10, minute = 0, second = 0;
  std::optional<std::uint32_t> seed;
  std::vector<std::string> program_args;  // what the program sees as its command line
};

// How a run ends from deep inside: closing the window (0), a key script running out (3),
// the program's own halt (100 after a short picture file). Only the entry catches it.
struct Quit {
  int code;
};

Options& options();
Host& host();
void set_host(Host* h);  // nullptr when no host runs (unit tests of pure logic)
bool has_host();

std::uint64_t now_us();
std::uint64_t now_ms();

// Holds the audio lock for a scope: it stands in for disabling interrupts, so that the main
// program changes what the audio callback reads (the timer tick's melody, the FM chip, the
// voice player, the recording) only while that callback cannot run. Without a host (unit
// tests of pure logic) there is nothing to lock; inside the timer tick the lock is held
// already.
class AudioLock {
 public:
  AudioLock();
  ~AudioLock();
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;

 private:
  Host* host_;
};

// The trace: one event a line, "ms word fields". Nothing is written without --trace.
bool tracing();
bool tracing_draw();
// Opens the trace (false, with errno set, when the file cannot be written); closing it says
// whether every line reached the file.
bool trace_open(const std::string& file);
bool trace_close();
// True once a write into the trace found no reader (a pipe closed under it): nothing more
// is written, and closing it is no failure.
bool trace_reader_gone();
void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A text in the trace's quoting: printable ASCII as it is, '"' and '\' escaped, the rest \xNN.
std::string quote(const Str& s);
std::string quote(const std::string& s);

// A path inside the data folder for a file name the program gives; empty when the name
// would lead outside it.
std::string data_path(const std::string& name);

// The files a run writes (the trace, the recording, the screenshots) are opened and closed
// here only. open_output gives nullptr (errno set) when the file cannot be written;
// close_output is true only when everything written reached the file.
std::FILE* open_output(const std::string& file, const char* mode);
bool close_output(std::FILE* f);
// An output that could not be written during the run: says so in one line on standard
// error; the run then ends with status 1 however it ends.
void output_failed(const std::string& what);
bool outputs_failed();

// Outside input (an option's value, a key script token, a file name) as a message shows
// it: printable ASCII and well-formed UTF-8 as they are, control bytes and bytes that are
// not UTF-8 as \xNN, and a text longer than max_chars characters cut short with "…".
std::string printable(std::string_view s, std::size_t max_chars = 60);

}  // namespace platform
