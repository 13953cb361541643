// Praise and error feedback, and reading the picture files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"

namespace {

// The trace lines of the given events, with their time stamps.
std::vector<std::string> timed(const std::string& trace,
                               std::initializer_list<std::string_view> words) {
  std::vector<std::string> out;
  for (const auto& l : timed_events(trace, words))
    out.push_back(std::to_string(l.ms) + " " + l.event);
  // The time goes first, so each entry can be compared directly with the strings stamp() builds.
  return out;
}

// What one stamp of a word traces: the text and the tone at t, the silence after `on` ms.
void stamp(std::vector<std::string>& out, unsigned t, int x, int y, int colour,
           const std::string& word, int hz, unsigned on) {
  out.push_back(std::to_string(t) + " text " + std::to_string(x) + " " + std::to_string(y) + " " +
                std::to_string(colour) + " 8x8 2 " + word);
  out.push_back(std::to_string(t) + " sound " + std::to_string(hz));
  out.push_back(std::to_string(t + on) + " nosound");
}

// Returns a copy of the framebuffer, one byte per pixel in row order, so later drawing cannot
// change a picture already taken.
std::vector<std::uint8_t> screen() {
  const std::uint8_t* fb = platform::framebuffer();
  return {fb, fb + platform::kWidth * platform::kHeight};
}

}  // namespace

TEST(Feedback, GoodStampsItsWordWithRisingTones) {
  HeadlessRun run;
  // With CZ1 at 60, DELAYF(20) waits 19 ms, DELAYF(10) 9 ms
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 4);
  // The text size of 4 set beforehand must not carry over: the stamps are expected at size 2.
  GOOD();
  std::vector<std::string> want;
  // A stamp takes 19 + 9 = 28 ms. The first is at 0 ms, (11, 401), 204 Hz; the last at 364 ms,
  // (24, 414), 256 Hz.
  for (int k = 1; k <= 14; ++k)
    stamp(want, 28u * (k - 1), k + 10, k + 400, k, "\"\\x84\\x94\\x89\"", 4 * k + 200, 19);
  EXPECT_EQ(timed(run.trace(), {"text", "sound", "nosound"}), want);
  // The pause after the last stamp counts too: its tone stops at 364 + 19 = 383 ms, but the clock
  // ends at 392.
  EXPECT_EQ(run.now_ms(), 14u * 28);
  // The global counter keeps the number of the last stamp, not one past it as a C++ loop would
  // leave it.
  EXPECT_EQ(K, 14);
  EXPECT_EQ(GETCOLOR(), 14);
  EXPECT_EQ(TEXTHEIGHT("x"_t), 16);
}

TEST(Feedback, BadStampsItsWordWithRisingTones) {
  HeadlessRun run;
  // With CZ1 at 60, DELAYF(25) waits 24 ms, DELAYF(50) 49 ms
  BAD();
  std::vector<std::string> want;
  // A stamp takes 24 + 49 = 73 ms, so the seventh starts at 438 ms, at (7, 402) with 428 Hz.
  for (int k = 1; k <= 7; ++k)
    stamp(want, 73u * (k - 1), k, k + 395, k, "\"\\x9a\\x85\\x92\\x88\"", 4 * k + 400, 24);
  EXPECT_EQ(timed(run.trace(), {"text", "sound", "nosound"}), want);
  EXPECT_EQ(run.now_ms(), 7u * 73);
  EXPECT_EQ(K, 7);
  EXPECT_EQ(GETCOLOR(), 7);
  EXPECT_EQ(TEXTHEIGHT("x"_t), 16);
}

TEST(Feedback, TwoGoodsLeaveTheSameScreen) {
  HeadlessRun run;
  GOOD();
  const auto once = screen();
  GOOD();
  // The second run starts again in colour 1 over the finished word. Each pixel ends in the colour
  // of the last stamp touching it, so the same sequence must give the same picture.
  EXPECT_EQ(screen(), once);
  // The word ends in yellow at (24, 414) over its trail, all of it in the lower left.
  int yellow = 0;
  for (int y = 0; y < platform::kHeight; ++y)
    for (int x = 0; x < platform::kWidth; ++x) {
      const int c = once[static_cast<std::size_t>(y) * platform::kWidth + x];
      if (!c) continue;
      // The box runs from the first stamp's corner to the end of the last one: three characters of
      // 16 pixels make 48 across, and one row is 16 high.
      EXPECT_TRUE(x >= 11 && x < 24 + 48 && y >= 401 && y < 414 + 16) << x << "," << y;
      yellow += c == 14 && x >= 24 && y >= 414;
    }
  EXPECT_GT(yellow, 40);
}

