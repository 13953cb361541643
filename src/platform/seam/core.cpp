#include "platform/seam/core.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <mutex>

#include "platform/seam/host.h"
#include "platform/seam/os.h"

namespace platform {

namespace {

struct CoreState {
  Options opt;
  Host* host = nullptr;
  // The trace is written from the program and from the audio callback (timer-driven tones,
  // the FM melody, the end of a voice), so the file, its stamps and its lines are kept under
  // one lock. The pointer is also read without the lock by the cheap "is there a trace"
  // tests; trace() looks again under the lock.
  std::atomic<std::FILE*> trace{nullptr};
  bool trace_owned = false;
  std::uint64_t trace_last_ms = 0;  // the stamp of the last line written
  std::mutex trace_mutex;
  std::atomic<bool> trace_reader_gone{false};
  bool output_failed = false;  // an output could not be written during the run
};

CoreState& st() {
  static CoreState s;
  return s;
}

}  // namespace

Options& options() {
  return st().opt;
}
Host& host() {
  return *st().host;
}
void set_host(Host* h) {
  st().host = h;
}
bool has_host() {
  return st().host != nullptr;
}

AudioLock::AudioLock() : host_(st().host) {
  if (host_) host_->lock_audio();
}
AudioLock::~AudioLock() {
  if (host_) host_->unlock_audio();
}

std::uint64_t now_us() {
  return st().host ? st().host->now_us() : 0;
}
std::uint64_t now_ms() {
  return now_us() / 1000;
}

bool tracing() {
  return st().trace.load() != nullptr;
}
bool tracing_draw() {
  return tracing() && st().opt.trace_draw;
}

bool trace_open(const std::string& file) {
  trace_close();
  std::FILE* f = file == "-" ? stderr : open_output(file, "wb");
  std::lock_guard lock(st().trace_mutex);
  st().trace_owned = f != nullptr && f != stderr;
  st().trace_last_ms = 0;
  st().trace_reader_gone = false;
  st().trace = f;
  return f != nullptr;
}

bool trace_close() {
  std::lock_guard lock(st().trace_mutex);
  std::FILE* f = st().trace.exchange(nullptr);
  if (!f) return true;
  const bool owned = st().trace_owned;
  st().trace_owned = false;
  const bool written = owned ? close_output(f) : std::fflush(f) == 0 && !std::ferror(f);
  return written || st().trace_reader_gone;
}

bool trace_reader_gone() {
  return st().trace_reader_gone;
}

void trace(const char* fmt, ...) {
  if (!tracing()) return;
  std::lock_guard lock(st().trace_mutex);
  std::FILE* f = st().trace.load();
  if (!f || st().trace_reader_gone) return;  // closed meanwhile, or nobody reads it
  const int saved_errno = errno;
  errno = 0;
  // A line is stamped as it is written, and never earlier than the line before it: the
  // threads that write meet here one at a time, and a clock that lags another by a fraction
  // of a millisecond (the mixer's sample clock behind the program's) cannot make the
  // times go back.
  const std::uint64_t ms = std::max(now_ms(), st().trace_last_ms);
  st().trace_last_ms = ms;
  std::fprintf(f, "%llu ", static_cast<unsigned long long>(ms));
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(f, fmt, ap);
  va_end(ap);
  std::fputc('\n', f);
  if (errno == EPIPE) st().trace_reader_gone = true;
  errno = saved_errno;
}

std::string quote(const std::string& s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  out += '"';
  return out;
}

std::string quote(const Str& s) {
  return quote(s.bytes());
}

std::string data_path(const std::string& name) {
  // Only plain names of files that lie in the data folder itself.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name == "." || name == "..")
    return {};
  const std::filesystem::path dir = os::path(st().opt.data_dir.empty() ? "." : st().opt.data_dir);
  return os::utf8(dir / os::path(name));
}

std::FILE* open_output(const std::string& file, const char* mode) {
  return os::open_file(file, mode);
}

bool close_output(std::FILE* f) {
  const bool written = std::fflush(f) == 0 && !std::ferror(f);
  return std::fclose(f) == 0 && written;
}

void output_failed(const std::string& what) {
  std::fprintf(stderr, "tutor: %s\n", what.c_str());
  st().output_failed = true;
}

bool outputs_failed() {
  return st().output_failed;
}

std::string printable(std::string_view s, std::size_t max_chars) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (chars == max_chars) {
      out += "…";
      break;
    }
    ++chars;
    const std::size_t at = i;
    const auto cp = utf8_next(s, i);
    // Control characters (C0, DEL and C1) would act on the terminal: shown as their bytes.
    if (cp && *cp >= 0x20 && *cp != 0x7F && (*cp < 0x80 || *cp > 0x9F)) {
      out.append(s.substr(at, i - at));
      continue;
    }
    if (!cp) i = at + 1;
    for (std::size_t k = at; k < i; ++k) {
      const auto c = static_cast<unsigned char>(s[k]);
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace platform
