// The voice-file reader: files written by sox play to the samples sox wrote, and damaged
// files play what is valid, report the rest, and never hang or read out of bounds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/soundkit/voc.h"

namespace {

const std::string kDir = std::string(TUTOR_TEST_DIR) + "/fixtures/voc/";

std::vector<std::uint8_t> load(const std::string& name) {
  std::ifstream f(kDir + name, std::ios::binary);
  EXPECT_TRUE(f) << name;
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Played {
  std::uint16_t start = 0;
  std::vector<std::int32_t> samples;
  bool done = false;
  std::uint16_t error = 0, dos = 0;
};

// Plays a file to its end (or to a limit of frames), in callback-sized pieces.
Played play(const std::string& name, int rate, std::size_t limit = 2'000'000) {
  platform::voc::Player p;
  Played r;
  r.start = p.start(load(name), rate);
  std::int32_t buf[512];
  while (r.start == 0 && !p.done() && r.samples.size() < limit) {
    std::fill(std::begin(buf), std::end(buf), 0);
    const int n = p.render(buf, 512);
    r.samples.insert(r.samples.end(), buf, buf + n);
  }
  r.done = p.done();
  r.error = p.error();
  r.dos = p.dos_error();
  return r;
}

}  // namespace

TEST(VoiceFile, SoxFilesPlayTheSamplesSoxWrote) {
  struct Case {
    const char* name;
    int rate;  // the file's own rate: no resampling
    int bits;
  } cases[] = {{"sox8_8000", 8000, 8}, {"sox16_11025", 11025, 16}, {"sox16_44100", 44100, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto raw = load(std::string(c.name) + ".raw");
    std::vector<std::int32_t> want;
    if (c.bits == 8) {
      for (auto b : raw) want.push_back((b - 128) * 128);
    } else {
      for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
        want.push_back(static_cast<std::int16_t>(raw[i] | raw[i + 1] << 8) / 2);
    }
    const Played p = play(std::string(c.name) + ".voc", c.rate);
    EXPECT_EQ(p.start, 0);
    EXPECT_TRUE(p.done);
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.samples, want);
  }
}

TEST(VoiceFile, ResampledToTheMixerRate) {
  // 551 samples at 11025 Hz last 50 ms: 2205 samples at 44100 Hz, the file's samples on
  // every fourth one and the points between them on the straight line.
  const Played slow = play("sox16_11025.voc", 11025);
  const Played fast = play("sox16_11025.voc", 44100);
  ASSERT_EQ(fast.samples.size(), slow.samples.size() * 4);
  for (std::size_t i = 0; i + 1 < slow.samples.size(); ++i) {
    EXPECT_EQ(fast.samples[4 * i], slow.samples[i]);
    const std::int32_t mid = (slow.samples[i] + slow.samples[i + 1]) / 2;
    EXPECT_NEAR(fast.samples[4 * i + 2], mid, 1);
  }
}

TEST(VoiceFile, DamagedFilesPlayWhatIsValid) {
  struct Case {
    const char* name;
    std::uint16_t start;  // what starting says
    std::size_t samples;  // what plays at 8000 Hz
    std::uint16_t error;  // the error left at the end
    std::uint16_t dos;
  } cases[] = {
      {"bad_signature.voc", platform::voc::kNotVoiceFile, 0, platform::voc::kNotVoiceFile, 0},
      {"bad_checksum.voc", platform::voc::kNotVoiceFile, 0, platform::voc::kNotVoiceFile, 0},
      {"bad_offset.voc", platform::voc::kNotVoiceFile, 0, platform::voc::kNotVoiceFile, 0},
      {"short_header.voc", platform::voc::kNotVoiceFile, 0, platform::voc::kNotVoiceFile, 0},
      // The 50 samples that are there, then the end of the file.
      {"block_too_long.voc", 0, 50, platform::voc::kFileEnds, platform::voc::kDosHandleEof},
      {"no_terminator.voc", 0, 200, platform::voc::kFileEnds, platform::voc::kDosHandleEof},
      // The damaged block is passed over, the good one after it plays.
      {"zero_rate.voc", 0, 200, platform::voc::kBadData, 0},
      {"absurd_rate.voc", 0, 200, platform::voc::kBadData, 0},
      {"zero_channels.voc", 0, 200, platform::voc::kBadData, 0},
      {"zero_bits.voc", 0, 200, platform::voc::kBadData, 0},
      {"unknown_codec.voc", 0, 200, platform::voc::kBadData, 0},
      {"unknown_block.voc", 0, 200, platform::voc::kBadData, 0},
      // A loop for ever that makes no sound ends at once.
      {"endless_empty_loop.voc", 0, 200, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Played p = play(c.name, 8000);
    EXPECT_EQ(p.start, c.start);
    EXPECT_EQ(p.samples.size(), c.samples);
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(p.dos, c.dos);
    EXPECT_TRUE(p.done || c.start != 0);
  }
}

TEST(VoiceFile, EveryTruncationOfAGoodFileEnds) {
  // Cut anywhere, a file never plays more than the whole one and always comes to an end.
  const auto whole = load("continuation.voc");
  const Played full = play("continuation.voc", 8000);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    platform::voc::Player p;
    if (p.start({whole.begin(), whole.begin() + static_cast<long>(n)}, 8000) != 0) continue;
    std::int32_t buf[4096] = {};
    std::size_t made = 0;
    for (int i = 0; i < 100 && !p.done(); ++i)
      made += static_cast<std::size_t>(p.render(buf, 4096));
    EXPECT_TRUE(p.done()) << n;
    EXPECT_LE(made, full.samples.size()) << n;
    EXPECT_EQ(p.error(), platform::voc::kFileEnds) << n;
  }
}

TEST(VoiceFile, BlockKinds) {
  // Text, 100 samples of silence, sound, and its continuation in the same format.
  const Played cont = play("continuation.voc", 8000);
  EXPECT_EQ(cont.error, 0);
  ASSERT_EQ(cont.samples.size(), 100u + 200u + 200u);
  EXPECT_EQ(cont.samples[50], 0);
  EXPECT_NE(cont.samples[100 + 31], 0);
  EXPECT_EQ(std::vector<std::int32_t>(cont.samples.begin() + 100, cont.samples.begin() + 300),
            std::vector<std::int32_t>(cont.samples.begin() + 300, cont.samples.end()));
  // A stereo block announced by an extended block: 8000 Hz, the two channels averaged.
  const Played st = play("stereo_extended.voc", 8000);
  EXPECT_EQ(st.error, 0);
  ASSERT_EQ(st.samples.size(), 200u);
  EXPECT_EQ(st.samples[5], cont.samples[100 + 5] / 2);
  // A repeat count of 2 plays the loop three times.
  EXPECT_EQ(play("loop_twice.voc", 8000).samples.size(), 600u);
}

TEST(VoiceFile, LeavingAnEndlessLoop) {
  for (bool at_once : {true, false}) {
    SCOPED_TRACE(at_once);
    platform::voc::Player p;
    ASSERT_EQ(p.start(load("endless_loop.voc"), 8000), 0);
    std::int32_t buf[155] = {};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.render(buf, 155), 155);  // still looping
    // 3100 samples are 15 passes and half of the 16th when the break comes.
    EXPECT_TRUE(p.break_loop(at_once));
    std::size_t rest = 0;
    while (!p.done()) rest += static_cast<std::size_t>(p.render(buf, 155));
    // At once: only the sound after the loop. At the pass's end: its rest, then that sound.
    EXPECT_EQ(rest, at_once ? 200u : 100u + 200u);
    EXPECT_FALSE(p.break_loop(at_once));
    EXPECT_EQ(p.error(), 0);
  }
}
