/*
 * Keeps one process-wide state (options, current host, trace output) and the small services built
 * on it. The clock comes from the host, and trace() stamps its lines with that clock, so both work
 * with time 0 before a host is set. Text for the trace is escaped here, screenshots are written
 * from the framebuffer, and a run is ended by throwing Quit.
 */
#include "platform/core.h"

#ifndef __EMSCRIPTEN__
#include <png.h>
#endif

#include <cstdarg>
#include <filesystem>
#include <mutex>

#include "platform/graph.h"

namespace plat {

namespace {

struct CoreState {
  Options opt;
  Host* host = nullptr;
  std::FILE* trace = nullptr;
  bool trace_owned = false;
  std::mutex trace_mutex;  // the audio callback traces too (timer-driven tones)
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
CoreState& st() {
  static CoreState s;
  return s;
}

}  // namespace

Options& options() {
  return st().opt;
}
// Dereferences the pointer unchecked: where a host may be absent, test has_host() first.
Host& host() {
  return *st().host;
}
void set_host(Host* h) {
  st().host = h;
}
bool has_host() {
  return st().host != nullptr;
}

std::uint64_t now_us() {
  return st().host ? st().host->now_us() : 0;
}
std::uint64_t now_ms() {
  return now_us() / 1000;
}

bool tracing() {
  return st().trace != nullptr;
}
bool tracing_draw() {
  return st().trace != nullptr && st().opt.trace_draw;
}

void trace_open(const std::string& file) {
  trace_close();
  if (file == "-") {
    st().trace = stderr;
    st().trace_owned = false;
  } else {
    st().trace = std::fopen(file.c_str(), "w");
    st().trace_owned = st().trace != nullptr;
  }
}

void trace_close() {
  std::lock_guard lock(st().trace_mutex);
  if (st().trace && st().trace_owned) std::fclose(st().trace);
  if (st().trace) std::fflush(st().trace);
  st().trace = nullptr;
}

void trace(const char* fmt, ...) {
  if (!st().trace) return;
  std::lock_guard lock(st().trace_mutex);
  // The clock is read with trace_mutex held and the mutex is not recursive, so a host's now_us()
  // must not trace.
  std::fprintf(st().trace, "%llu ", static_cast<unsigned long long>(now_ms()));
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(st().trace, fmt, ap);
  va_end(ap);
  std::fputc('\n', st().trace);
}

// Keeps a traced string on one line of plain ASCII: byte 0x9A becomes \x9a, and quotes and
// backslashes get a backslash.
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

// A refused name gives an empty string, which callers must check for; an empty data_dir means the
// current directory.
std::string data_path(const std::string& name) {
  // Only plain names of files that lie in the data folder itself.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name == "." || name == "..")
    return {};
  std::filesystem::path dir = st().opt.data_dir.empty() ? "." : st().opt.data_dir;
  return (dir / name).string();
}

#ifdef __EMSCRIPTEN__
// In the browser the screenshot is the canvas itself, kept by the page under the name.
bool write_screenshot(const std::string& file) {
  if (!web_capture(file)) return false;
  trace("shot %s", quote(file).c_str());
  return true;
}
#else
bool write_screenshot(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back here with a nonzero value, so a failure in any later png
  // call also ends in this cleanup.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color pal[16];
  for (int i = 0; i < 16; ++i) {
    pal[i].red = static_cast<png_byte>(kPalette[i] >> 16);
    pal[i].green = static_cast<png_byte>(kPalette[i] >> 8);
    pal[i].blue = static_cast<png_byte>(kPalette[i]);
  }
  png_set_PLTE(png, info, pal, 16);
  png_write_info(png, info);
  const std::uint8_t* fb = framebuffer();
  for (int y = 0; y < kHeight; ++y)
    png_write_row(png, const_cast<png_bytep>(fb + static_cast<std::size_t>(y) * kWidth));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered data may only reach the disk at the close, so its result decides success.
  const bool ok = std::fclose(f) == 0;
  if (ok) trace("shot %s", quote(file).c_str());
  return ok;
}
#endif

// Never returns: the exception unwinds the stack, so destructors run on the way out.
void halt(int code) {
  throw Quit{code};
}

}  // namespace plat
