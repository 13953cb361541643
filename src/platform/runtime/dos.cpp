#include "platform/runtime/dos.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/seam/core.h"
#include "platform/seam/host.h"
#include "platform/seam/os.h"

std::int32_t RANDSEED = 0;

namespace platform {
namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
  // Years are counted from March, so that the leap day comes last; January and February belong to
  // the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
  // negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 31 for
  // April, 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01, so that date gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. Day 1460, the leap day that ends year 3, gives
  // 1459 / 365 = 3, where a plain division would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February get back the year that counting from March took away.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

struct Civil {
  int year;
  unsigned month, day, weekday, hour, minute, second, hundredths;
};

// The local time at the program's clock's 0, in microseconds since 1970-01-01 local: the
// wall clock read once, at the first question of the run's host. From there the time of day
// moves on by the program's clock, as a DOS clock moved by its timer ticks: a step of the
// system clock (time synchronisation at log-on) changes neither a pause nor the calibration.
std::int64_t local_start_us() {
  static const Host* asked = nullptr;
  static std::int64_t start_us = 0;
  if (asked != &host()) {
    asked = &host();
    const auto t = std::chrono::system_clock::now();
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    const std::tm lt = os::local_time(tt);
    const std::int64_t secs =
        days_from_civil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) * 86400 + lt.tm_hour * 3600 +
        lt.tm_min * 60 + lt.tm_sec;
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    const std::int64_t sub_us = (us % 1'000'000 + 1'000'000) % 1'000'000;
    start_us = secs * 1'000'000 + sub_us - static_cast<std::int64_t>(now_us());
  }
  return start_us;
}

