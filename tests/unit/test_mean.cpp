// The arithmetic-mean chapter: the exercises it draws and how it judges an answer.
#include <gtest/gtest.h>

#include <functional>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"
#include "lessons/lessons.h"
#include "lessons/mean.h"
#include "platform/runtime/dos.h"

namespace {

// The first seed from which the chapter's first exercise fulfils the condition.
std::int32_t seed_where(const std::function<bool()>& wanted) {
  for (std::int32_t seed = 1; seed < 1000000; ++seed) {
    RANDSEED = seed;
    lessons::mean::draw_numbers();
    if (wanted()) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 1;
}

// Runs the chapter from the given seed: through the explanation and the worked example to
// the first exercise, leaving the calculator at once, typing the answer keys and leaving
// at the prompt.
std::string run_first_exercise(std::int32_t seed, const std::string& answer) {
  HeadlessRun run("Enter Enter wait:10 Esc " + answer + " wait:10 Esc");
  RANDSEED = seed;
  EXPECT_EQ(run.run(lessons::chapter_mean), -1) << answer;
  EXPECT_EQ(CH, '1');
  EXPECT_EQ(CHR, '1');
  return run.trace();
}

bool has(const std::string& trace, const std::string& text) {
  return trace.find(text) != std::string::npos;
}

const std::string kPraise = "text 11 401 1 8x8 2 \"\\x84\\x94\\x89\"";
const std::string kError = "text 1 396 1 8x8 2 \"\\x9a\\x85\\x92\\x88\"";

}  // namespace

TEST(MeanChapter, ExercisesOverManySeeds) {
  int lowest_last[6] = {0, 0, 0, 100, 100, 100};
  bool odd_third = false;
  for (std::int32_t seed = 1; seed <= 20000; ++seed) {
    RANDSEED = seed;
    lessons::mean::draw_numbers();
    const std::int16_t nums[5] = {J1, J2, J3, J4, J5};
    const int n = lessons::mean::state().J6;
    ASSERT_TRUE(n >= 3 && n <= 5) << seed;
    ASSERT_TRUE(lessons::mean::state().IJ5 >= 1 && lessons::mean::state().IJ5 <= 98) << seed;
    int sum = 0;
    for (int k = 0; k < n; ++k) sum += nums[k];
    ASSERT_EQ(sum, lessons::mean::state().IJ5 * n) << seed;
    // All but the last are even numbers from 2 to 98; the last gave up the remainder.
    for (int k = 0; k < n - 1; ++k) ASSERT_TRUE(nums[k] % 2 == 0 && nums[k] >= 2 && nums[k] <= 98);
    const int last = nums[n - 1];
    ASSERT_GE(last, n == 5 ? -3 : 0) << seed;
    ASSERT_LE(last, 98) << seed;
    if (n == 4) {
      ASSERT_EQ(last % 2, 0) << seed;
    }
    lowest_last[n] = std::min(lowest_last[n], last);
    if (n == 3 && last % 2 != 0) odd_third = true;
  }
  EXPECT_EQ(lowest_last[3], 0);
  EXPECT_EQ(lowest_last[4], 0);
  EXPECT_EQ(lowest_last[5], -3);
  EXPECT_TRUE(odd_third);
}

TEST(MeanChapter, AnswerIsComparedAsText) {
  const std::int32_t seed = seed_where([] { return lessons::mean::state().IJ5 == 7; });
  struct Case {
    const char* keys;
    bool right;
  } cases[] = {
      {"7 Enter", true},    {"0 7 Enter", false},  // a leading zero is not the mean's text
      {"7 7 Enter", false}, {"Esc", false},        // an empty answer
      {"7 Esc", true},                             // Esc ends the field with what was typed
  };
  for (const auto& c : cases) {
    const std::string trace = run_first_exercise(seed, c.keys);
    EXPECT_EQ(has(trace, kPraise), c.right) << c.keys;
    EXPECT_EQ(has(trace, kError), !c.right) << c.keys;
    // Only a wrong answer brings the calculation, ending with the correct answer.
    EXPECT_EQ(has(trace, "text 48 304 15 8x8 2 \"7\""), !c.right) << c.keys;
  }
}

TEST(MeanChapter, CalculationOfAWrongAnswer) {
  // Five numbers whose last one became negative: shown with its sign, and summed as such.
  const std::int32_t seed = seed_where([] { return lessons::mean::state().J6 == 5 && J5 < 0; });
  const std::int16_t nums[5] = {J1, J2, J3, J4, J5};
  const std::string trace = run_first_exercise(seed, "Esc");
  EXPECT_TRUE(has(trace, "text 416 144 10 8x8 2 \"" + std::to_string(nums[4]) + "\""));
  const std::string sum_line = std::to_string(nums[0]) + " + " + std::to_string(nums[1]) + " + " +
                               std::to_string(nums[2]) + " + " + std::to_string(nums[3]) + " + " +
                               std::to_string(nums[4]) + " = " +
                               std::to_string(lessons::mean::state().IJ5 * 5);
  EXPECT_TRUE(has(trace, "text 48 240 15 8x8 2 \"" + sum_line + "\"")) << sum_line;
  EXPECT_TRUE(has(trace, "text 48 272 15 8x8 2 \"" +
                             std::to_string(lessons::mean::state().IJ5 * 5) +
                             " \\xf6 5 = " + std::to_string(lessons::mean::state().IJ5) + "\""));
  // The strike-out over the answer box, after the error tones.
  HeadlessRun draw_run("Enter Enter wait:10 Esc Esc wait:10 Esc", true);
  RANDSEED = seed;
  draw_run.run(lessons::chapter_mean);
  const std::string drawn = draw_run.trace();
  const auto stroke = drawn.find("line 520 170 579 136 15");
  ASSERT_NE(stroke, std::string::npos);
  EXPECT_TRUE(has(drawn.substr(stroke), "line 521 170 580 136 15"));
  EXPECT_LT(drawn.find("sound 200\n"), stroke);
}
