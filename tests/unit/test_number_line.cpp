// The number-line chapter: the sums it draws, how it judges a typed value, the speed of its
// walks, its sub-menu and the thick lines it leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"
#include "lessons/lessons.h"
#include "platform/runtime/dos.h"
#include "shell/shell.h"

namespace {

using Text = TracedText;

std::vector<Text> texts(const std::string& trace) {
  return traced_texts(trace);
}

// The chapter on its own, entered with the random generator at the given seed.
std::string run_chapter(const std::string& keys, std::int32_t seed, bool draw = false,
                        int* code = nullptr) {
  HeadlessRun run(keys, draw);
  RANDSEED = seed;
  const int c = run.run([] { lessons::chapter_number_line(); });
  if (code) *code = c;
  return run.trace();
}

const std::string kPraise = "\\x84\\x94\\x89";      // the word GOOD animates
const std::string kError = "\\x9a\\x85\\x92\\x88";  // the word BAD animates
const std::string kExample = "\\x80\\x8e\\x82\\x85\\x83 ";
const std::string kPractice = "\\x8c\\x85\\x82\\x98\\x89\\x9a";

bool has_text(const std::vector<Text>& ts, const std::string& s) {
  for (const auto& t : ts)
    if (t.s == s) return true;
  return false;
}

// The first seed whose first sum has the value v (found with the chapter's own examples).
std::int32_t seed_for(int v) {
  static std::map<int, std::int32_t> found;
  if (auto it = found.find(v); it != found.end()) return it->second;
  for (std::int32_t seed = 1; seed < 5000; ++seed) {
    for (const auto& t : texts(run_chapter("1 wait:10 Esc wait:10 Esc", seed))) {
      if (t.x == 385 && t.y == 80 && t.s == std::to_string(v)) return found[v] = seed;
    }
  }
  ADD_FAILURE() << "no seed gives " << v;
  return 1;
}

}  // namespace

TEST(NumberLine, GeneratedSumsStayOnTheLine) {
  // Examples, thirty sums a seed: every term, value and walk checked against the line.
  std::string keys = "1";
  for (int i = 0; i < 29; ++i) keys += " wait:10 Enter";
  keys += " wait:10 Esc wait:10 Esc";
  std::set<int> values;
  for (std::int32_t seed = 1; seed <= 100; ++seed) {
    const std::string trace = run_chapter(keys, seed, true);
    std::vector<int> sums, markers;
    const auto ts = texts(trace);
    for (std::size_t i = 0; i < ts.size(); ++i) {
      int a, b, c;
      if (ts[i].x != 112 || ts[i].y != 80) continue;
      ASSERT_EQ(std::sscanf(ts[i].s.c_str(), "(+%d)+(-%d)+(+%d)=", &a, &b, &c), 3) << ts[i].s;
      EXPECT_EQ(ts[i].s, "(+" + std::to_string(a) + ")+(-" + std::to_string(b) + ")+(+" +
                             std::to_string(c) + ")=");
      EXPECT_TRUE(a >= 1 && a <= 9 && c >= 1 && c <= 9) << ts[i].s;
      EXPECT_TRUE(b >= 1 && b <= a + 6) << ts[i].s;
      EXPECT_TRUE(a - b >= -6 && a - b <= 8) << ts[i].s;
      const int v = a - b + c;
      EXPECT_TRUE(v >= -5 && v <= 9) << ts[i].s;
      values.insert(v);
      sums.push_back(v);
      // The value beside it, in the colour of its sign.
      ASSERT_LT(i + 1, ts.size());
      EXPECT_EQ(ts[i + 1].x, 385);
      EXPECT_EQ(ts[i + 1].s, std::to_string(v));
      EXPECT_EQ(ts[i + 1].colour, v < 0 ? 14 : v == 0 ? 15 : 10) << v;
    }
    // The result marker's last stroke stands on the value's tick.
    for (const auto& e : events(trace, "line")) {
      int x1, y1, x2, y2, colour, thick;
      if (std::sscanf(e.c_str(), "line %d %d %d %d %d %d", &x1, &y1, &x2, &y2, &colour, &thick) ==
              6 &&
          y1 == 192 && y2 == 280 && colour == 15) {
        EXPECT_EQ(x1, x2);
        markers.push_back((x1 - 320) / 32);
      }
    }
    ASSERT_EQ(sums.size(), 30u) << seed;
    EXPECT_EQ(markers, sums) << seed;
  }
  // Every value of the range turns up, the ends included.
  std::set<int> all;
  for (int v = -5; v <= 9; ++v) all.insert(v);
  EXPECT_EQ(values, all);
}

TEST(NumberLine, TypedValueJudged) {
  struct Case {
    int value;
    const char* keys;  // typed into the editor
    bool right;
  } cases[] = {
      {7, "\"7\" Enter", true},   {7, "\"+7\" Enter", true},  {7, "\"07\" Enter", false},
      {5, "\"05\" Enter", false}, {5, "\"+5\" Enter", true},  {5, "\"-5\" Enter", false},
      {-3, "\"-3\" Enter", true}, {-3, "\"3\" Enter", false}, {-3, "\"+3\" Enter", false},
      {0, "\"0\" Enter", true},   {0, "\"+0\" Enter", true},  {0, "\"-0\" Enter", false},
      {0, "Esc", false},       // nothing typed: the empty answer is wrong
      {9, "\"9\" Esc", true},  // an answer ended with Esc is judged all the same
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " answered " + c.keys);
    const auto ts = texts(
        run_chapter(std::string("2 ") + c.keys + " wait:10 Esc wait:10 Esc", seed_for(c.value)));
    EXPECT_EQ(has_text(ts, kPraise), c.right);
    EXPECT_EQ(has_text(ts, kError), !c.right);
    // After a wrong answer the correct value stands in the blanks before "wrong. the answer:".
    bool shown = false;
    for (const auto& t : ts)
      if (t.x == 280 && t.y == 400 && t.s == std::to_string(c.value)) {
        shown = true;
        EXPECT_EQ(t.colour, c.value < 0 ? 14 : c.value == 0 ? 15 : 10);
      }
    EXPECT_EQ(shown, !c.right);
  }
}

