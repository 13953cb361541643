// Keys typed ahead at a chapter's way out: whatever was still waiting in the keyboard when
// the chapter returns is dropped, so the main menu is drawn once more and waits for a key
// of its own. A key pressed after the return, and keys typed ahead at the menu itself,
// are the menu's as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_fixture.h"
#include "shell/shell.h"

namespace {

// What a run through the program did after the title: how often the main menu was drawn,
// how many keys were read after its last drawing, and how the run ended.
struct MenuRun {
  int menus = 0;
  int keys_after_menu = 0;
  int code = 0;  // 3: the program waited for a key when the script had none left
};

MenuRun run_program(const std::string& keys) {
  HeadlessRun run("Enter 2 " + keys);  // the title prompt, no spoken feedback
  MenuRun r;
  r.code = run.run(PGM);
  for (const auto& e : events(run.trace(), {"text", "key"})) {
    // The menu's last line, "<esc>........" at (10, 459).
    if (e.starts_with("text 10 459 14 8x8 2 ")) {
      ++r.menus;
      r.keys_after_menu = 0;
    } else if (is_event(e, "key")) {
      ++r.keys_after_menu;
    }
  }
  return r;
}

// Each chapter's ways out to the main menu, up to the key that leaves.
struct WayOut {
  const char* what;
  const char* keys;
};

const WayOut kWaysOut[] = {
    {"mean: the worked example's prompt", "1 Enter"},
    {"mean: the exercise's prompt", "1 Enter Enter wait:10 Esc 1 Enter"},
    {"number line: its sub-menu", "2"},
    {"number line: the sub-menu after the examples", "2 1 Esc wait:10"},
    {"comparing: the continue prompt", "3 >"},
    {"multiplication: its level menu", "4"},
    {"multiplication: the level menu after a mode menu", "4 1 Esc"},
    {"long division: its level menu", "8"},
    {"quick game: the end screen, no exercise played", "9 1 Enter 1 1 Esc wait:1"},
    {"quick game: the end screen after Esc in the game", "9 1 Enter 1 1 Enter wait:300 Esc"},
    {"help: a page", "0 Enter"},
};

// The chapter's last key and what was typed right after it, all at once.
const char* const kTypedAhead[] = {
    "ahead(Esc Esc)", "ahead(Esc 1)",   "ahead(Esc Enter)",
    "ahead(Esc Up)",  "ahead(Esc 9 1)", "ahead(Esc Esc Esc Esc Esc Esc Esc Esc)",
};

// Dropping the waiting keys takes what the keyboard holds, the second code of an extended
// key too, and makes no scripted key available: the next one comes when a key is asked for.
TEST(TypeAhead, DiscardTakesOnlyWhatIsBuffered) {
  HeadlessRun run("ahead(Up x) y");
  EXPECT_EQ(READKEY(), 0);  // Up's first code; its second and x are waiting
  platform::kbd_discard();
  EXPECT_EQ(platform::kbd_count(), 0);  // y is not offered
  EXPECT_EQ(READKEY(), 'y');
}

TEST(TypeAhead, KeysWaitingWhenAChapterReturnsAreDropped) {
  for (const WayOut& w : kWaysOut)
    for (const char* ahead : kTypedAhead) {
      const MenuRun r = run_program(std::string(w.keys) + " " + ahead);
      EXPECT_EQ(r.code, 3) << w.what << ", " << ahead << ": the program did not wait";
      EXPECT_EQ(r.menus, 2) << w.what << ", " << ahead;
      EXPECT_EQ(r.keys_after_menu, 0) << w.what << ", " << ahead;
    }
}

TEST(TypeAhead, OtherKeysReachTheMenuAsBefore) {
  struct Case {
    const char* keys;
    int code, menus;
  };
  const Case cases[] = {
      // Pressed one at a time after the chapter's return: the menu takes it.
      {"2 Esc Esc", -1, 2},
      {"3 > Esc 2 Esc", 3, 3},
      {"8 Esc wait:10 5 wait:10 Esc", -1, 3},
      // Typed ahead at the menu itself: a key without a chapter, then the menu's own Esc.
      {"ahead(5 Esc)", -1, 2},
      // Typed ahead into a chapter: its sub-menu takes the Esc.
      {"ahead(2 Esc)", 3, 2},
  };
  for (const Case& c : cases) {
    const MenuRun r = run_program(c.keys);
    EXPECT_EQ(r.code, c.code) << c.keys;
    EXPECT_EQ(r.menus, c.menus) << c.keys;
  }
}

}  // namespace