// Gives each test a scratch directory, named by process id so that parallel test processes do not
// share one. A test must still point data_dir at it.
class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::temp_directory_path() / ("tutor-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A picture file of n bytes: byte i holds i mod 251.
  void make(const std::string& name, std::size_t n) {
    // Opening truncates, so a second call with the same name replaces the longer file left by the
    // first.
    std::ofstream f(dir_ / name, std::ios::binary);
    // Since 251 does not divide 256, blocks of that size differ: byte 256 holds 5, not 0, and
    // misplaced data shows up.
    for (std::size_t i = 0; i < n; ++i) f.put(static_cast<char>(i % 251));
  }
  std::string dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

TEST_F(PictureFiles, OpenedByNumber) {
  // The real pictures: the first 2048 bytes land in the buffer, the rest is not read.
  for (int n : {7, 36}) {
    HeadlessRun run;
    const std::string name = "pc" + std::to_string(n) + ".dat";
    std::ifstream f(std::string(TUTOR_ASSETS_DIR) + "/" + name, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(f)), {});
    // Stops here if the file is too short, because the memcmp below reads 2048 bytes of it.
    ASSERT_GE(file.size(), 2048u);
    std::memset(common::state().VSRB, 0xEE, sizeof common::state().VSRB);
    common::state().NMPC = static_cast<std::int16_t>(n);
    I = 3;
    J = 1;
    RDPIC();
    EXPECT_EQ(events(run.trace(), "open"), (std::vector<std::string>{"open \"" + name + "\" ok"}));
    EXPECT_EQ(common::state().FLNM, Str::ascii(name));
    // SIZE is 6 more than the bytes read, so offsets 2048 to 2053 must still hold the 0xEE fill.
    EXPECT_EQ(common::state().SIZE, 2054);
    EXPECT_EQ(std::memcmp(common::state().VSRB, file.data(), 2048), 0) << name;
    EXPECT_EQ(common::state().VSRB[2048], 0xEE);
    EXPECT_EQ(common::state().VSRB[2053], 0xEE);
  }
}

TEST_F(PictureFiles, MissingFileIsSilentAndKeepsTheBuffer) {
  HeadlessRun run;
  platform::options().data_dir = dir();
  std::memset(common::state().VSRB, 0x5A, sizeof common::state().VSRB);
  common::state().NMPC = 12;
  testing::internal::CaptureStderr();
  const int quit = run.run(RDPIC);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // -1 means RDPIC returned normally instead of ending the run.
  EXPECT_EQ(quit, -1);
  EXPECT_EQ(events(run.trace(), "open"), (std::vector<std::string>{"open \"pc12.dat\" fail"}));
  for (std::size_t i = 0; i < sizeof common::state().VSRB; ++i)
    ASSERT_EQ(common::state().VSRB[i], 0x5A) << i;
}

TEST_F(PictureFiles, ExactlyTheBytesReadIsEnough) {
  HeadlessRun run;
  platform::options().data_dir = dir();
  make("pc3.dat", 2048);
  std::memset(common::state().VSRB, 0x5A, sizeof common::state().VSRB);
  common::state().NMPC = 3;
  testing::internal::CaptureStderr();
  const int quit = run.run(RDPIC);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(quit, -1);
  for (std::size_t i = 0; i < 2048; ++i) ASSERT_EQ(common::state().VSRB[i], i % 251) << i;
  // The tail of the stored image keeps what the buffer held before.
  for (std::size_t i = 2048; i < 2054; ++i) EXPECT_EQ(common::state().VSRB[i], 0x5A) << i;
}

TEST_F(PictureFiles, ShortFileEndsTheRunWithCode100) {
  // One byte too few, and an empty file.
  for (std::size_t n : {std::size_t{2047}, std::size_t{0}}) {
    HeadlessRun run;
    platform::options().data_dir = dir();
    make("pc5.dat", n);
    common::state().NMPC = 5;
    testing::internal::CaptureStderr();
    const int quit = run.run(RDPIC);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quit, 100);
    EXPECT_EQ(err, "tutor: the picture file pc5.dat holds " + std::to_string(n) +
                       " bytes, but 2048 are needed (disk read error, exit code 100)\n");
    // The open itself succeeds, so it is the short read that ends the run; a file that cannot be
    // opened is passed over silently.
    EXPECT_EQ(events(run.trace(), "open"), (std::vector<std::string>{"open \"pc5.dat\" ok"}));
  }
}
