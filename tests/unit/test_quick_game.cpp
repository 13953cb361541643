// The quick game on the virtual clock: answers, ticks, tones, the score and the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"
#include "lessons/lessons.h"
#include "platform/runtime/dos.h"

namespace {

struct Event {
  long ms;
  std::string what;
};

bool starts(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The trace's events from the game's first exercise on (all of the game's screen when it
// has none), without the tilde lines of OUTTEXTXY1.
// A tilde line: an 8 x 8 text of blanks and tildes only.
bool tilde_line(const std::string& what) {
  if (!starts(what, "text ") || what.find(" 8x8 ") == std::string::npos) return false;
  const auto q = what.find('"');
  const std::string text = what.substr(q + 1, what.size() - q - 2);
  return text.find('~') != std::string::npos && text.find_first_not_of(" ~") == std::string::npos;
}

std::vector<Event> game_events(const std::string& trace) {
  std::vector<Event> out;
  bool in_game = false;
  for (auto& l : trace_lines(trace)) {
    if (l.event.find("\"Para terminar: ESC\"") != std::string::npos) in_game = true;
    if (in_game && !tilde_line(l.event))
      out.push_back({static_cast<long>(l.ms), std::move(l.event)});
  }
  return out;
}

// The events from the first stroked text on, each as "+offset what".
std::vector<std::string> from_first_exercise(const std::vector<Event>& ev) {
  std::vector<std::string> out;
  long t0 = -1;
  for (const auto& e : ev) {
    if (t0 < 0 && e.what.find(" stroked ") != std::string::npos) t0 = e.ms;
    if (t0 >= 0) out.push_back("+" + std::to_string(e.ms - t0) + " " + e.what);
  }
  return out;
}

int count(const std::vector<Event>& ev, const std::string& part) {
  return static_cast<int>(std::count_if(ev.begin(), ev.end(), [&](const Event& e) {
    return e.what.find(part) != std::string::npos;
  }));
}

// The factors of the first exercise a seed gives (the game draws them first).
std::pair<int, int> first_factors(std::int32_t seed) {
  RANDSEED = seed;
  const int a = 1 + RANDOM(8), b = 1 + RANDOM(8);
  return {a, b};
}

// The first seed whose first product is one-digit (or two-digit).
std::int32_t seed_with(bool two_digits) {
  for (std::int32_t s = 1;; ++s) {
    auto [a, b] = first_factors(s);
    if ((a * b >= 10) == two_digits) return s;
  }
}

// Runs the game from a seed with the given keys; DELAYF(a) waits exactly a ms, so the
// clock shows the nominal times.
std::vector<Event> play(const std::string& keys, std::int32_t seed, bool draw = false,
                        int* code = nullptr) {
  HeadlessRun run(keys, draw);
  common::state().CZ1 = 59;
  RANDSEED = seed;
  const int c = run.run(lessons::chapter_quick_game);
  if (code) *code = c;
  return game_events(run.trace());
}

std::string exercise_text(std::int32_t seed) {
  auto [a, b] = first_factors(seed);
  return "\"" + std::to_string(a) + "X" + std::to_string(b) + "\"";
}

std::string score(int n) {
  return "text 300 400 14 8x8 2 \"Sua pontua\\x87ao:" + std::to_string(n) + "\"";
}
std::string final_score(int n) {
  return "text 238 440 14 8x8 2 \"Sua pontua\\x87ao final: " + std::to_string(n) + "\"";
}

// The two halves of a tick at a speed key's speed.
int first_half(int speed) {
  return 150 - 10 * speed;
}
int second_half(int speed) {
  return 120 - 5 * speed;
}

}  // namespace

TEST(QuickGame, RightAnswerScoresFivePlusTwiceTheSpeed) {
  struct Case {
    const char* key;
    int speed, points;
  } cases[] = {{"1", 1, 7}, {"9", 9, 23}, {"5", 5, 15}, {"x", 1, 7}, {"0", 1, 7}};
  const std::int32_t seed = seed_with(false);
  auto [a, b] = first_factors(seed);
  const std::string answer = std::to_string(a * b);
  for (const auto& c : cases) {
    const auto ev =
        play(std::string("1 Enter ") + c.key + " 1 Enter wait:1 " + answer + " Esc", seed);
    const int A = first_half(c.speed), B = second_half(c.speed);
    const auto seq = from_first_exercise(ev);
    ASSERT_GE(seq.size(), 6u) << c.key;
    EXPECT_NE(seq[0].find(" 14 stroked 6 " + exercise_text(seed)), std::string::npos) << seq[0];
    const std::string done = "+" + std::to_string(A + 300 + B) + " ";
    EXPECT_EQ(std::vector<std::string>(seq.begin() + 1, seq.begin() + 6),
              (std::vector<std::string>{
                  "+" + std::to_string(A) + " key " + std::to_string(int(answer[0])),
                  "+" + std::to_string(A) + " sound 1000",
                  "+" + std::to_string(A + 200) + " nosound",
                  done + score(c.points),
                  done + "text 20 400 14 8x8 2 \"Etapa 2/100\"",
              }))
        << c.key;
    EXPECT_EQ(count(ev, final_score(c.points)), 1) << c.key;
    EXPECT_EQ(count(ev, "sound 120"), 0) << c.key;
  }
}

// A two-digit answer is judged only at its second key: a wrong first digit is rejected
// then, with the low tone, and a right answer typed afterwards still scores.
TEST(QuickGame, TwoDigitAnswerJudgedAtItsSecondKey) {
  const std::int32_t seed = seed_with(true);
  auto [a, b] = first_factors(seed);
  const std::string right = std::to_string(a * b);
  const std::string wrong = std::string(1, right[0] == '9' ? '1' : right[0] + 1) + right[1];
  const auto ev = play("1 Enter 1 1 Enter wait:1 " + std::string(1, wrong[0]) + " " + wrong[1] +
                           " " + right[0] + " " + right[1] + " Esc",
                       seed);
  const auto seq = from_first_exercise(ev);
  ASSERT_GE(seq.size(), 11u);
  const int A = first_half(1), B = second_half(1);
  auto at = [](int t, const std::string& what) { return "+" + std::to_string(t) + " " + what; };
  auto key = [](char c) { return "key " + std::to_string(int(c)); };
  const int t2 = A + B + A, t3 = t2 + 400 + B + A, t4 = t3 + B + A;
  EXPECT_EQ(std::vector<std::string>(seq.begin() + 1, seq.begin() + 11),
            (std::vector<std::string>{
                at(A, key(wrong[0])),
                at(t2, key(wrong[1])),
                at(t2, "sound 120"),
                at(t2 + 400, "nosound"),
                at(t3, key(right[0])),
                at(t4, key(right[1])),
                at(t4, "sound 1000"),
                at(t4 + 200, "nosound"),
                at(t4 + 300 + B, score(7)),
                at(t4 + 300 + B, "text 20 400 14 8x8 2 \"Etapa 2/100\""),
            }));
}

// An exercise left alone lasts 29 ticks (plus a millisecond for each empty key test and
// the next box's pause of 20), sounds nothing and scores nothing.
TEST(QuickGame, UnansweredExerciseLastsTwentyNineTicks) {
  struct Case {
    const char* key;
    long nominal;
  } cases[] = {{"1", 7395}, {"9", 3915}};
  for (const auto& c : cases) {
    const auto ev = play(std::string("1 Enter ") + c.key +
                             " 1 Enter wait:" + std::to_string(c.nominal + 500) + " Esc",
                         1);
    std::vector<long> boxes;
    for (const auto& e : ev)
      if (e.what.find(" stroked 6 ") != std::string::npos) boxes.push_back(e.ms);
    ASSERT_GE(boxes.size(), 2u) << c.key;
    EXPECT_EQ(boxes[1] - boxes[0], c.nominal + 29 + 20) << c.key;
    EXPECT_EQ(count(ev, "sound"), 0) << c.key;
    EXPECT_EQ(count(ev, score(0)), static_cast<int>(boxes.size())) << c.key;
    EXPECT_EQ(count(ev, final_score(0)), 1) << c.key;
  }
}

// Esc ends the exercise at once: the box is still recoloured, the stage and score shown
// once more, and the end screen follows without another exercise.
TEST(QuickGame, EscEndsTheGameAfterRecolouringTheBox) {
  int code = 0;
  const auto ev = play("1 Enter 1 1 Enter wait:1 Esc", 3, true, &code);
  EXPECT_EQ(code, 3);  // the end screen waits for a key the script does not have
  const auto seq = from_first_exercise(ev);
  // The box is the bar just before the exercise's text.
  auto it = std::find_if(ev.begin(), ev.end(), [](const Event& e) {
    return e.what.find(" stroked ") != std::string::npos;
  });
  ASSERT_NE(it, ev.end());
  int x1, y1, x2, y2, colour;
  ASSERT_EQ(std::sscanf((it - 1)->what.c_str(), "bar %d %d %d %d %d", &x1, &y1, &x2, &y2, &colour),
            5);
  EXPECT_EQ(it->what, "text " + std::to_string(x1 + 30) + " " + std::to_string(y1 + 1) +
                          " 14 stroked 6 " + exercise_text(3));
  const std::string at = "+" + std::to_string(first_half(1) + second_half(1)) + " ";
  ASSERT_EQ(seq.size(), 11u);
  EXPECT_EQ(seq[1], "+" + std::to_string(first_half(1)) + " key 27");
  EXPECT_TRUE(starts(seq[2], at + "bar " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                                 std::to_string(x2) + " " + std::to_string(y2) + " "))
      << seq[2];
  EXPECT_EQ(std::vector<std::string>(seq.begin() + 3, seq.end()),
            (std::vector<std::string>{
                at + "bar 480 400 639 439 0",
                at + score(0),
                at + "bar 20 400 269 420 0",
                at + "text 20 400 14 8x8 2 \"Etapa 2/100\"",
                at + "bar 270 380 639 459 0",
                at + "text 238 410 14 8x8 2 \"\"",
                at + final_score(0),
                at + "end script",
            }));
}

// With any score key but "1" neither the score, nor the stage, nor the final score shows.
TEST(QuickGame, ScoreHiddenUnlessTheScoreKeyIsOne) {
  const std::int32_t seed = seed_with(false);
  auto [a, b] = first_factors(seed);
  for (const char* key : {"2", "x", "Enter"}) {
    const auto ev = play(
        std::string("1 Enter 1 ") + key + " Enter wait:1 " + std::to_string(a * b) + " Esc", seed);
    EXPECT_EQ(count(ev, "sound 1000"), 1) << key;
    EXPECT_EQ(count(ev, " 8x8 "), 1) << key;  // only "Para terminar: ESC"
  }
}

// Esc at the last prompt of screen 2 plays no exercise; the end bar is then light blue.
// The prompt's key is the last one typed, so Esc typed before Enter starts the game.
TEST(QuickGame, EscAtTheLastPromptPlaysNoExercise) {
  {
    HeadlessRun run("1 Enter 1 1 ahead(Enter Esc) wait:1 x", true);
    common::state().CZ1 = 59;
    CH = 0;
    EXPECT_EQ(run.run(lessons::chapter_quick_game), -1);
    EXPECT_EQ(CH, '1');
    const auto ev = game_events(run.trace());
    EXPECT_EQ(count(ev, " stroked "), 0);
    EXPECT_EQ(count(ev, "bar 270 380 639 459 9"), 1);
    EXPECT_EQ(count(ev, final_score(0)), 1);
  }
  const auto ev = play("1 Enter 1 1 ahead(Esc Enter) wait:1 Esc", 1);
  EXPECT_EQ(count(ev, " stroked "), 1);
}

// Over many seeds: the factors run over 1 ... 8, the boxes stay inside the screen above
// the stage line, their colours are never 10, 11 or 14 and include black, and the game
// ends once the stage text has shown 100/100.
TEST(QuickGame, GenerationOverManySeeds) {
  std::set<int> colours, factors, quotients;
  for (std::int32_t seed = 1; seed <= 40; ++seed) {
    const bool multiply = seed % 2 == 0;
    const auto ev = play(std::string(multiply ? "1" : (seed % 4 == 1 ? "2" : "x")) +
                             " Enter 9 1 Enter wait:500000 x",
                         seed, true);
    int exercises = 0;
    for (std::size_t k = 0; k < ev.size(); ++k) {
      int x1, y1, x2, y2, c;
      if (std::sscanf(ev[k].what.c_str(), "bar %d %d %d %d %d", &x1, &y1, &x2, &y2, &c) == 5 &&
          x2 - x1 == 160 && y2 - y1 == 80) {
        EXPECT_GE(x1, 0);
        EXPECT_GE(y1, 0);
        EXPECT_LE(x2, 639);
        EXPECT_LE(y2, 398);
        EXPECT_TRUE(c != 10 && c != 11 && c != 14) << c;
        colours.insert(c);
      }
      const auto p = ev[k].what.find(" stroked 6 \"");
      if (p == std::string::npos) continue;
      ++exercises;
      const std::string text = ev[k].what.substr(p + 12, ev[k].what.size() - p - 13);
      int l = 0, r = 0;
      if (multiply) {
        ASSERT_EQ(std::sscanf(text.c_str(), "%dX%d", &l, &r), 2) << text;
        factors.insert(l);
        factors.insert(r);
      } else {
        ASSERT_EQ(std::sscanf(text.c_str(), "%d\\xf6%d", &l, &r), 2) << text;
        ASSERT_EQ(l % r, 0) << text;
        quotients.insert(l / r);
        factors.insert(r);
      }
    }
    EXPECT_EQ(exercises, 99) << seed;
    EXPECT_EQ(count(ev, "\"Etapa 100/100\""), 1) << seed;
    EXPECT_EQ(count(ev, "\"Etapa 101/100\""), 0) << seed;
  }
  EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13}));
  EXPECT_EQ(factors, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(quotients, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}
