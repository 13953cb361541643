// The differential test of the FM emulator's fast path: random programs of register writes
// (instruments and melodies on all nine channels, key on/off storms through the write queue
// and at once, rhythm mode, OPL3 mode with both banks, four-operator channels and the
// OPL3 waveforms, and OPL2 playing on what OPL3 mode left behind; fully random writes too)
// go to the original routine and to the fast path, and every sample is compared.
//
//   opl_diff [--samples N] [--seed S] [--expect-mismatch] [--corpus DIR COUNT]
//
// Exits 0 when no sample differs (with --expect-mismatch: when one does, the test of a
// fault planted in the fast path); a program that shows a mismatch is written to
// opl-mismatch.bin, which replay_opl runs again. --corpus writes COUNT short programs as
// seeds for the fuzzer instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "opl_diff.h"

namespace {

// The slot offsets of the nine channels of a bank (the carrier is 3 further on).
constexpr int kModulator[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

class Writer {
 public:
  explicit Writer(std::uint64_t seed) : rng_(seed) {}

  // Every draw is sequenced (a statement of its own, or a ?: condition before its branch):
  // the order of a call's arguments or of an operator's operands is the compiler's, and the
  // programs of a seed must be the same on every machine.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }
  std::uint64_t waited() const { return waited_; }

  // A write, mostly through the queue as the program writes, then so many output samples.
  void write(int reg, int value, std::uint64_t wait = 0) {
    const bool queued = !chance(20);
    std::uint8_t kind = 0, w = 0;
    if (wait <= 255) {
      w = static_cast<std::uint8_t>(wait);
    } else if (wait <= 64 * 255) {
      kind = 1;
      w = static_cast<std::uint8_t>(wait / 64);
    } else {
      kind = 2;
      int s = 1;
      while (s < 255 && 16u * (s + 1) * (s + 1) <= wait) ++s;
      w = static_cast<std::uint8_t>(s);
    }
    waited_ += kind == 0 ? w : kind == 1 ? 64u * w : 16u * w * w;
    bytes_.insert(bytes_.end(),
                  {static_cast<std::uint8_t>((reg >> 8 & 1) | queued << 1 | kind << 2),
                   static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value), w});
  }
  void wait(std::uint64_t n) { write(0x00, 0, n); }  // register 0 does nothing
  void reset(int rate, int wait = 0) {
    bytes_.insert(bytes_.end(),
                  {12, 0, static_cast<std::uint8_t>(rate), static_cast<std::uint8_t>(wait)});
    waited_ += static_cast<std::uint64_t>(wait);
  }

  // An instrument on channel ch (0-8) of a bank: both slots' registers and the channel's
  // feedback and connection; waveforms 0-3, or 0-7 for OPL3 mode, and for OPL3 mode the
  // channel's output bits.
  void instrument(int bank, int ch, bool opl3) {
    for (int slot : {kModulator[ch], kModulator[ch] + 3}) {
      const int base = bank << 8 | slot;
      write(0x20 + base, pick(256));
      write(0x40 + base, chance(70) ? pick(64) : pick(256));
      const int attack = 4 + pick(12);  // an attack that moves
      write(0x60 + base, attack << 4 | pick(16));
      int release = 0;
      if (chance(50)) {
        release = pick(256);
      } else {
        release = pick(16) << 4;
        release |= 8 + pick(8);  // a quick release
      }
      write(0x80 + base, release);
      write(0xE0 + base, opl3 ? pick(8) : pick(4));
    }
    write(0xC0 + (bank << 8 | ch), opl3 ? pick(256) : pick(16));
  }
  void note_on(int bank, int ch) {
    const int fnum = chance(5) ? pick(8) : 128 + pick(896);
    write(0xA0 + (bank << 8 | ch), fnum & 0xFF);
    write(0xB0 + (bank << 8 | ch), 0x20 | pick(8) << 2 | fnum >> 8);
  }
  // The key up: keeping the F-number as the program does, or clearing it, so that the
  // channel may come to rest once its release has rung out.
  void note_off(int bank, int ch) {
    if (chance(30)) {
      write(0xA0 + (bank << 8 | ch), 0);
      write(0xB0 + (bank << 8 | ch), pick(8) << 2);
    } else {
      write(0xB0 + (bank << 8 | ch), pick(32));
    }
  }

  std::uint64_t pause() {
    const int p = pick(100);
    if (p < 50) return static_cast<std::uint64_t>(pick(40));
    if (p < 85) return static_cast<std::uint64_t>(200 + pick(3000));
    if (p < 98) return static_cast<std::uint64_t>(3000 + pick(12000));
    return static_cast<std::uint64_t>(20000 + pick(60000));  // long releases ring out
  }

  void melody(int bank, bool opl3, int notes) {
    const int channels = 1 + pick(9);
    for (int ch = 0; ch < channels; ++ch) instrument(bank, ch, opl3);
    for (int n = 0; n < notes; ++n) {
      const int ch = pick(channels);
      if (chance(60))
        note_on(bank, ch);
      else
        note_off(bank, ch);
      if (chance(10)) instrument(bank, ch, opl3);  // a program change while it sounds
      wait(pause());
    }
  }

  // Keys pressed and released at random, a few samples apart or at once; now and then more
  // at once than the write queue holds, so that it writes its oldest at once.
  void storm() {
    const bool flood = chance(15);
    const int writes = flood ? 1400 + pick(600) : 50 + pick(500);
    for (int i = 0; i < writes; ++i) {
      const int ch = pick(9), bank = chance(10) ? 1 : 0;
      const int reg = 0xB0 + (bank << 8 | ch);
      const std::uint64_t gap = flood ? 0 : static_cast<std::uint64_t>(pick(3));
      const int key_on = chance(50) ? 0x20 : 0;
      write(reg, key_on | pick(32), gap);
    }
    wait(pause());
  }

  void rhythm() {
    for (int ch = 6; ch < 9; ++ch) instrument(0, ch, false);
    for (int ch = 6; ch < 9; ++ch) note_on(0, ch);
    const int beats = 5 + pick(40);
    for (int b = 0; b < beats; ++b) {
      const std::uint64_t gap = pause() / 4;
      const int rhythm_on = chance(80) ? 0x20 : 0;
      write(0xBD, rhythm_on | (pick(256) & 0xDF), gap);
      if (chance(20)) note_on(0, 6 + pick(3));
    }
    write(0xBD, pick(256) & 0xC0);  // rhythm mode off again
    wait(pause());
  }

  void opl3() {
    write(0x105, 1);
    write(0x104, pick(64));
    for (int bank = 0; bank < 2; ++bank) melody(bank, true, 5 + pick(20));
    if (chance(50)) storm();
    write(0x105, 0);  // back to OPL2, with what OPL3 mode left
    if (chance(60)) {
      // The second bank falls silent (a quick release, the F-numbers cleared), so that
      // the first bank plays on in the fast path with OPL3 mode's waveforms and outputs.
      for (int ch = 0; ch < 9; ++ch) {
        write(0x180 + kModulator[ch], 0x0F);
        write(0x180 + kModulator[ch] + 3, 0x0F);
        write(0x1A0 + ch, 0);
        write(0x1B0 + ch, 0);
      }
      wait(20000 + static_cast<std::uint64_t>(pick(20000)));
    }
    melody(0, false, 5 + pick(20));
  }

  void noise() {
    const int records = 10 + pick(300);
    for (int i = 0; i < records; ++i) {
      const int reg = pick(512);
      const std::uint64_t gap = chance(90) ? static_cast<std::uint64_t>(pick(64)) : pause();
      write(reg, pick(256), gap);
    }
  }

  void program(std::uint64_t samples) {
    while (waited_ < samples) {
      if (chance(15)) reset(pick(4));
      switch (pick(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
          melody(0, false, 5 + pick(35));
          break;
        case 4:
        case 5:
          storm();
          break;
        case 6:
          rhythm();
          break;
        case 7:
        case 8:
          opl3();
          break;
        default:
          noise();
          break;
      }
    }
  }

 private:
  std::mt19937_64 rng_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t waited_ = 0;
};

bool save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t samples = 10'000'000, seed = 1;
  bool expect_mismatch = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--samples" && i + 1 < argc) {
      samples = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--expect-mismatch") {
      expect_mismatch = true;
    } else if (a == "--corpus" && i + 2 < argc) {
      const std::string dir = argv[++i];
      const int count = std::atoi(argv[++i]);
      for (int n = 0; n < count; ++n) {
        Writer w(seed + static_cast<std::uint64_t>(n));
        w.program(100'000);
        if (!save(dir + "/program-" + std::to_string(n), w.take())) return 1;
      }
      return 0;
    } else {
      std::fprintf(stderr,
                   "usage: opl_diff [--samples N] [--seed S] [--expect-mismatch] "
                   "[--corpus DIR COUNT]\n");
      return 2;
    }
  }
  // Programs of about 100,000 samples each, until the samples asked for are compared.
  std::uint64_t compared = 0;
  int programs = 0;
  while (compared < samples) {
    Writer w(seed * 1000 + static_cast<std::uint64_t>(programs));
    w.program(std::min<std::uint64_t>(100'000, samples - compared));
    const std::vector<std::uint8_t> bytes = w.take();
    const opl_diff::Result r = opl_diff::run(bytes.data(), bytes.size(), samples - compared);
    compared += r.samples;
    ++programs;
    if (r.mismatch) {
      std::printf(
          "opl_diff: program %d (seed %llu): sample %llu (in record %zu) is %d by the "
          "original routine, %d by the fast path; the program is in opl-mismatch.bin\n",
          programs - 1, static_cast<unsigned long long>(seed),
          static_cast<unsigned long long>(r.at), r.record, r.original, r.fast);
      save("opl-mismatch.bin", bytes);
      return expect_mismatch ? 0 : 1;
    }
  }
  std::printf("opl_diff: %d programs, %llu samples compared, none differs\n", programs,
              static_cast<unsigned long long>(compared));
  return expect_mismatch ? 1 : 0;
}
