// The on-screen calculator: its step rules as the pupil sees them in the display, its
// drawing, and the arithmetic underneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "calculator/calculator.h"
#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"
#include "platform/runtime/input_reads.h"

namespace {

constexpr int kX = 440, kY = 200;  // where the arithmetic-mean practice puts it

// Runs the calculator of the practice on a key script that ends with Esc.
std::string run_calculator(const std::string& keys, bool draw = false) {
  HeadlessRun run(keys, draw);
  EXPECT_EQ(run.run([] { MHSV("*+/-=c"_t, kX, kY, 1); }), -1) << keys;
  return run.trace();
}

// The texts drawn at (x, y) in the colour, in order, without their quotes.
std::vector<std::string> texts_at(const std::string& trace, int x, int y, int colour) {
  const std::string prefix = "text " + std::to_string(x) + " " + std::to_string(y) + " " +
                             std::to_string(colour) + " 8x8 2 \"";
  std::vector<std::string> out;
  for (const auto& e : events(trace, "text"))
    if (e.rfind(prefix, 0) == 0)
      out.push_back(e.substr(prefix.size(), e.size() - prefix.size() - 1));
  return out;
}

// The values the display showed (black text in its first cell).
std::vector<std::string> shown(const std::string& trace) {
  return texts_at(trace, kX + 16, kY + 6, 0);
}

std::string last_shown(const std::string& trace) {
  const auto v = shown(trace);
  return v.empty() ? "(nothing)" : v.back();
}

// The events from the first line that contains `from` on, without their time stamps; only
// those of one event word when it is given.
std::vector<std::string> events_after(const std::string& trace, const std::string& from,
                                      const std::string& word = "") {
  std::vector<std::string> out;
  bool after = false;
  for (auto& e : events(trace)) {
    after = after || e.find(from) != std::string::npos;
    if (after && (word.empty() || is_event(e, word))) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

TEST(Calculator, StepRules) {
  struct Case {
    const char* keys;
    const char* shows;
  } cases[] = {
      {"1 2 + 3 =", "15"},
      {"0 - 7 =", "-7"},
      {"0 - 7 = / 2 =", "-3"},  // truncated toward zero
      {"5 / 0 =", "5"},         // division by zero leaves the value
      {"5 + =", "5"},           // an empty entry is 0
      {"5 * =", "0"},
      {"=", "0"},
      {"= 5 + 3 =", "3"},  // only the first step loads the accumulator
      {"9 + c", "0"},
      {"9 + C", "0"},
      {"9 + c 4 + 1 =", "5"},         // after a clear a new calculation starts
      {"2 + 3 * 4 =", "20"},          // no precedence
      {"7 + 1 Enter a 2 x =", "19"},  // keys that are neither digits nor operators
      {"1 2 3 4 5 6 7 8 9 =", "12345678"},
      {"6 5 5 3 6 * 6 5 5 3 6 =", "0"},                        // the product wraps round
      {"6 5 5 3 6 * 3 2 7 6 8 =", "888888888"},                // -2147483648
      {"6 5 5 3 6 * 3 2 7 6 8 = - 1 = / 1 0 =", "214748364"},  // through 2147483647
      {"9 9 9 9 9 9 9 9 * 1 0 =", "999999990"},                // nine characters still fit
      {"9 9 9 9 9 9 9 9 * 1 0 0 =", "888888888"},              // 1410065308 after wrapping
      {"0 - 9 9 9 9 9 9 9 9 =", "-99999999"},
      {"0 - 9 9 9 9 9 9 9 9 * 1 0 =", "888888888"},  // ten characters with the sign
  };
  for (const auto& c : cases) {
    const std::string trace = run_calculator(std::string(c.keys) + " Esc");
    EXPECT_EQ(last_shown(trace), c.shows) << c.keys;
  }
}

TEST(Calculator, EachStepShowsTheValueAgainAtItsStart) {
  const std::string trace = run_calculator("1 2 + 3 = Esc");
  EXPECT_EQ(shown(trace), (std::vector<std::string>{"12", "12", "15", "15"}));
  // The operator of each step in the operator box.
  EXPECT_EQ(texts_at(trace, kX + 176, kY + 7, 1), (std::vector<std::string>{"+", "="}));
  // The typed digits in red, cell after cell.
  EXPECT_EQ(texts_at(trace, kX + 16, kY + 6, 12), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(texts_at(trace, kX + 32, kY + 6, 12), (std::vector<std::string>{"2"}));
}

TEST(Calculator, NinthDigitIsIgnoredWithoutAFlash) {
  const std::string trace = run_calculator("1 2 3 4 5 6 7 8 9 Esc");
  EXPECT_EQ(texts_at(trace, kX + 16 * 8, kY + 6, 12), (std::vector<std::string>{"8"}));
  EXPECT_TRUE(texts_at(trace, kX + 16 * 9, kY + 6, 12).empty());
  const auto tones = events(trace, "sound");
  EXPECT_EQ(std::count(tones.begin(), tones.end(), "sound 1000"), 8);
}

TEST(Calculator, EscEndsTheRunAtOnce) {
  // As the first key: nothing flashes, nothing is shown, the area is erased.
  std::string trace = run_calculator("Esc", true);
  EXPECT_TRUE(shown(trace).empty());
  auto tones = events(trace, "sound");
  EXPECT_EQ(std::count(tones.begin(), tones.end(), "sound 1000"), 0);
  const auto bars = events(trace, "bar");
  ASSERT_GE(bars.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(bars.end() - 3, bars.end()),
            (std::vector<std::string>{"bar 407 160 740 401 9", "bar 0 261 639 439 9",
                                      "bar 0 439 639 479 0"}));
  EXPECT_EQ(CHK, 27);
  EXPECT_EQ(CH, 27);

  // In the middle of an entry: the digits typed so far are neither computed nor shown.
  trace = run_calculator("5 + 1 2 Esc");
  EXPECT_EQ(shown(trace), (std::vector<std::string>{"5", "5"}));
  EXPECT_EQ(texts_at(trace, kX + 176, kY + 7, 1), (std::vector<std::string>{"+"}));
}

TEST(Calculator, KeysFlashWhiteAndClick) {
  struct Case {
    const char* key;
    const char* flash;
    int row;
  } cases[] = {
      {"7", "7", 48},           {"5", "  5  ", 80},       {"3", "    3", 112},
      {"0", "0", 144},          {"/", "       /", 48},    {"-", "       -", 112},
      {"+", "       +  ", 144}, {"=", "    =     ", 144}, {"C", "         c", 144},
  };
  for (const auto& c : cases) {
    const std::string trace = run_calculator(std::string(c.key) + " Esc");
    const auto texts = events_after(trace, "key ", "text");
    ASSERT_GE(texts.size(), 6u) << c.key;
    const std::string flash = "text " + std::to_string(kX + 10) + " " + std::to_string(kY + c.row) +
                              " 15 8x8 2 \"" + c.flash + "\"";
    for (int k = 0; k < 5; ++k) EXPECT_EQ(texts[k], flash) << c.key;
    // Then the whole label group comes back in its colour.
    const bool digit = c.key[0] >= '0' && c.key[0] <= '9';
    EXPECT_EQ(texts[5].rfind(digit ? "text 450 248 12 " : "text 450 248 1 ", 0), 0u)
        << c.key << ": " << texts[5];
    const auto tones = events_after(trace, "key ", "sound");
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones[0], "sound 1000");
  }
}

TEST(Calculator, DisplayBlinksOnlyUntilAKeyIsWaiting) {
  auto rect_colours = [](const std::string& trace) {
    std::vector<int> out;
    for (const auto& e : events(trace, "rect")) {
      int x1, y1, x2, y2, c, t;
      if (std::sscanf(e.c_str(), "rect %d %d %d %d %d %d", &x1, &y1, &x2, &y2, &c, &t) == 6 &&
          x1 == kX + 4 && y1 == kY + 4 && x2 == kX + 168 && y2 == kY + 24)
        out.push_back(c);
    }
    return out;
  };
  // The body takes about 1.8 s to draw; the key comes 2 s after the start.
  const auto waited = rect_colours(run_calculator("wait:2000 Esc", true));
  const auto blinks = std::find(waited.begin(), waited.end(), 1) - waited.begin();
  ASSERT_GE(blinks, 5);
  EXPECT_EQ(blinks % 5, 0);  // whole cycles of the five colours
  for (int k = 0; k < blinks; ++k) EXPECT_EQ(waited[k], 11 + k % 5);
  // A key typed ahead skips the blinking: the display is cleared at once.
  const auto ahead = rect_colours(run_calculator("Esc", true));
  ASSERT_FALSE(ahead.empty());
  EXPECT_EQ(ahead[0], 1);
}

TEST(Calculator, DisplayRepaints) {
  const std::string trace = run_calculator("5 + Esc", true);
  // End of the step: the interior and its lower edge, the black outline, the value.
  std::vector<std::string> draws;
  for (const auto& e : events_after(trace, "key 43"))
    if (e.rfind("bar", 0) == 0 || e.rfind("rect", 0) == 0 || e.rfind("text 456 206", 0) == 0 ||
        e.rfind("text 616", 0) == 0)
      draws.push_back(e);
  const std::vector<std::string> expected = {
      "bar 610 203 634 223 14",     "text 616 207 1 8x8 2 \"+\"",  // operator box
      "bar 444 205 607 224 15",     "rect 444 204 608 224 0 1",    // end of step
      "text 456 206 0 8x8 2 \"5\"", "bar 445 205 607 223 15",      // start of next
      "rect 444 204 608 224 0 1",   "text 456 206 0 8x8 2 \"5\"",  //
      "bar 445 205 607 223 15",     "rect 444 204 608 224 1 1",    // empty display
  };
  ASSERT_GE(draws.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(draws.begin(), draws.begin() + expected.size()), expected);
}

TEST(Calculator, Drawing) {
  const std::string trace = run_calculator("Esc", true);
  const auto lines = events(trace, "line");
  // The body sweep: a red scan line and the grey body behind it, the tone rising.
  ASSERT_GE(lines.size(), 402u);
  EXPECT_EQ(lines[0], "line 440 200 640 200 12 1");
  EXPECT_EQ(lines[1], "line 440 200 640 200 7 1");
  EXPECT_EQ(lines[400], "line 440 400 640 400 12 1");
  EXPECT_EQ(lines[401], "line 440 400 640 400 7 1");
  const auto tones = events(trace, "sound");
  ASSERT_GE(tones.size(), 201u);
  EXPECT_EQ(tones[0], "sound 400");
  EXPECT_EQ(tones[200], "sound 800");
  // The shadow and the display frame close the lines.
  std::vector<std::string> tail(lines.end() - 24, lines.end());
  EXPECT_EQ(tail[0], "line 439 199 639 199 0 1");
  EXPECT_EQ(tail[1], "line 439 199 439 399 0 1");
  EXPECT_EQ(tail[19], "line 430 190 430 390 0 1");
  EXPECT_EQ(std::vector<std::string>(tail.begin() + 20, tail.end()),
            (std::vector<std::string>{"line 440 200 640 200 15 1", "line 640 200 640 224 15 1",
                                      "line 640 224 440 224 15 1", "line 440 224 440 200 15 1"}));
  // The keys: digits row by row, 0, the right-hand column, =, c and ESC.
  const auto bars = events(trace, "bar");
  ASSERT_GE(bars.size(), 17u);
  EXPECT_EQ(std::vector<std::string>(bars.begin(), bars.begin() + 17),
            (std::vector<std::string>{
                "bar 447 245 469 267 0", "bar 479 245 501 267 0", "bar 511 245 533 267 0",
                "bar 447 277 469 299 0", "bar 479 277 501 299 0", "bar 511 277 533 299 0",
                "bar 447 309 469 331 0", "bar 479 309 501 331 0", "bar 511 309 533 331 0",
                "bar 447 341 491 363 0", "bar 559 245 581 267 14", "bar 559 277 581 299 14",
                "bar 559 309 581 331 14", "bar 559 341 581 363 14", "bar 511 341 533 363 14",
                "bar 591 341 613 363 10", "bar 575 373 629 395 11"}));
  // The labels on them.
  const auto texts = events(trace, "text");
  ASSERT_GE(texts.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 9),
            (std::vector<std::string>{
                "text 450 248 12 8x8 2 \"7 8 9\"", "text 450 280 12 8x8 2 \"4 5 6\"",
                "text 450 312 12 8x8 2 \"1 2 3\"", "text 450 344 12 8x8 2 \"0\"",
                "text 450 248 1 8x8 2 \"       /\"", "text 450 280 1 8x8 2 \"       *\"",
                "text 450 312 1 8x8 2 \"       -\"", "text 450 344 1 8x8 2 \"    =  + c\"",
                "text 450 376 1 8x8 2 \"        ESC\""}));
}

TEST(Calculator, MakersMarkIsFilledAndStaysLeftOfTheEscKey) {
  HeadlessRun run("", true);
  SETFILLSTYLE(SOLIDFILL, 7);
  BAR(0, 0, 300, 100);
  const int x = 20, y = 10, u = 10;
  KVOL(x, y, u);
  const std::uint8_t* fb = platform::framebuffer();
  auto px = [&](int px_x, int px_y) { return fb[px_y * platform::kWidth + px_x]; };
  // A point inside each shape has its colour.
  EXPECT_EQ(px(x + 2 * u, y + 2 * u), 10);  // triangle
  EXPECT_EQ(px(x + 2 * u, y + 3 * u - 1), 10);
  int right = 0, left_red = 1000;
  for (int row = y; row <= y + 3 * u + 1; ++row)
    for (int col = x; col < x + 200; ++col) {
      const int c = px(col, row);
      if (c != 7) right = std::max(right, col);
      if (c == 12) left_red = std::min(left_red, col);
    }
  EXPECT_LT(right, x + 135);
  EXPECT_GT(left_red, x + 3 * u);  // a gap between the first two shapes
  // The rounded shape and the pair of triangles are solid, not outlines.
  for (const auto& f : events(run.trace(), "fill")) {
    int fx, fy, c, b;
    ASSERT_EQ(std::sscanf(f.c_str(), "fill %d %d %d %d", &fx, &fy, &c, &b), 4);
    EXPECT_EQ(c, b);
    EXPECT_EQ(px(fx, fy), c) << f;
  }
  EXPECT_EQ(events(run.trace(), "fill").size(), 6u);
}

TEST(Calculator, HelpPanel) {
  HeadlessRun run("", true);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  MHSVHLP();
  const std::string t = run.trace();
  const auto texts = events(t, "text");
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[0].substr(0, 15), "text 1 208 15 8");
  EXPECT_EQ(texts[4], "text 1 304 0 8x8 2 \"     =\"");
  EXPECT_EQ(texts[6], "text 1 400 1 8x8 2 \"ESC \"");
  EXPECT_EQ(events(t, "bar"),
            (std::vector<std::string>{"bar 73 300 105 324 14", "bar 0 396 50 420 11"}));
}

TEST(Calculator, ArithmeticWrapsWithoutOverflow) {
  struct Case {
    Chr op;
    std::int32_t acc, operand, result;
  } cases[] = {
      {'+', INT_MAX, 1, INT_MIN},
      {'-', INT_MIN, 1, INT_MAX},
      {'*', 65536, 65536, 0},
      {'*', 65536, 32768, INT_MIN},
      {'*', -3, 99999999, -299999997},
      {'/', INT_MIN, -1, INT_MIN},
      {'/', -7, 2, -3},
      {'/', 7, -2, -3},
      {'/', 12, 0, 12},
      {' ', 12, 5, 12},
      {'=', 12, 5, 12},
      {'c', 12, 5, 12},
      {'C', 12, 5, 12},
  };
  for (const auto& c : cases)
    EXPECT_EQ(calculator::apply(c.op, c.acc, c.operand), c.result)
        << c.acc << " " << c.op << " " << c.operand;
  EXPECT_EQ(calculator::display_text(INT_MIN), "888888888"_t);
  EXPECT_EQ(calculator::display_text(-99999999), "-99999999"_t);
  EXPECT_EQ(calculator::display_text(999999999), "999999999"_t);
  EXPECT_EQ(calculator::display_text(1000000000), "888888888"_t);
}

// A tap on the picture where the calculator drew a key is that key: each box of its touch
// map holds the label of its own key and no other, and every label drawn lies in a box.
TEST(Calculator, TouchMapLiesOnTheDrawnKeys) {
  HeadlessRun run("Esc", true);
  run.run([] { MHSV("*+/-=c"_t, kX, kY, 1); });
  const std::string trace = run.trace();
  struct Glyph {
    char c;
    int x, y;  // the centre of its cell
  };
  std::vector<Glyph> glyphs;
  for (const auto& e : events(trace, "text")) {
    int x = 0, y = 0, colour = 0, at = 0;
    if (std::sscanf(e.c_str(), "text %d %d %d 8x8 2 \"%n", &x, &y, &colour, &at) < 3 || !at)
      continue;
    if (x != kX + 10 || (colour != 12 && colour != 1)) continue;  // the keys' labels
    const std::string s = e.substr(static_cast<std::size_t>(at), e.size() - at - 1);
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i] != ' ') glyphs.push_back({s[i], x + 16 * static_cast<int>(i) + 8, y + 8});
  }
  ASSERT_EQ(glyphs.size(), 19u);  // ten digits, / * - = + c and E S C
  const auto& spots = platform::current_input_hint().spots;
  std::size_t placed = 0;
  for (const platform::touch_spot& s : spots) {
    std::string inside;
    for (const Glyph& g : glyphs)
      if (g.x >= s.x0 && g.x <= s.x1 && g.y >= s.y0 && g.y <= s.y1) inside += g.c;
    EXPECT_EQ(inside, s.key == 27 ? "ESC" : std::string(1, static_cast<char>(s.key)))
        << "the box " << s.x0 << "," << s.y0 << " - " << s.x1 << "," << s.y1;
    placed += inside.size();
  }
  EXPECT_EQ(placed, glyphs.size());
}
