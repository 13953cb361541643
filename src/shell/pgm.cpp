// Start-up: the delay calibration, the date, the display; then the title sequence and the
// main menu, from which every chapter is entered. DELAYF, the calibrated pause every
// chapter takes, lives here with the calibration that measures its divisor CZ1.
#include "data/globals.h"
#include "lessons/lessons.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "shell/shell.h"

namespace shell {

namespace {
State own;
}  // namespace

State& state() {
  return own;
}

std::uint16_t delayf_ms(std::int16_t a, std::uint16_t cz1) {
  if (cz1 == 0) cz1 = 1;
  if (a < 500) {
    // The product is a 16-bit one (at most 29441); a negative pause waits nothing.
    const auto product = static_cast<std::int16_t>(59 * a);
    if (product <= 0) return 0;
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(product) / cz1);
  }
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>((a / 100) * 59) / cz1 * 100);
}

std::uint16_t calibration_value(std::uint16_t measured) {
  std::uint16_t cz = measured;
  if (cz < 16) cz = static_cast<std::uint16_t>(cz - 4);
  if (cz == 0) cz = 1;
  return cz;
}

void calibrate() {
  // The time stamp is second x 60 + hundredths, so a delay that runs true measures 60.
  // A clock that never gives a usable reading would keep this loop going for ever; after
  // 20 passes the value of a true delay is taken.
  own.CZ1 = 9999;
  for (int pass = 0; own.CZ1 > 500; ++pass) {
    if (pass == 20) {
      own.CZ1 = 60;
      break;
    }
    GETTIME(own.HZ, own.MZ, own.SZ, own.SZ1);
    own.CZ2 = static_cast<std::uint16_t>(own.SZ * 60 + own.SZ1);
    DELAY(1000);
    GETTIME(own.HZ, own.MZ, own.SZ, own.SZ1);
    own.CZ1 = calibration_value(static_cast<std::uint16_t>(own.SZ * 60 + own.SZ1 - own.CZ2));
  }
}

namespace {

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
      HELP();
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
      PART9();
      return true;
    default:
      return false;
  }
}

}  // namespace

}  // namespace shell

void DELAYF(std::int16_t a) {
  DELAY(shell::delayf_ms(a, shell::own.CZ1));
}

void PGM() {
  using namespace shell;  // the start-up's own steps, its state and the menu's helpers
  calibrate();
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
