// The line input editor: what comes back for a run of keys, and what it draws.
#include <gtest/gtest.h>

#include <sstream>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"
#include "input/ukltv.h"

namespace {

struct Outcome {
  Str text;
  Chr key;
  int quit;  // -1 when the editor returned
};

Outcome edit(HeadlessRun& run, Str text, int len, Chr mode, int col = 10, int row = 5) {
  Chr key = mode;
  const int quit = run.run([&] { INPUTSTRE(text, len, col, row, TERM, key); });
  return {text, key, quit};
}

// The drawing and key events of a trace, without time stamps.
std::vector<std::string> drawn(const std::string& trace) {
  return events(trace, {"text", "bar", "line", "key"});
}

}  // namespace

TEST(LineEditor, KeysAndResults) {
  struct Case {
    const char* what;
    Str start;
    int len;
    Chr mode;
    const char* keys;
    Str result;
    Chr key;  // 'n' = the mode came back unchanged
  } cases[] = {
      {"worked example", "  "_t, 2, 'n', "4 2 Enter", "42"_t, 'n'},
      {"Enter after one digit", "  "_t, 2, 'n', "4 Enter", "4"_t, 'n'},
      {"Enter before typing is ignored", "  "_t, 2, 'n', "Enter Esc", ""_t, 27},
      {"a previous answer does not arm Enter", "37"_t, 2, 'n', "Enter Esc", "37"_t, 27},
      {"a typed space arms Enter", "  "_t, 2, 'n', "Space Enter", ""_t, 'n'},
      {"operators are typed but do not arm Enter", "  "_t, 2, 'n', "+ c Enter Esc", "+c"_t, 27},
      {"operators end the input in mode M", "  "_t, 2, 'M', "4 *", "4"_t, '*'},
      {"C ends it in mode M too", "  "_t, 2, 'M', "C", ""_t, 'C'},
      {"Esc keeps a one-cell field's _", "_"_t, 1, 'n', "Esc", "_"_t, 27},
      {"F1", "  "_t, 2, 'n', "7 F1", "7"_t, ';'},
      {"space between digits", "   "_t, 3, 'n', "4 Space 2 Enter", "42"_t, 'n'},
      {"a Hebrew letter", "  "_t, 2, 'n', "\"\xD7\x90\" Enter", Str::of(0x80), 'n'},
      {"other extended and control keys do nothing", "  "_t, 2, 'n',
       "Tab Enter 4 Up Down Home End F2 Ins 2 Enter", "42"_t, 'n'},
      // Backspace on a cell that holds a character deletes it where the cursor stands...
      {"Backspace on a full cell", "  "_t, 2, 'n', "4 2 Bksp 7 Enter", "47"_t, 'n'},
      // ... on a blank cell it steps back first.
      {"Backspace on a blank cell", "  "_t, 2, 'n', "4 Bksp 5 6 Enter", "56"_t, 'n'},
      {"Backspace at the first cell", "  "_t, 2, 'n', "Bksp Bksp 9 Enter", "9"_t, 'n'},
      {"Del on an empty text", ""_t, 2, 'n', "Del Esc", ""_t, 27},
      {"Del keeps the width, mode e keeps the spaces", ""_t, 2, 'e', "Del a Enter", "a "_t, 'e'},
      {"mode e after Esc squeezes", "  "_t, 2, 'e', "4 Esc", "4"_t, 27},
      {"Left stops at the first cell", "  "_t, 2, 'n', "4 Left Left Left 5 Enter", "54"_t, 'n'},
      {"Right stops at the end of the text", "12"_t, 3, 'n', "Right Right x Enter", "1x2"_t, 'n'},
      {"Right stops at the last cell", "abcd"_t, 2, 'n', "Right Right Right x Enter", "axcd"_t,
       'n'},
      {"typing into a full field drops its last character", "123"_t, 3, 'n', "Right x Enter",
       "1x2"_t, 'n'},
      {"the last cell is overwritten", "  "_t, 2, 'n', "1 2 3 Enter", "13"_t, 'n'},
      {"an empty field does not advance at first", ""_t, 2, 'n', "4 2 Enter", "24"_t, 'n'},
      {"a field of no cells takes no characters", ""_t, 0, 'n', "5 + Enter Esc", ""_t, 27},
      {"a field of negative width", " "_t, -1, 'n', "5 Enter F1", ""_t, ';'},
  };
  for (const auto& c : cases) {
    HeadlessRun run(c.keys);
    const Outcome o = edit(run, c.start, c.len, c.mode);
    EXPECT_EQ(o.quit, -1) << c.what;
    EXPECT_EQ(o.text, c.result) << c.what << ": got \"" << o.text.bytes() << "\"";
    EXPECT_EQ(o.key, c.key) << c.what;
    if (c.key != 'e') {
      EXPECT_EQ(UKLTV::STRALL, o.text) << c.what;
    }
  }
}

TEST(LineEditor, EnterAloneNeverEnds) {
  // Only Enter keys and nothing typed: the editor keeps waiting until the script runs out.
  HeadlessRun run("Enter Enter Enter");
  EXPECT_EQ(edit(run, "  "_t, 2, 'n').quit, 3);
}

