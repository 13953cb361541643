// Start-up: the delay calibration, the date, the display; then the title sequence and the
// main menu, from which every chapter is entered.
#include "common/common.h"
#include "data/globals.h"
#include "lessons/lessons.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/input_reads.h"
#include "shell/shell.h"

namespace shell {

namespace {
State own;
}  // namespace

State& state() {
  return own;
}

namespace {

// The menu's lines, drawn by draw_main_menu(): a tap on one is its number key.
constexpr platform::touch_spot kLineSpots[] = {{0, 93, 639, 122, '1'},
                                               {0, 123, 639, 152, '2'},
                                               {0, 153, 639, 182, '3'},
                                               {0, 183, 639, 212, '4'}};

void draw_main_menu() {
  CLEARDEVICE();
  SETFILLSTYLE(SOLIDFILL, 14);
  BAR(0, 0, GETMAXX(), 80);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 4);
  SETCOLOR(1);
  OUTTEXTXY(GETMAXX() / 6, 20, "ד-ב תותיכל ןובשח"_t);
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(0, 85, GETMAXX(), 430);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(0);
  OUTTEXTXY(10, 60, "תורומש תויוכזה לכ - KVO לש תיכוניח הנכות"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY(10, 100, "<1> .......... עצוממ"_t);
  OUTTEXTXY(10, 130, "<2>..... םירפסמה ריצ"_t);
  OUTTEXTXY(10, 160, "<3>..... םייוטיב סחי"_t);
  OUTTEXTXY(10, 190, "<4>..............לפכ"_t);
  SETCOLOR(14);
  OUTTEXTXY(10, 250, "  קרפה רפסמ תא שקה   "_t);
  OUTTEXTXY(10, GETMAXY() - 20, "<esc>........האיצי"_t);
  SETCOLOR(13);
}

// Runs the chapter of a menu key; false for a key that enters none.
bool dispatch(Chr key) {
  switch (key) {
    case '0':
    case 'O':
    case 'o':
      lessons::chapter_help();
      return true;
    case '1':
      lessons::chapter_mean();
      return true;
    case '2':
      lessons::chapter_number_line();
      return true;
    case '3':
      lessons::chapter_compare();
      return true;
    case '4':
      lessons::chapter_multiply();
      return true;
    case '8':
      lessons::chapter_division();
      return true;
    case '9':
      lessons::chapter_quick_game();
      return true;
    default:
      return false;
  }
}

}  // namespace

}  // namespace shell

void PGM() {
  using namespace shell;  // the start-up's own steps, its state and the menu's helpers
  common::calibrate();
  CHK = ' ';
  RANDOMIZE();
  GETDATE(own.DY, own.DM, own.DD, own.DW);
  STDATE = CST(own.DD) + "/"_t + CST(own.DM) + "/"_t + CST(own.DY);
  own.GD = DETECT;
  INITGRAPH(own.GD, own.GM, "");
  VOICE_PRESENT = false;
  CLEARDEVICE();
  title_sequence();
  while (CH != 27) {
    draw_main_menu();
    platform::input_reads({}, kLineSpots, 0, 0, platform::escape::ends_program);
    CH = READKEY();
    stop_melody();
    if (CH == 27) break;
    // Keys typed ahead during a chapter never end the program: CH no longer holds the
    // chapter's last key, and the keys still waiting in the keyboard when it returns (a
    // second Esc pressed quickly at its last prompt) are dropped before the menu reads.
    if (dispatch(CH)) platform::kbd_discard();
    CH = '1';
  }
}
