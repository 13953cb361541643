// Start-up: the delay calibration, the date, the display; then the title sequence and the
// main menu, from which every chapter is entered.
#include <cstring>

#include "data/globals.h"
#include "lessons/lessons.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "shell/shell.h"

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

void DELAYF(std::int16_t a) {
  DELAY(delayf_ms(a, CZ1));
}

std::uint16_t calibration_value(std::uint16_t measured) {
  std::uint16_t cz = measured;
  if (cz < 16) cz = static_cast<std::uint16_t>(cz - 4);
  if (cz == 0) cz = 1;
  return cz;
}

void CALIBRATE() {
  // The time stamp is second x 60 + hundredths, so a delay that runs true measures 60.
  // A clock that never gives a usable reading would keep this loop going for ever; after
  // 20 passes the value of a true delay is taken.
  CZ1 = 9999;
  for (int pass = 0; CZ1 > 500; ++pass) {
    if (pass == 20) {
      CZ1 = 60;
      break;
    }
    GETTIME(HZ, MZ, SZ, SZ1);
    CZ2 = static_cast<std::uint16_t>(SZ * 60 + SZ1);
    DELAY(1000);
    GETTIME(HZ, MZ, SZ, SZ1);
    CZ1 = calibration_value(static_cast<std::uint16_t>(SZ * 60 + SZ1 - CZ2));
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

// The menu keys that enter a chapter; dispatch() does nothing for the others.
bool enters_chapter(Chr key) {
  return key != 0 && std::strchr("0Oo123489", key) != nullptr;
}

void dispatch(Chr key) {
  switch (key) {
    case '0':
    case 'O':
    case 'o':
      HELP();
      break;
    case '1':
      CHAPTER_MEAN();
      break;
    case '2':
      CHAPTER_NUMBER_LINE();
      break;
    case '3':
      CHAPTER_COMPARE();
      break;
    case '4':
      CHAPTER_MULTIPLY();
      break;
    case '8':
      CHAPTER_DIVISION();
      break;
    case '9':
      PART9();
      break;
    default:
      break;
  }
}

}  // namespace

void PGM() {
  CALIBRATE();
  CHK = ' ';
  RANDOMIZE();
  GETDATE(DY, DM, DD, DW);
  STDATE = CST(DD) + "/"_t + CST(DM) + "/"_t + CST(DY);
  GD = DETECT;
  INITGRAPH(GD, GM, "");
  VOICE_PRESENT = false;
  CLEARDEVICE();
  TITLE_SEQUENCE();
  while (CH != 27) {
    draw_main_menu();
    CH = READKEY();
    STOP_MELODY();
    if (CH == 27) break;
    // Keys typed ahead during a chapter never end the program: CH no longer holds the
    // chapter's last key, and the keys still waiting in the keyboard when it returns (a
    // second Esc pressed quickly at its last prompt) are dropped before the menu reads.
    const bool chapter = enters_chapter(CH);
    dispatch(CH);
    if (chapter) plat::kbd_discard();
    CH = '1';
  }
}
