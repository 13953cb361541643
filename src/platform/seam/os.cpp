/*
 * Wraps the host calls that differ between Windows and POSIX behind functions taking UTF-8 names.
 * On Windows the names go through path() to reach the wide-character calls, and utf8() turns
 * folder names back; elsewhere the bytes pass unchanged. No state is kept between calls, and
 * failure shows as a null pointer, false or an empty string.
 */
#include "platform/seam/os.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// windows.h first
#include <shlobj.h>
#else
#include <unistd.h>
#endif

namespace platform::os {

namespace fs = std::filesystem;

fs::path path(const std::string& utf8) {
#ifdef _WIN32
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return fs::path(utf8);
#endif
}

std::string utf8(const fs::path& p) {
#ifdef _WIN32
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
#else
  return p.string();
#endif
}

std::FILE* open_file(const std::string& utf8_name, const char* mode) {
#ifdef _WIN32
  const std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path(utf8_name).c_str(), wmode.c_str());
#else
  return std::fopen(utf8_name.c_str(), mode);
#endif
}

std::FILE* create_file(const std::string& utf8_name) {
#ifdef _WIN32
  // The exclusive flag makes the existence test and the creation one step, which a separate check
  // before opening could not.
  const int fd = _wopen(path(utf8_name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                        _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* f = _fdopen(fd, "wb");
  if (!f) _close(fd);
#else
  const int fd = ::open(utf8_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) ::close(fd);
#endif
  return f;
}

bool read_file(const std::string& utf8_name, std::string& out, std::size_t most) {
  std::FILE* f = open_file(utf8_name, "rb");
  if (!f) return false;
  out.clear();
  char buf[4096];
  std::size_t n;
  // The size test comes first, so reading stops at the limit: with most = 5000 the reads ask for
  // 4096, then 904 bytes.
  while (out.size() < most &&
         (n = std::fread(buf, 1, std::min(sizeof buf, most - out.size()), f)) > 0)
    out.append(buf, n);
  // A zero count means either end of file or an error, so the stream is asked before it is closed.
  // On an error, out keeps the bytes read so far.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool is_directory(const std::string& utf8_name) {
  std::error_code ec;
  return fs::is_directory(path(utf8_name), ec);
}

bool is_regular_file(const std::string& utf8_name) {
  std::error_code ec;
  return fs::is_regular_file(path(utf8_name), ec);
}

std::tm local_time(std::time_t t) {
  std::tm lt{};
#ifdef _WIN32
  localtime_s(&lt, &t);
#else
  localtime_r(&t, &lt);
#endif
  return lt;
}

std::string executable_dir() {
#ifdef _WIN32
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means a truncated name, so the buffer doubles from 260 up
    // to 33280 before giving up.
    if (n < buf.size()) return utf8(fs::path(std::wstring(buf.data(), n)).parent_path());
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
#else
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
#endif
}

std::string user_data_dir() {
#ifdef _WIN32
  PWSTR dir = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &dir) == S_OK)
    out = utf8(fs::path(dir));
  // Freed on failure too; a null pointer is accepted.
  CoTaskMemFree(dir);
  return out;
#else
  // XDG_DATA_HOME counts only as an absolute path, as its convention says.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !*home || !is_directory(home)) return {};
  return std::string(home) + "/.local/share";
#endif
}

}  // namespace platform::os