TEST(NumberLine, WalkIsThreeTimesSlowerAfterAWrongAnswer) {
  // Seed 1 gives (+1)+(-7)+(+2) = -4: walks of 1, 7 and 2 steps.
  struct Case {
    const char* answer;
    int speed;
  } cases[] = {{"\"-4\"", 1}, {"\"4\"", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const auto ev = trace_lines(
        run_chapter(std::string("2 ") + c.answer + " Enter wait:10 Esc wait:10 Esc", 1));
    const std::uint64_t tone = common::delayf_ms(static_cast<std::int16_t>(30 * c.speed), 60);
    const std::uint64_t rest = common::delayf_ms(static_cast<std::int16_t>(100 * c.speed), 60);
    const std::uint64_t between = common::delayf_ms(static_cast<std::int16_t>(50 * c.speed), 60);
    const std::uint64_t flash = common::delayf_ms(50, 60);
    // The arrow steps' tones start at 600 Hz and stop at once; the marker's tones run on.
    std::vector<std::uint64_t> steps;
    for (std::size_t i = 0; i + 1 < ev.size(); ++i) {
      if (ev[i].event != "sound 600" || ev[i + 1].event != "nosound") continue;
      steps.push_back(ev[i].ms);
      EXPECT_EQ(ev[i + 1].ms - ev[i].ms, tone);
    }
    ASSERT_EQ(steps.size(), 10u);
    // Within a walk the steps follow each other after the tone and the rest.
    for (std::size_t i : {2u, 3u, 4u, 5u, 6u, 7u, 9u})
      EXPECT_EQ(steps[i] - steps[i - 1], tone + rest);
    // Between walks: the rest, the pause, and the next term flashed through 14 or 10 colours
    // at its own unchanged speed.
    EXPECT_EQ(steps[1] - steps[0], tone + rest + between + 14 * flash);
    EXPECT_EQ(steps[8] - steps[7], tone + rest + between + 10 * flash);
    // The result marker rises from 440 Hz in steps of 40 Hz, each held 120 ms at any speed.
    std::vector<std::uint64_t> marker;
    for (const auto& e : ev)
      if (e.event.rfind("sound ", 0) == 0 && e.ms > steps.back()) {
        EXPECT_EQ(e.event, "sound " + std::to_string(440 + 40 * marker.size()));
        marker.push_back(e.ms);
      }
    ASSERT_EQ(marker.size(), 15u);
    EXPECT_EQ(marker[0] - steps.back(), tone + rest);
    EXPECT_EQ(marker[14] - marker[13], common::delayf_ms(120, 60));
    EXPECT_EQ(J1, 15);  // the marker's loop counter keeps its last value
  }
}

TEST(NumberLine, SubMenuKeys) {
  struct Case {
    const char* key;
    const std::string* kind;  // the exercise's kind, or none when the chapter is left
  } cases[] = {
      {"1", &kExample},      {"2", &kPractice}, {"x", &kPractice},
      {"Space", &kPractice}, {"Esc", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A practice field is closed with Esc; Esc at the prompt goes back to the sub-menu.
    std::string keys = c.key;
    if (c.kind == &kPractice) keys += " Esc";
    if (c.kind) keys += " wait:10 Esc wait:10 Esc";
    int code = 0;
    const auto ts = texts(run_chapter(keys, 1, false, &code));
    EXPECT_EQ(code, -1);  // the chapter returned to its caller
    std::vector<std::string> kinds;
    int menus = 0;
    for (const auto& t : ts) {
      if (t.x == 17 && t.y == 33) kinds.push_back(t.s);
      if (t.x == 16 && t.y == 110) ++menus;
    }
    EXPECT_EQ(kinds, c.kind ? std::vector<std::string>{*c.kind} : std::vector<std::string>{});
    EXPECT_EQ(menus, c.kind ? 2 : 1);  // the sub-menu again after the exercise
  }
}

TEST(NumberLine, ThickLinesStayForTheRestOfTheRun) {
  // Through the main menu: a line drawn before the chapter is thin; once the chapter has been
  // entered, lines anywhere are 3 pixels thick, also after a later chapter.
  HeadlessRun run("Enter 2 2 Esc wait:10 3 = wait:10 Esc wait:10 Esc", true);
  LINE(1, 2, 3, 4);
  PGM();
  SETCOLOR(15);
  LINE(5, 6, 7, 8);
  RECTANGLE(10, 20, 30, 40);
  const auto lines = events(run.trace(), "line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "line 1 2 3 4 15 1");
  EXPECT_EQ(lines[1], "line 5 6 7 8 15 3");
  EXPECT_EQ(events(run.trace(), "rect"), std::vector<std::string>{"rect 10 20 30 40 15 3"});
}