// The time of day the program sees: the virtual clock headless, from the options' date;
// otherwise from the local time at start (above). Both move on by the program's clock.
Civil civil_now() {
  Civil c{};
  std::int64_t secs;
  unsigned hund;
  if (!has_host() || host().headless()) {
    const Options& o = options();
    const std::uint64_t us = now_us();
    secs = days_from_civil(o.year, o.month, o.day) * 86400 + o.hour * 3600 + o.minute * 60 +
           o.second + static_cast<std::int64_t>(us / 1'000'000);
    hund = static_cast<unsigned>(us / 10'000 % 100);
  } else {
    const std::int64_t us = local_start_us() + static_cast<std::int64_t>(now_us());
    secs = us >= 0 ? us / 1'000'000 : (us - 999'999) / 1'000'000;
    hund = static_cast<unsigned>((us - secs * 1'000'000) / 10'000);
  }
  const std::int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  const std::int64_t sod = secs - days * 86400;
  civil_from_days(days, c.year, c.month, c.day);
  c.weekday = static_cast<unsigned>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  c.hour = static_cast<unsigned>(sod / 3600);
  c.minute = static_cast<unsigned>(sod / 60 % 60);
  c.second = static_cast<unsigned>(sod % 60);
  c.hundredths = hund;
  return c;
}

struct OpenFile {
  std::FILE* f;
  std::string name;
};
std::map<std::uint16_t, OpenFile> files;
std::uint16_t next_handle = 5;  // 0-4 are the standard devices

}  // namespace
}  // namespace platform

using namespace platform;

void GETTIME(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths) {
  const Civil c = civil_now();
  hour = static_cast<std::uint16_t>(c.hour);
  minute = static_cast<std::uint16_t>(c.minute);
  second = static_cast<std::uint16_t>(c.second);
  hundredths = static_cast<std::uint16_t>(c.hundredths);
}

void GETDATE(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day,
             std::uint16_t& weekday) {
  const Civil c = civil_now();
  year = static_cast<std::uint16_t>(c.year);
  month = static_cast<std::uint16_t>(c.month);
  day = static_cast<std::uint16_t>(c.day);
  weekday = static_cast<std::uint16_t>(c.weekday);
}

int PARAMCOUNT() {
  return static_cast<int>(options().program_args.size());
}

Str PARAMSTR(int i) {
  if (i < 1 || i > PARAMCOUNT()) return {};
  return Str::ascii(options().program_args[static_cast<std::size_t>(i - 1)]);
}

void RANDOMIZE() {
  // A given seed makes the sequence of RANDOM repeat from run to run.
  if (options().seed) {
    RANDSEED = static_cast<std::int32_t>(*options().seed);
    return;
  }
  std::uint16_t h, m, s, hs;
  GETTIME(h, m, s, hs);
  // One byte each from the top: second, hundredths, hour, minute. 12:34:56.78 gives 0x384E0C22.
  RANDSEED = static_cast<std::int32_t>((static_cast<std::uint32_t>(s) << 24) |
                                       (static_cast<std::uint32_t>(hs) << 16) |
                                       (static_cast<std::uint32_t>(h) << 8) | m);
}

std::uint16_t RANDOM(std::uint16_t n) {
  // The run time's linear congruential generator, kept in 32 bits.
  const std::uint32_t next = static_cast<std::uint32_t>(RANDSEED) * 134775813u + 1u;
  RANDSEED = static_cast<std::int32_t>(next);
  // Scales the 32-bit state to 0 .. n-1 by keeping the high half of the product. From seed 0,
  // RANDOM(100) gives 0 and then 3.
  return static_cast<std::uint16_t>((static_cast<std::uint64_t>(next) * n) >> 32);
}

void WRITELN(const Str& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  trace("stdout %s", quote(line).c_str());
}

void HALT(int code) {
  // A handler that catches every exception on the way up would swallow the halt.
  throw Quit{code};
}

namespace platform::dos {

std::uint16_t open(const Str& name) {
  const std::string n = name.bytes();
  const std::string path = data_path(n);
  // Only regular files: a folder that happens to have a file's name does not open.
  std::FILE* f = path.empty() || !os::is_regular_file(path) ? nullptr : os::open_file(path, "rb");
  trace("open %s %s", quote(name).c_str(), f ? "ok" : "fail");
  // 0 means failure, which is free for that because handles start at 5.
  if (!f) return 0;
  while (files.count(next_handle) || next_handle < 5) ++next_handle;
  // The counter moves on after each open, so a closed handle's number is not given out again until
  // the 16 bits wrap.
  const std::uint16_t h = next_handle++;
  files[h] = {f, n};
  return h;
}

std::uint32_t read(std::uint16_t handle, void* buffer, std::uint32_t n) {
  auto it = files.find(handle);
  if (it == files.end()) return 0;
  // Items of size 1 make fread's result a count of bytes.
  return static_cast<std::uint32_t>(std::fread(buffer, 1, n, it->second.f));
}

std::int64_t size(std::uint16_t handle) {
  auto it = files.find(handle);
  if (it == files.end()) return -1;
  // The size is found by going to the end, so the position is kept and restored for the caller's
  // next read.
  const long pos = std::ftell(it->second.f);
  std::fseek(it->second.f, 0, SEEK_END);
  const long end = std::ftell(it->second.f);
  std::fseek(it->second.f, pos, SEEK_SET);
  return end;
}

bool seek(std::uint16_t handle, std::int64_t pos) {
  auto it = files.find(handle);
  return it != files.end() && pos >= 0 &&
         std::fseek(it->second.f, static_cast<long>(pos), SEEK_SET) == 0;
}

std::int64_t tell(std::uint16_t handle) {
  auto it = files.find(handle);
  return it == files.end() ? -1 : std::ftell(it->second.f);
}

void close(std::uint16_t handle) {
  auto it = files.find(handle);
  if (it == files.end()) return;
  // The stream is closed before the erase, which drops the map's pointer to it.
  std::fclose(it->second.f);
  files.erase(it);
}

std::string name(std::uint16_t handle) {
  auto it = files.find(handle);
  return it == files.end() ? std::string() : it->second.name;
}

void close_all() {
  for (auto& [h, f] : files) std::fclose(f.f);
  files.clear();
}

}  // namespace platform::dos
