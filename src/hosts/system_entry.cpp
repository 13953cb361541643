#include "hosts/system_entry.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <iostream>
#include <streambuf>
#endif

namespace hosts {

#ifdef _WIN32
namespace {

std::string utf8_of(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.pop_back();
  return s;
}

std::wstring wide_of(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// A standard handle that leads somewhere: a console, a file or a pipe it was given.
bool leads_somewhere(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// Points a standard stream at a device (the console: CONOUT$). A program started without
// standard handles has streams the C library never opened, which cannot be reopened by
// name: those get a descriptor of the device bound to them (Microsoft's own recipe for
// the C library's output in a GUI program).
void point(std::FILE* stream, const char* device) {
  if (std::freopen(device, "wb", stream)) return;
  const HANDLE h =
      CreateFileA(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  std::FILE* f = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (!f) {
    if (fd >= 0)
      _close(fd);
    else
      CloseHandle(h);
    return;
  }
  *stream = *f;
  std::setvbuf(stream, nullptr, _IONBF, 0);
}

// Standard error of a run without a console leads nowhere (and the C library's stderr of
// such a program cannot be reopened): the program's own error lines ("tutor: ...", all
// written through std::cerr) are kept here for the message box.
class ErrorLines final : public std::streambuf {
 public:
  std::string text() const { return lines_; }

 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) take(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) take(s[i]);
    return n;
  }

 private:
  void take(char c) {
    if (c != '\n') {
      if (partial_.size() < 4096) partial_ += c;
      return;
    }
    if (partial_.rfind("tutor: ", 0) == 0) {
      lines_ += partial_.substr(7) + "\n";
      if (lines_.size() > 4096) lines_.erase(0, lines_.size() - 4096);
    }
    partial_.clear();
  }
  std::string partial_, lines_;
};

ErrorLines* error_lines = nullptr;
std::streambuf* cerr_before = nullptr;

}  // namespace

SystemEntry::SystemEntry(int, char**) {
  int n = 0;
  if (wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 0; i < n; ++i) words_.push_back(utf8_of(w[i]));
    LocalFree(w);
  }
  if (words_.empty()) words_.push_back("tutor");
  for (std::string& s : words_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);

  const bool out = leads_somewhere(STD_OUTPUT_HANDLE), err = leads_somewhere(STD_ERROR_HANDLE);
  if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out) point(stdout, "CONOUT$");
    if (!err) point(stderr, "CONOUT$");
    SetConsoleOutputCP(CP_UTF8);
  } else if (!err) {
    error_lines = new ErrorLines;
    cerr_before = std::cerr.rdbuf(error_lines);
  }
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
}

SystemEntry::~SystemEntry() = default;

int SystemEntry::finish(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (!error_lines) return code;
  std::cerr.rdbuf(cerr_before);
  std::string text = error_lines->text();
  delete error_lines;
  error_lines = nullptr;
  if (code != 0 && !text.empty()) {
    text.pop_back();  // the last line's end
    MessageBoxW(nullptr, wide_of(text).c_str(), L"Calcivo 2", MB_OK | MB_ICONERROR);
  }
  return code;
}

#else

SystemEntry::SystemEntry(int argc, char** argv) : words_(argv, argv + argc) {
  for (std::string& s : words_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

SystemEntry::~SystemEntry() = default;

int SystemEntry::finish(int code) {
  return code;
}

#endif

}  // namespace hosts
