// The multiplication chapter: the number reader and the column multiplication worked
// through, guided and practised for a few telling exercises.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"
#include "lessons/multiply.h"

namespace {

// The texts drawn at row y in colour c and the given scale as
// "x \"text\"", in order, a drawing repeated at once counted once; on the result row
// (y = 180) only what lies left of the final arrow at x = 250.
std::vector<std::string> texts_at(const std::string& trace, int y, int c, int scale = 2) {
  std::vector<std::string> out;
  for (const auto& e : events(trace, "text")) {
    std::istringstream in(e);
    std::string word, font;
    int ex, ey, ec, es;
    in >> word >> ex >> ey >> ec >> font >> es;
    if (ey != y || ec != c || es != scale) continue;
    if (y == 180 && ex >= 250) continue;
    std::string text;
    std::getline(in, text);
    const std::string item = std::to_string(ex) + text;
    if (out.empty() || out.back() != item) out.push_back(item);
  }
  return out;
}

bool region_is(int x1, int y1, int x2, int y2, int colour) {
  const std::uint8_t* fb = platform::framebuffer();
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (fb[y * platform::kWidth + x] != colour) return false;
  return true;
}

struct ColumnCase {
  int j1, j2;
  std::vector<std::string> result;   // the result row of CFL1B3(100, 110, 16), colour 15
  std::vector<std::string> carries;  // the carry row
  std::vector<std::string> sums;     // the auxiliary sums of the worked example
  std::vector<int> products;         // the auxiliary products, step by step
  std::vector<int> typed_sums;       // the sums typed in guided practice (-1: no sum)
  std::vector<std::string> cells;    // the result row of CFL1B3T(96, 106, 16)
  std::vector<std::string> cell_carries;
};

const ColumnCase kCases[] = {
    {347,
     8,
     {"132 \"6\"", "116 \"7\"", "84 \"27\""},
     {"116 \"5\"", "100 \"3\""},
     {"260 \"32 + 5 = 37\"", "260 \"24 + 3 = 27\""},
     {56, 32, 24},
     {-1, 37, 27},
     {"128 \"6\"", "112 \"7\"", "96 \"7\"", "80 \"2\""},
     {"112 \"5\"", "96 \"3\"", "80 \"2\""}},
    // A zero tens digit: 8 x 0 = 0 and 0 + 5 = 5, no carry into step 3.
    {407,
     8,
     {"132 \"6\"", "116 \"5\"", "84 \"32\""},
     {"116 \"5\""},
     {"260 \"0 + 5 = 5\""},
     {56, 0, 32},
     {-1, 5, -1},
     {"128 \"6\"", "112 \"5\"", "96 \"2\"", "80 \"3\""},
     {"112 \"5\"", "80 \"3\""}},
    // The smallest: no carry and no sum at all; the 6 stands under the hundreds digit.
    {100,
     6,
     {"132 \"0\"", "116 \"0\"", "100 \"6\""},
     {},
     {},
     {0, 0, 6},
     {-1, -1, -1},
     {"128 \"0\"", "112 \"0\"", "96 \"6\""},
     {}},
    // The largest: 89 with its 8 one place left of the column.
    {998,
     9,
     {"132 \"2\"", "116 \"8\"", "84 \"89\""},
     {"116 \"7\"", "100 \"8\""},
     {"260 \"81 + 7 = 88\"", "260 \"81 + 8 = 89\""},
     {72, 81, 81},
     {-1, 88, 89},
     {"128 \"2\"", "112 \"8\"", "96 \"9\"", "80 \"8\""},
     {"112 \"7\"", "96 \"8\"", "80 \"8\""}},
};

}  // namespace

TEST(Readnm, AsksAgainUntilTheTextIsANumber) {
  // Letters give the field again; a sign is accepted.
  HeadlessRun run("\"ab\" Enter \"+7\" Enter");
  RX = 256;
  RY = 116;
  READNM();
  EXPECT_EQ(J33, 7);
  EXPECT_EQ(events(run.trace(), "key").size(), 6u);
}

