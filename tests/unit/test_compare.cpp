// The comparing chapter: the expressions it draws and how it judges the key that answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "common/common.h"
#include "data/globals.h"
#include "headless_fixture.h"
#include "lessons/lessons.h"
#include "platform/runtime/dos.h"

namespace {

using Text = TracedText;

// One exercise as the trace shows it: the texts from its instruction line on.
using Exercise = std::vector<Text>;

std::vector<Exercise> exercises(const std::string& trace) {
  std::vector<Exercise> out;
  for (const auto& t : traced_texts(trace)) {
    if (t.x == 15 && t.y == 96) out.emplace_back();
    if (!out.empty()) out.back().push_back(t);
  }
  return out;
}

// n exercises, each answered with the same key, at the given seed.
std::vector<Exercise> run_chapter(const std::string& key, int n, std::int32_t seed) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key + (i + 1 < n ? " wait:10 Enter " : " wait:10 Esc");
  HeadlessRun run(keys);
  RANDSEED = seed;
  EXPECT_EQ(run.run([] { lessons::chapter_compare(); }), -1);
  EXPECT_EQ(CH, '1');
  return exercises(run.trace());
}

const Text* at(const Exercise& ex, int x, int y) {
  for (const auto& t : ex)
    if (t.x == x && t.y == y) return &t;
  return nullptr;
}

// What an exercise drew: the two values, the correct sign and the pupil's sign.
struct Drawn {
  int left, right;
  char sign;
};

Drawn summary(const Exercise& ex) {
  Drawn d{};
  const Text* s = at(ex, 250, 280);
  EXPECT_TRUE(s);
  if (s) {
    EXPECT_EQ(std::sscanf(s->s.c_str(), "%d %c %d", &d.left, &d.sign, &d.right), 3);
  }
  return d;
}

bool praised(const Exercise& ex) {
  for (const auto& t : ex)
    if (t.s == "\\x84\\x94\\x89") return true;
  return false;
}

}  // namespace

TEST(Compare, GeneratedExpressions) {
  std::set<int> products, quotients;
  for (std::int32_t seed = 1; seed <= 40; ++seed) {
    const auto exs = run_chapter("=", 25, seed);
    ASSERT_EQ(exs.size(), 25u);
    for (const auto& ex : exs) {
      const Drawn d = summary(ex);
      int v[2];
      for (int side = 0; side < 2; ++side) {
        int a, b;
        const Text* product = at(ex, side ? 440 : 160, 200);
        const Text* quotient = at(ex, side ? 440 : 130, 200);
        if (at(ex, 160, 200)) {  // the products form, "a b" with the "x" drawn into the blank
          ASSERT_TRUE(product && std::sscanf(product->s.c_str(), "%d %d", &a, &b) == 2);
          const Text* times = at(ex, side ? 439 : 159, 198);
          ASSERT_TRUE(times);
          EXPECT_EQ(times->s, std::string(std::to_string(a).size(), ' ') + "x" +
                                  std::string(std::to_string(b).size(), ' '));
          EXPECT_TRUE(a >= 3 && a <= 6 && b >= 3 && b <= 6) << product->s;
          v[side] = a * b;
          products.insert(v[side]);
        } else {  // the quotients form, "p÷b" with an exact division
          ASSERT_TRUE(quotient);
          const auto div = quotient->s.find("\\xf6");
          ASSERT_NE(div, std::string::npos) << quotient->s;
          a = std::stoi(quotient->s.substr(0, div));
          b = std::stoi(quotient->s.substr(div + 4));
          EXPECT_EQ(quotient->s, std::to_string(a) + "\\xf6" + std::to_string(b));
          EXPECT_TRUE(b >= 3 && b <= 6 && a % b == 0 && a / b >= 3 && a / b <= 6) << quotient->s;
          v[side] = a / b;
          quotients.insert(v[side]);
        }
      }
      EXPECT_EQ(d.left, v[0]);
      EXPECT_EQ(d.right, v[1]);
      EXPECT_EQ(d.sign, v[0] > v[1] ? '>' : v[0] < v[1] ? '<' : '=');
    }
  }
  for (int p : products) EXPECT_TRUE(p >= 9 && p <= 36) << p;
  EXPECT_EQ(*products.begin(), 9);
  EXPECT_EQ(*products.rbegin(), 36);
  EXPECT_EQ(quotients, (std::set<int>{3, 4, 5, 6}));
}

TEST(Compare, KeyJudged) {
  struct Case {
    const char* key;    // the script token
    std::string drawn;  // the sign drawn between the expressions
    char means;         // the comparison it stands for; 0: none, always wrong
  } cases[] = {
      {"<", "<", '<'}, {",", "<", '<'}, {">", ">", '>'},     {".", ">", '>'},
      {"=", "=", '='}, {"a", "a", 0},   {"Esc", "\\x1b", 0}, {"Space", " ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    int right = 0, wrong = 0;
    for (const auto& ex : run_chapter(c.key, 30, 7)) {
      const Drawn d = summary(ex);
      const bool ok = c.means == d.sign;
      ok ? ++right : ++wrong;
      const Text* sign = at(ex, 320, 200);
      ASSERT_TRUE(sign);
      EXPECT_EQ(sign->s, c.drawn);
      EXPECT_EQ(sign->colour, 14);
      EXPECT_EQ(praised(ex), ok);
      // A wrong sign is struck through and the correct answer is introduced.
      int strikes = 0;
      for (const auto& t : ex)
        if (t.x == 320 && t.y == 200 && t.s == "\\\\" && t.colour == 12) ++strikes;
      EXPECT_EQ(strikes, ok ? 0 : 1);
      EXPECT_EQ(at(ex, 1, 280) != nullptr, !ok);
    }
    if (c.means) {
      EXPECT_GT(right, 0);
    }
    EXPECT_GT(wrong, 0);
  }
}