TEST(LineEditor, WorkedExampleDrawsCellsAndCursor) {
  // A two-cell field at cell column 33, cell row 10: cells x 528-559, y 144-159.
  HeadlessRun run("4 2 Enter", true);
  const Outcome o = edit(run, "  "_t, 2, 'n', 33, 10);
  EXPECT_EQ(o.text, "42"_t);
  EXPECT_EQ(drawn(run.trace()), (std::vector<std::string>{
                                    "text 528 144 12 8x8 2 \"  \"",
                                    "line 528 160 544 160 13 1",
                                    "key 52",
                                    "line 528 160 544 160 0 1",
                                    "bar 528 144 576 159 0",
                                    "text 528 144 13 8x8 2 \"4 \"",
                                    "line 544 160 560 160 13 1",
                                    "key 50",
                                    "line 544 160 560 160 0 1",
                                    "bar 544 144 576 159 0",
                                    "text 544 144 13 8x8 2 \"2\"",
                                    "line 544 160 560 160 13 1",
                                    "key 13",
                                    "line 544 160 560 160 0 1",
                                }));
  // The state left behind: scale 2, colour 13, solid fill in colour 3.
  EXPECT_EQ(TEXTHEIGHT("4"_t), 16);
  EXPECT_EQ(GETCOLOR(), 13);
  BAR(0, 0, 0, 0);
  EXPECT_EQ(GETPIXEL(0, 0), 3);
  // On screen: "4" in the first cell and "2" in the second, in colour 13; no cursor left.
  auto ink = [](int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += GETPIXEL(x, y) == 13;
    return n;
  };
  EXPECT_GT(ink(528, 144, 16, 16), 0);
  EXPECT_GT(ink(544, 144, 16, 16), 0);
  EXPECT_EQ(ink(520, 140, 70, 30), ink(528, 144, 32, 16));
  EXPECT_EQ(ink(528, 160, 33, 1), 0);
}

TEST(LineEditor, OneCellFieldAndDeletion) {
  // A one-cell field clears only its cell on typing, but the wide rectangle on deletion,
  // and a deletion redraws the whole field from its first cell, blank-filled.
  HeadlessRun run("7 Bksp Esc", true);
  const Outcome o = edit(run, "_"_t, 1, 'n', 5, 3);
  EXPECT_EQ(o.text, ""_t);
  EXPECT_EQ(o.key, 27);
  const auto d = drawn(run.trace());
  const std::vector<std::string> want = {
      "text 80 32 12 8x8 2 \"_\"",
      "line 80 48 96 48 13 1",
      "key 55",
      "line 80 48 96 48 0 1",
      "bar 80 32 95 47 0",
      "text 80 32 13 8x8 2 \"7\"",
      "line 80 48 96 48 13 1",
      "key 8",
      "line 80 48 96 48 0 1",
      "bar 80 32 112 47 0",
      "text 80 32 13 8x8 2 \" \"",
      "line 80 48 96 48 13 1",
      "key 27",
      "line 80 48 96 48 0 1",
  };
  EXPECT_EQ(d, want);
}

TEST(LineEditor, DeleteInTheMiddleRedrawsThePaddedField) {
  HeadlessRun run("Right Del Esc", true);
  const Outcome o = edit(run, "123"_t, 3, 'n', 2, 2);
  EXPECT_EQ(o.text, "13"_t);
  const auto d = drawn(run.trace());
  // From the cursor's cell (p = 2, x 48) to one cell past the field (x 96).
  EXPECT_NE(std::find(d.begin(), d.end(), "bar 48 16 96 31 0"), d.end());
  EXPECT_NE(std::find(d.begin(), d.end(), "text 32 16 13 8x8 2 \"13 \""), d.end());
}

TEST(LineEditor, CursorBlinksThroughTheMillisecondDelayUntilTheFirstKey) {
  HeadlessRun run("wait:120 4 Enter", true);
  // With CZ1 at 60, DELAYF(10) would wait 9 ms; the blinking waits a true 10
  edit(run, "  "_t, 2, 'n', 1, 1);
  std::vector<std::pair<long, std::string>> lines;
  for (auto& l : timed_events(run.trace(), {"line", "key"}))
    lines.emplace_back(static_cast<long>(l.ms), std::move(l.event));
  // Whole rounds of colours 9 to 13 under the first cell, 10 ms apart, a key test after each.
  std::size_t n = 0;
  while (n < lines.size() && lines[n].second.rfind("key ", 0) != 0) ++n;
  ASSERT_GE(n, 11u);
  ASSERT_LE(n + 5, lines.size());
  --n;  // the bar drawn before the key is read
  EXPECT_EQ(n % 5, 0u);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(lines[i].second, "line 16 16 32 16 " + std::to_string(9 + i % 5) + " 1") << i;
    if (i % 5) {
      EXPECT_EQ(lines[i].first - lines[i - 1].first, 10) << i;
    }
  }
  // Then the key that came during the blinking: the bar in 13, the key, the bar erased.
  EXPECT_EQ(lines[n].second, "line 16 16 32 16 13 1");
  EXPECT_EQ(lines[n + 1].second, "key 52");
  EXPECT_EQ(lines[n + 2].second, "line 16 16 32 16 0 1");
  EXPECT_GE(lines[n + 1].first, 120);
  EXPECT_LT(lines[n].first - lines[n - 1].first, 20);
  // From the second key on the cursor no longer blinks.
  EXPECT_EQ(lines[n + 3].second, "line 32 16 48 16 13 1");
  EXPECT_EQ(lines[n + 4].second, "key 13");
}

TEST(LineEditor, Sets) {
  EXPECT_EQ(HEB.count(), 27u);
  EXPECT_TRUE(HEB.test(0x80) && HEB.test(0x9A) && !HEB.test(0x9B) && !HEB.test(0x7F));
  EXPECT_EQ(ENG.count(), 0x7Au - 0x41u + 1);
  EXPECT_TRUE(ENG.test('A') && ENG.test('z') && ENG.test('[') && !ENG.test('@'));
  EXPECT_EQ(NUM.count(), 9u);
  EXPECT_TRUE(NUM.test('1') && NUM.test('9') && !NUM.test('0'));
  EXPECT_TRUE(TERM.none());
}
