// Spoken feedback: the word after praise and error, the keys while it plays, and the
// diagnostic lines for missing and damaged voice files.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"
#include "platform/soundkit/sbkit.h"
#include "sound/sound.h"

namespace {

// A headless run in which the pupil said yes to spoken feedback.
struct VoiceRun : HeadlessRun {
  explicit VoiceRun(const std::string& keys = "", bool card = true) : HeadlessRun(keys) {
    platform::options().no_card = !card;
    sound::kit_init();
    SWRM = '2';
    VOICE_PRESENT = true;
    INIT_VOC();
  }
  ~VoiceRun() {
    sound::voice_shutdown();
    SWRM = 0;
    VOICE_PRESENT = false;
  }
  void use_fixtures() {
    platform::options().data_dir = std::string(TUTOR_TEST_DIR) + "/fixtures/voc";
  }
};

// The trace lines of the given words, in order, without time stamps.

}  // namespace

TEST(SpokenFeedback, WordsAfterTheAnimations) {
  VoiceRun run;
  ASSERT_TRUE(sound::voice_state().SW_VOC);
  EXPECT_EQ(run.run([] {
    BAD();
    GOOD();
  }),
            -1);
  const std::string t = run.trace();
  const auto v = events(t, {"open", "voice"});
  EXPECT_EQ(
      v, (std::vector<std::string>{"open \"taut.voc\" ok", "voice start \"taut.voc\"", "voice end",
                                   "open \"tov.voc\" ok", "voice start \"tov.voc\"", "voice end"}));
  // Each word follows the last tone of its animation; "taut" lasts about half a second.
  const auto all = events(t, {"sound", "nosound", "voice"});
  for (auto [word, tone] : {std::pair{"taut", "sound 428"}, std::pair{"tov", "sound 256"}}) {
    const auto at =
        std::find(all.begin(), all.end(), "voice start \"" + std::string(word) + ".voc\"");
    ASSERT_GE(at - all.begin(), 2);
    EXPECT_EQ(at[-1], "nosound");
    EXPECT_EQ(at[-2], tone);
  }
  const long start = time_of(t, "voice start \"taut.voc\"");
  const long end = time_of(t, "voice end");
  ASSERT_GE(start, 0);
  EXPECT_NEAR(static_cast<double>(end - start), 520, 40);
}

TEST(SpokenFeedback, RefusedOrWithoutCardOpensNothing) {
  {
    VoiceRun run;
    SWRM = '3';
    VOICE_PRESENT = false;
    GOOD();
    BAD();
    EXPECT_TRUE(events(run.trace(), {"open", "voice"}).empty());
  }
  {
    VoiceRun run("", false);  // yes, but no card: the driver is not started
    EXPECT_FALSE(sound::voice_state().SW_VOC);
    GOOD();
    EXPECT_TRUE(events(run.trace(), {"open", "voice"}).empty());
  }
}

TEST(SpokenFeedback, KeysWhilePlaying) {
  {
    VoiceRun run("Esc");
    VC("tov.voc"_t);
    EXPECT_EQ(events(run.trace(), {"voice", "stdout"}),
              (std::vector<std::string>{"voice start \"tov.voc\"", "voice stop",
                                        "stdout \"     Voice Stopped ....\""}));
    EXPECT_EQ(run.now_ms(), 0u);  // at once
  }
  {
    VoiceRun run("Space wait:1000 x");
    VC("tov.voc"_t);
    const std::string t = run.trace();
    EXPECT_EQ(
        events(t, {"voice", "stdout"}),
        (std::vector<std::string>{
            "voice start \"tov.voc\"", "voice pause", "stdout \"     Pause ....\"",
            "stdout \"     Press any key to continue ....\"", "voice continue", "voice end"}));
    EXPECT_GT(time_of(t, "voice end"), 1400);  // the pause added a second to the word
  }
  for (const char* key : {"Enter", "Tab", "a"}) {
    SCOPED_TRACE(key);
    VoiceRun run(std::string("wait:100 ") + key);
    run.use_fixtures();
    // 25 ms a pass, for ever until a break-out.
    const int code = run.run([] { VC("endless_loop.voc"_t); });
    const std::string t = run.trace();
    const auto out = events(t, {"stdout"});
    if (std::string(key) == "a") {
      EXPECT_TRUE(out.empty());  // ignored: the loop goes on until the script runs out
      EXPECT_EQ(code, 3);
      continue;
    }
    EXPECT_EQ(code, -1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], std::string(key) == "Enter"
                          ? "stdout \"     Break-out takes place immediately ....\""
                          : "stdout \"     Break-out takes place after the current loop "
                            "finishes ....\"");
    EXPECT_GT(time_of(t, "voice end"), 0);
  }
}

TEST(SpokenFeedback, MissingAndDamagedFiles) {
  struct Case {
    const char* file;
    std::vector<std::string> out;
  } cases[] = {
      {"nothing.voc", {"stdout \"Open nothing.voc error ...\""}},
      {"bad_checksum.voc", {"stdout \"Driver error = 2\""}},
      {"unknown_block.voc", {"stdout \"Driver error = 6\""}},
      {"no_terminator.voc", {"stdout \"Driver error = 4\"", "stdout \"DOS error = 38\""}},
      {"sox8_8000.voc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    VoiceRun run;
    run.use_fixtures();
    VC(Str::ascii(c.file));
    EXPECT_EQ(events(run.trace(), {"stdout"}), c.out);
    EXPECT_EQ(_CT_VOICE_STATUS, 0);
  }
}