TEST(ColumnExample, WorksEachStepAndTypesNothing) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.j1) + " x " + std::to_string(c.j2));
    // Esc at every step pause goes on with the next step; Esc at the closing prompt ends.
    HeadlessRun run("Esc Esc Esc Esc", true);
    J1 = static_cast<std::int16_t>(c.j1);
    J2 = static_cast<std::int16_t>(c.j2);
    SWTR = 1;
    CFL1B3(100, 110, 16);
    const std::string t = run.trace();
    EXPECT_EQ(CHR, 27);
    EXPECT_EQ(texts_at(t, 180, 15), c.result);
    EXPECT_EQ(texts_at(t, 94, 15, 1), c.carries);
    EXPECT_EQ(texts_at(t, 206, 15), c.sums);
    // The auxiliary products, drawn in full: nothing is typed.
    std::vector<std::string> products;
    for (int p : c.products) products.push_back("356 \" = " + std::to_string(p) + "\"");
    std::vector<std::string> drawn;
    for (const auto& e : texts_at(t, 174, 15))
      if (e.rfind("356 ", 0) == 0) drawn.push_back(e);
    EXPECT_EQ(drawn, products);
    // The rows of the kept number come with every sum, those of the remembered tens digit
    // with every carry.
    int kept = 0, remembered = 0;
    for (const auto& e : events(t, "text")) {
      if (e.rfind("text 16 256 15 8x8 2 \"         ", 0) == 0) ++kept;
      if (e.rfind("text 16 384 15 8x8 2 \"       ", 0) == 0) ++remembered;
    }
    EXPECT_EQ(kept, static_cast<int>(c.sums.size()));
    EXPECT_EQ(remembered, static_cast<int>(c.carries.size()));
    // Nothing but the three step beeps sounds, and no mark is drawn: the only line is the
    // one under the multiplier.
    EXPECT_EQ(events(t, "sound"), std::vector<std::string>(3, "sound 1000"));
    EXPECT_EQ(events(t, "line"), (std::vector<std::string>{"line 84 162 148 162 14 1"}));
    // The closing empties the carry row and leaves the column with its product.
    EXPECT_TRUE(region_is(100, 94, 180, 109, 1));
  }
}

TEST(ColumnGuided, WrongProductIsCrossedWrongSumOnlyAskedAgain) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.j1) + " x " + std::to_string(c.j2));
    // A wrong product in step 1 and a wrong sum wherever the first sum is asked.
    std::string keys = "\"99\" Enter";
    bool wrong_sum = false;
    for (std::size_t k = 0; k < c.products.size(); ++k) {
      keys += " \"" + std::to_string(c.products[k]) + "\" Enter";
      if (c.typed_sums[k] >= 0) {
        if (!wrong_sum) keys += " \"1\" Enter";
        wrong_sum = true;
        keys += " \"" + std::to_string(c.typed_sums[k]) + "\" Enter";
      }
      keys += " Enter";  // the step pause
    }
    HeadlessRun run(keys + " Esc", true);
    J1 = static_cast<std::int16_t>(c.j1);
    J2 = static_cast<std::int16_t>(c.j2);
    SWTR = 2;
    CFL1B3(100, 110, 16);
    const std::string t = run.trace();
    EXPECT_EQ(CHR, 27);
    EXPECT_EQ(texts_at(t, 180, 15), c.result);
    const auto sounds = events(t, "sound");
    const int sums = static_cast<int>(c.sums.size());
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sound 100"), 1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sound 1000"), 3 + sums + 3);
    // The cross stands beside the product only; a tick follows every right answer.
    const auto lines = events(t, "line");
    const auto has = [&](const std::string& l) {
      return static_cast<int>(std::count(lines.begin(), lines.end(), l));
    };
    EXPECT_EQ(has("line 480 174 510 190 15 1"), 1);
    EXPECT_EQ(has("line 480 206 510 222 15 1"), 0);
    EXPECT_EQ(has("line 480 174 496 190 15 1"), 3);
    EXPECT_EQ(has("line 480 206 496 222 15 1"), sums);
  }
}

TEST(ColumnPractice, OneCellPerDigitAndTheCarriesAbove) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.j1) + " x " + std::to_string(c.j2));
    const int n = static_cast<int>(c.cells.size());
    std::string keys;
    for (int k = 0; k < n; ++k) {
      const std::string d = c.cells[k].substr(c.cells[k].size() - 2, 1);
      if (k == 0) keys += d == "9" ? "1 Enter " : "9 Enter ";  // wrong first
      keys += d + " Enter ";
    }
    if (n == 4) keys += "Enter ";  // the step pause of a four-digit product
    HeadlessRun run(keys + "Esc", true);
    J1 = static_cast<std::int16_t>(c.j1);
    J2 = static_cast<std::int16_t>(c.j2);
    SWTR = 2;
    SWT = 2;
    CFL1B3T(96, 106, 16);
    const std::string t = run.trace();
    EXPECT_EQ(CHR, 27);
    EXPECT_EQ(texts_at(t, 176, 15), c.cells);
    // The first cell opens with "_", and again with the wrong digit in it.
    const auto opened = texts_at(t, 176, 12);
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened[0], "128 \"_\"");
    EXPECT_EQ(opened[1], c.cells[0].substr(0, 4) + (c.cells[0][5] == '9' ? "\"1\"" : "\"9\""));
    EXPECT_EQ(texts_at(t, 90, 15, 1), c.cell_carries);
    const auto sounds = events(t, "sound");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sound 100"), 1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sound 1000"), n + (n == 4 ? 1 : 0));
    // Only a four-digit product has the step pause; praise comes once.
    EXPECT_EQ(texts_at(t, 460, 11, 1).size(), n == 4 ? 1u : 0u);
    EXPECT_EQ(texts_at(t, 401, 1).size(), 1u);
    EXPECT_TRUE(region_is(71, 90, 176, 99, 1));
  }
}
