#include "hosts/system_entry.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h first
#include <shellapi.h>

#include <mutex>
#include <thread>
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

// Standard error of a run without a console: read from a pipe by a thread, which keeps
// the program's own error lines ("tutor: ...") for the message box.
struct ErrorPipe {
  HANDLE read = nullptr;
  std::thread reader;
  std::mutex mutex;
  std::string lines;  // the last error lines, at most a few kilobytes
  std::string partial;

  void take(const char* data, std::size_t n) {
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < n; ++i) {
      if (data[i] != '\n') {
        if (partial.size() < 4096) partial += data[i];
        continue;
      }
      if (partial.rfind("tutor: ", 0) == 0) {
        lines += partial.substr(7) + "\n";
        if (lines.size() > 4096) lines.erase(0, lines.size() - 4096);
      }
      partial.clear();
    }
  }
};

ErrorPipe* error_pipe = nullptr;

void capture_errors() {
  HANDLE r, w;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  if (!CreatePipe(&r, &w, &sa, 0)) return;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(w), _O_WRONLY | _O_BINARY);
  if (fd < 0 || !std::freopen("NUL", "wb", stderr) || _dup2(fd, _fileno(stderr)) != 0) {
    CloseHandle(r);
    if (fd >= 0) _close(fd);
    return;
  }
  _close(fd);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  error_pipe = new ErrorPipe;
  error_pipe->read = r;
  error_pipe->reader = std::thread([p = error_pipe] {
    char buf[1024];
    DWORD n = 0;
    while (ReadFile(p->read, buf, sizeof buf, &n, nullptr) && n > 0) p->take(buf, n);
  });
}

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
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
    SetConsoleOutputCP(CP_UTF8);
  } else if (!err) {
    capture_errors();
  }
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
}

SystemEntry::~SystemEntry() = default;

int SystemEntry::finish(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (!error_pipe) return code;
  // The last writer closes: the reader sees the end of the pipe.
  std::freopen("NUL", "wb", stderr);
  error_pipe->reader.join();
  CloseHandle(error_pipe->read);
  std::string text;
  {
    std::lock_guard lock(error_pipe->mutex);
    text = error_pipe->lines;
  }
  if (code != 0 && !text.empty()) {
    if (text.back() == '\n') text.pop_back();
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
