// The FM emulator's fast path against its original routine: both chips take the same
// register writes and every sample of the left output (the one the program mixes) is
// compared. The writes come as a program of 4-byte records, so that the fuzzer's bytes and
// the differential test's random programs drive it alike:
//
//   byte 0  bit 0: the register's bank (0x100); bit 1: through the chip's write queue, else
//           written at once; bits 2-3, what follows the write: 0 wait byte 3 samples,
//           1 wait byte 3 * 64, 2 wait byte 3 squared * 16; 3 no write: reset both chips,
//           byte 2 picking the output rate (kRates), and wait byte 3 samples
//   byte 1  the register (with the bank bit)
//   byte 2  its value
//   byte 3  the wait
//
// The chips start reset at the program's 44100 Hz. At the chip's own rate the samples are
// OPL3_Generate's, else OPL3_GenerateResampled's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "nukedopl_fast.h"

namespace opl_diff {

constexpr std::uint32_t kChipRate = 49716;
constexpr std::uint32_t kRates[] = {44100, kChipRate, 48000, 22050};

struct Result {
  std::uint64_t samples = 0;  // compared
  bool mismatch = false;
  std::uint64_t at = 0;        // the first sample that differs
  std::size_t record = 0;      // the record whose wait it fell in
  int original = 0, fast = 0;  // what each put out there
};

inline Result run(const std::uint8_t* data, std::size_t size, std::uint64_t most_samples) {
  auto original = std::make_unique<opl3_chip>();
  auto fast = std::make_unique<opl3_fast>();
  std::uint32_t rate = kRates[0];
  OPL3_Reset(original.get(), rate);
  opl3_fast_reset(fast.get(), rate);
  Result r;
  for (std::size_t i = 0; i + 4 <= size && r.samples < most_samples; i += 4) {
    const std::uint8_t op = data[i], reg = data[i + 1], value = data[i + 2], wait = data[i + 3];
    const auto full = static_cast<Bit16u>((op & 1) << 8 | reg);
    std::uint64_t n = wait;
    switch (op >> 2 & 3) {
      case 1:
        n = 64u * wait;
        break;
      case 2:
        n = 16u * wait * wait;
        break;
      case 3:
        rate = kRates[value % std::size(kRates)];
        OPL3_Reset(original.get(), rate);
        opl3_fast_reset(fast.get(), rate);
        break;
    }
    if ((op >> 2 & 3) != 3) {
      if (op & 2) {
        OPL3_WriteRegBuffered(original.get(), full, value);
        opl3_fast_write_buffered(fast.get(), full, value);
      } else {
        OPL3_WriteReg(original.get(), full, value);
        opl3_fast_write(fast.get(), full, value);
      }
    }
    for (std::uint64_t k = 0; k < n && r.samples < most_samples; ++k, ++r.samples) {
      Bit16s buf[2];
      Bit16s got;
      if (rate == kChipRate) {
        OPL3_Generate(original.get(), buf);
        got = opl3_fast_generate(fast.get());
      } else {
        OPL3_GenerateResampled(original.get(), buf);
        got = opl3_fast_generate_resampled(fast.get());
      }
      if (got != buf[0]) {
        r.mismatch = true;
        r.at = r.samples;
        r.record = i / 4;
        r.original = buf[0];
        r.fast = got;
        return r;
      }
    }
  }
  return r;
}

}  // namespace opl_diff
