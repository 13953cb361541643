// The start-up arithmetic and the helpers every chapter shares.
#include <gtest/gtest.h>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"

// The cases from 16 up come back unchanged and the smaller ones lose 4: 12 gives 8, 15 gives 11. A
// 4 would give 0 and is raised to 1; below that the 16-bit subtraction wraps, so 2 gives 65534.
TEST(Calibration, PassValues) {
  struct Case {
    std::uint16_t measured, expected;
  } cases[] = {
      {60, 60},   {12, 8},  {4, 1},     {5, 1},
      {15, 11},   {16, 16}, {500, 500}, {2, 65534},  // repeated: above 500
      {0, 65532},                                    // repeated
      {501, 501},                                    // repeated
  };
  for (auto c : cases) EXPECT_EQ(common::calibration_value(c.measured), c.expected) << c.measured;
}

TEST(Calibration, TrueDelayMeasuresSixtyInOneSecond) {
  HeadlessRun run;
  common::calibrate();
  EXPECT_EQ(common::state().CZ1, 60);
  EXPECT_EQ(run.now_ms(), 1000u);
}

TEST(Calibration, PassAcrossAMinuteIsRepeated) {
  HeadlessRun run;
  // Set after the fixture is built, because its constructor puts all options back to their
  // defaults.
  platform::options().second = 59;  // the first pass runs from second 59 into the next minute
  common::calibrate();
  EXPECT_EQ(common::state().CZ1, 60);
  EXPECT_EQ(run.now_ms(), 2000u);
}

// The lengths agree with a * 59 / CZ1, fraction dropped: 200 * 59 / 60 gives 196. From 500 on the
// result is also cut to whole hundreds, so 700 gives 688 and then 600.
TEST(Delayf, LengthsForATrueDelay) {
  struct Case {
    std::int16_t a;
    std::uint16_t ms;
  } cases[] = {{20, 19},   {200, 196}, {300, 295},  {499, 490},
               {500, 400}, {700, 600}, {1000, 900}, {10, 9}};
  for (auto c : cases) EXPECT_EQ(common::delayf_ms(c.a, 60), c.ms) << c.a;
  // A slower delay service gets shorter waits, whole hundreds above 499.
  EXPECT_EQ(common::delayf_ms(499, 30), 981);
  EXPECT_EQ(common::delayf_ms(700, 30), 1300);
}

TEST(Cst, DecimalTexts) {
  EXPECT_EQ(CST(0), "0"_t);
  EXPECT_EQ(CST(-7), "-7"_t);
  EXPECT_EQ(CST(2147483647), "2147483647"_t);
  // Written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(CST(-2147483647 - 1), "-2147483648"_t);
  EXPECT_EQ(CST(2026), "2026"_t);
}

// On failure the value is 0 and code is the 1-based place where reading stopped: 2 for the "a" of
// "4a". It is one past the end when the text is too short or the number too large, hence 11 for
// the ten digits of 2147483648.
TEST(Val, RunTimeConversion) {
  struct Case {
    Str text;
    std::int32_t value;
    int code;
  } cases[] = {
      {"42"_t, 42, 0}, {"  7"_t, 7, 0}, {"+7"_t, 7, 0},          {"-3"_t, -3, 0},
      {"05"_t, 5, 0},  {""_t, 0, 1},    {"4a"_t, 0, 2},          {"-"_t, 0, 2},
      {"7 "_t, 0, 2},  {"_"_t, 0, 1},   {"2147483648"_t, 0, 11},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that a success has to write its 0.
    int code = -1;
    EXPECT_EQ(common::parse_integer(c.text, code), c.value) << c.text.bytes();
    EXPECT_EQ(code, c.code) << c.text.bytes();
  }
}

TEST(Outtextxy1, TildeLettersAreComposed) {
  HeadlessRun run;
  SETCOLOR(15);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  OUTTEXTXY1(100, 50, "(continuação)"_t);
  const auto texts = events(run.trace(), "text");
  ASSERT_EQ(texts.size(), 2u);
  // The tilde goes 3 pixels higher, after ten blanks that put it over the eleventh letter.
  EXPECT_EQ(texts[0], "text 100 47 15 8x8 2 \"          ~  \"");
  EXPECT_EQ(texts[1], "text 100 50 15 8x8 2 \"(continua\\x87ao)\"");
}

TEST(Outtextxy1, HebrewTextIsDrawnUnchanged) {
  HeadlessRun run;
  SETCOLOR(14);
  OUTTEXTXY1(80, 220, "1 -ןכ   2 -אל"_t);
  const auto texts = events(run.trace(), "text");
  // Without a tilde letter the upper text is still drawn, all blanks.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "text 80 217 14 8x8 1 \"             \"");
  EXPECT_EQ(texts[1], "text 80 220 14 8x8 1 \"1 -\\x8f\\x8b   2 -\\x80\\x8c\"");
}

TEST(Outtext1, KeepsTheCurrentPosition) {
  HeadlessRun run;
  MOVETO(30, 40);
  OUTTEXT1("abc"_t);
  EXPECT_EQ(GETX(), 30);
  OUTTEXT("abc"_t);
  EXPECT_EQ(GETX(), 30 + 3 * 8);
}

TEST(Prompts, EntrescWithTypeAhead) {
  // Two keys typed before the prompt waits: the first answers it, the second ends in CH.
  HeadlessRun run("ahead(x y)");
  CH = 0;
  ENTRESC();
  EXPECT_EQ(CHR, 'x');
  EXPECT_EQ(CH, 'y');
  const auto texts = events(run.trace(), "text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].substr(0, 22), "text 3 464 15 8x8 1 \"E");
}

TEST(Prompts, EntrescWithAnArrowLeavesItsSecondCode) {
  HeadlessRun run("Up");
  CH = 0;
  ENTRESC1();
  // An arrow key arrives as two codes, 0 and then 72 ('H').
  EXPECT_EQ(CHR, 0);
  EXPECT_EQ(CH, 'H');
  EXPECT_EQ(events(run.trace(), "key"), (std::vector<std::string>{"key 0", "key 72"}));
}

TEST(Prompts, RdcrTakesOnlyWaitingKeys) {
  HeadlessRun run("a wait:500 b");
  CH = 'q';
  RDCR();  // 'a' is there when asked for; 'b' comes only later
  EXPECT_EQ(CH, 'a');
  // Nothing is waiting now, so the call returns at once and CH keeps its value.
  RDCR();
  EXPECT_EQ(CH, 'a');
}

TEST(Tones, BeepAndBop) {
  HeadlessRun run;
  BEEP();
  BOP();
  const std::string t = run.trace();
  // Each tone lasts 196 ms, the length delayf_ms gives for 200 at the fixture's CZ1 of 60.
  EXPECT_NE(t.find("0 sound 1000\n196 nosound\n196 sound 100\n392 nosound"), std::string::npos)
      << t;
}
