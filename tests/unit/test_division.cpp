// The long-division chapter: its level menu, the exercise generator, the worked examples'
// explanations at the corner cases, and the practice's answer checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"
#include "lessons/division.h"
#include "lessons/lessons.h"
#include "platform/runtime/dos.h"

namespace {

std::string text_at(int x, int y, int colour, const Str& s) {
  return "text " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(colour) +
         " 8x8 2 " + platform::quote(s);
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Position of the first trace line (without its time) equal to line, from index from on.
std::size_t find_line(const std::vector<std::string>& lines, const std::string& line,
                      std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return lines.size();
}

// Sets up one exercise the way the chapter's loop does.
void start_exercise(int mode, int dividend, int divisor) {
  SWT = static_cast<std::int16_t>(mode);
  J1 = static_cast<std::int16_t>(dividend);
  J2 = static_cast<std::int16_t>(divisor);
  J3 = static_cast<std::int16_t>(dividend / divisor);
  HLKK(100, 110, 16);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  lessons::division::lay_out_exercise();
}

std::string enters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "Enter ";
  return s;
}

}  // namespace

TEST(DivisionGenerator, EveryExerciseDividesExactlyWithinItsLevel) {
  struct Level {
    std::int16_t q2;
    int dmin, dmax, nmin, nmax;
  } levels[] = {{25, 3, 5, 33, 95}, {249, 5, 9, 96, 999}};
  for (const auto& lv : levels) {
    std::set<int> divisors, dividends;
    for (std::int32_t seed = 0; seed < 20000; ++seed) {
      RANDSEED = seed * 7919;
      lessons::division::state().Q2 = lv.q2;
      lessons::division::generate_exercise();
      ASSERT_EQ(J1, J2 * J3) << seed;
      ASSERT_GE(J2, lv.dmin);
      ASSERT_LE(J2, lv.dmax);
      ASSERT_GE(J1, lv.nmin) << J2 << " " << J3;
      ASSERT_LE(J1, lv.nmax) << J2 << " " << J3;
      if (lv.q2 == 25) {
        ASSERT_GE(J3, 11);
        ASSERT_LE(J3, 19);
      }
      divisors.insert(J2);
      dividends.insert(J1);
    }
    EXPECT_EQ(static_cast<int>(divisors.size()), lv.dmax - lv.dmin + 1) << lv.q2;
    EXPECT_EQ(*dividends.begin(), lv.nmin);
    EXPECT_EQ(*dividends.rbegin(), lv.nmax);
    if (lv.q2 == 249) {
      const std::set<int> two_digit(dividends.begin(), dividends.lower_bound(100));
      EXPECT_EQ(two_digit, (std::set<int>{96, 98, 99}));
    }
  }
}

TEST(DivisionMenu, MarkAndWhatEachKeyLeadsTo) {
  struct Case {
    const char* key;
    int mark_y;
    bool goes_on;  // the mode prompt follows; otherwise the level menu is drawn again
  } cases[] = {{"1", 144, true},  {"2", 176, true},  {"3", 208, true},     {"4", 240, true},
               {"5", 272, true},  {"0", 112, false}, {"x", 112, false},    {"Space", 112, false},
               {"6", 304, false}, {"9", 400, false}, {"Enter", 112, false}};
  const std::string menu_line = text_at(32, 96, 15, "    דומיל תמר רחב "_t);
  const std::string mode_line = text_at(16, 288, 15, "<1>       תואמגוד"_t);
  for (const auto& c : cases) {
    HeadlessRun run(c.key);
    EXPECT_EQ(run.run(lessons::chapter_division), 3) << c.key;  // the script runs out
    const auto texts = events(run.trace(), "text");
    EXPECT_TRUE(has(texts, text_at(1, c.mark_y, 12, ">"_t))) << c.key;
    EXPECT_EQ(has(texts, mode_line), c.goes_on) << c.key;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), menu_line), c.goes_on ? 1 : 2) << c.key;
  }
}

TEST(DivisionMenu, LevelsAndModes) {
  // "3" chooses the up-to-999 level; the mode prompt ignores Esc and other keys.
  HeadlessRun run("3 Esc 7 2");
  EXPECT_EQ(run.run(lessons::chapter_division), 3);
  EXPECT_EQ(lessons::division::state().Q2, 249);
  EXPECT_EQ(SWT, 2);
  const auto lines = events(run.trace());
  const std::size_t esc = find_line(lines, "key 27");
  const std::size_t two = find_line(lines, "key 50", esc);
  const std::size_t title =
      find_line(lines, "text 10 20 15 8x8 2 " + platform::quote("קוליח לוגרית"_t));
  ASSERT_LT(two, lines.size());
  EXPECT_GT(title, two);  // nothing happened on Esc and 7
  EXPECT_EQ(find_line(lines, "key 55", esc), esc + 1);
  EXPECT_GE(J1, 96);  // an exercise of the chosen level was drawn

  HeadlessRun again("1 1");
  EXPECT_EQ(again.run(lessons::chapter_division), 3);
  EXPECT_EQ(lessons::division::state().Q2, 25);
  EXPECT_EQ(SWT, 1);
}

TEST(DivisionMenu, EscReturnsToTheMainMenu) {
  HeadlessRun run("Esc");
  CH = 'z';
  EXPECT_EQ(run.run(lessons::chapter_division), -1);
  EXPECT_EQ(CH, '1');
  EXPECT_EQ(lessons::division::state().CH5, '1');
}

TEST(DivisionExample, ZeroRemainderStaysBeforeTheNextDigit) {
  // 99 / 9: the remainder 0 of step 0 and the digit 9 make the partial number 09.
  HeadlessRun run(enters(9) + "Esc");
  start_exercise(1, 99, 9);
  EXPECT_EQ(run.run(lessons::division::show_worked_example), -1);  // Esc at the last prompt
  const auto texts = events(run.trace(), "text");
  struct Line {
    int y;
    Str text;
  } lines[] = {
      {280, "3 :בלש   "_t},
      {300, "\"Baixamos\" agora o 9 e juntamos"_t},
      {320, "ao resto 0. Vamos dividir o número"_t},
      {340, "resultante 09 pelo divisor 9."_t},
      {300, "Como 9 é divisível por 9,"_t},
      {320, "fazemos 9 ÷ 9 = 1."_t},
      {360, "subtraímos 09 - 9."_t},
  };
  for (const auto& l : lines)
    EXPECT_TRUE(has(texts, text_at(6, l.y, 15, l.text))) << platform::quote(l.text);
  EXPECT_TRUE(has(texts, text_at(64, 144, 15, "09"_t)));  // the partial number of step 1
  EXPECT_TRUE(has(texts, text_at(160, 117, 15, "1"_t)));  // its quotient digit
  EXPECT_TRUE(has(texts, text_at(80, 160, 15, "9"_t)));   // its product
  EXPECT_TRUE(has(texts, text_at(80, 192, 15, "0"_t)));   // the last remainder
}

TEST(DivisionExample, PartialNumberBelowTheDivisor) {
  // 90 / 3: step 1 divides 00 and writes 0 into the quotient; table C1 does not pause
  // between its lines.
  HeadlessRun run(enters(9) + "Esc");
  start_exercise(1, 90, 3);
  EXPECT_EQ(run.run(lessons::division::show_worked_example), -1);  // Esc at the last prompt
  const std::string trace = run.trace();
  const auto texts = events(trace, "text");
  const long t300 = time_of(trace, text_at(6, 300, 15, "Como o número resultante 00 é menor"_t));
  ASSERT_GE(t300, 0);
  EXPECT_EQ(time_of(trace, text_at(6, 280, 15, "4 בלש    "_t)), t300 - 49);
  EXPECT_EQ(time_of(trace, text_at(6, 320, 15, "do que 3, colocamos 0 sob a linha."_t)), t300);
  EXPECT_EQ(time_of(trace, text_at(6, 340, 15, "Como 0 x 3 = 0, "_t)), t300);
  EXPECT_EQ(time_of(trace, text_at(6, 360, 15, "colocamos também 0 sob o 00."_t)), t300);
  EXPECT_TRUE(has(texts, text_at(160, 117, 15, "0"_t)));  // the quotient's 0
  EXPECT_TRUE(has(texts, text_at(80, 160, 15, "0"_t)));   // 0 x 3 under the 00
  EXPECT_TRUE(has(texts, text_at(6, 420, 15, "a divisao está terminada: 90 ÷ 3 = 30"_t)));
}

TEST(DivisionPractice, ZeroAnswersMayBeLeftEmpty) {
  // 90 / 3 again: in step 1 the quotient digit, the product and the remainder are all 0,
  // and an empty answer ended with Esc is taken as 0. A wrong answer sounds the low tone
  // and the same field is asked again.
  HeadlessRun run("Right Enter 3 Enter 9 Enter 1 Enter 0 Enter Right Enter Esc Esc Esc");
  start_exercise(2, 90, 3);
  EXPECT_EQ(run.run(lessons::division::practise), 3);
  const std::string trace = run.trace();
  EXPECT_EQ(events(trace, "sound 100").size(), 1u);
  const auto texts = events(trace, "text");
  EXPECT_TRUE(has(texts, text_at(160, 114, 15, "0"_t)));  // the confirmed quotient digit
  EXPECT_TRUE(has(texts, text_at(80, 160, 15, "0"_t)));
  EXPECT_TRUE(has(texts, text_at(80, 192, 15, "0"_t)));
  EXPECT_TRUE(has(texts, text_at(350, 150, 15, "90 ÷ 3 = 30"_t)));
}

TEST(DivisionPractice, MarkerAcceptsEnterOnlyAfterTheDigitsBroughtDown) {
  // 342 / 6 brings 34 down in step 0: the place is 3. Enter at 1, 2 and 4 is ignored.
  HeadlessRun run("Left Enter Right Enter Right Right Enter Left Left Enter");
  start_exercise(2, 342, 6);
  EXPECT_EQ(run.run(lessons::division::practise), 3);
  const std::string trace = run.trace();
  // The marker is erased in the work area's colour at every key: its places in turn.
  std::vector<int> places;
  for (const auto& t : events(trace, "text"))
    if (t.starts_with("text ") && t.ends_with(" 86 1 8x8 2 \"'\""))
      places.push_back((std::stoi(t.substr(5)) + 6) / 16 - 2);  // AA1 = 1
  EXPECT_EQ(places, (std::vector<int>{1, 1, 1, 2, 2, 3, 4, 4, 3, 3}));
  EXPECT_TRUE(has(events(trace, "text"), text_at(74, 86, 15, "'"_t)));
  EXPECT_TRUE(has(events(trace, "text"), text_at(48, 96, 15, "34"_t)));
}
