// The chapter of multiplication: the level menu (times table or column multiplication), the
// mode menu (examples or practice), the times-table explorer and drill, and the calls into
// the column multiplication.
#include "lessons/multiply.h"

#include "data/globals.h"
#include "input/ukltv.h"
#include "lessons/lessons.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "shell/shell.h"

std::int16_t J33 = 0;

// The chapter's own state; other chapters use some of these names for their own.
namespace {
Chr CH5 = 0;           // the level-menu key
Chr CH6 = 0;           // the mode-menu key
Chr CH7 = 0;           // the answer to the auxiliary-exercise question
std::int16_t Q2 = 0;   // the level: 10 the times table, 24 column multiplication
std::int16_t NMJ = 0;  // the explorer's table number
std::int16_t RC = 0;   // error position of the last text-to-number conversion (0: none)
}  // namespace

void READNM() {
  RC = 1;
  while (RC != 0) {
    STRALL = "  "_t;
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
    INPUTSTRE(STRALL, 2, RX / 8, RY / 8, TERM, CHK);
    int code = 0;
    J33 = static_cast<std::int16_t>(VAL(STRALL, code));
    RC = static_cast<std::int16_t>(code);
  }
}

namespace {

// A number with one blank in front when it has a single digit, so that the columns of the
// explorer's lines stay aligned.
Str CST2(std::int32_t v) {
  return v < 10 ? " "_t + CST(v) : CST(v);
}

}  // namespace

// The disc array of the explorer: J1 rows, J2 columns, beside the table.
void LSTCFL() {
  const int fill = RANDOM(6) + 10;
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  for (J = 1; J <= J1; ++J) {
    SETCOLOR(12);
    OUTTEXTXY(290, 25 * J + 128, CST(J));
    DELAYF(500);
    SETCOLOR(14);
    OUTTEXTXY(290, 25 * J + 128, CST(J));
    for (I = 1; I <= static_cast<std::uint16_t>(J2); ++I) {
      SETCOLOR(12);
      OUTTEXTXY(25 * I + 296, 130, CST(I));
      DELAYF(10);
      SETCOLOR(14);
      OUTTEXTXY(25 * I + 296, 130, CST(I));
      CIRCLE(25 * I + 300, 25 * J + 130, 10);
      SETFILLSTYLE(SOLIDFILL, fill);
      FLOODFILL(25 * I + 300, 25 * J + 130, 14);
      DELAYF(30);
    }
  }
  BEEP();
  DELAYF(200);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
}

// The correct equation and its disc array, after a wrong answer in the drill.
void NMIJPIC2() {
  const int fill = RANDOM(6) + 10;
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 5);
  SETCOLOR(14);
  OUTTEXTXY(GETMAXX() / 2 + 35, 440, CST(J1) + "x"_t + CST(J2) + "="_t + CST(J1 * J2));
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  for (J = 1; J <= J1; ++J) {
    SETCOLOR(12);
    OUTTEXTXY(4, 33 * J + 77, CST(J));
    DELAYF(500);
    SETCOLOR(14);
    OUTTEXTXY(4, 33 * J + 77, CST(J));
    for (I = 1; I <= static_cast<std::uint16_t>(J2); ++I) {
      SETCOLOR(12);
      OUTTEXTXY(50 * I - 10, 70, CST(I));
      DELAYF(10);
      SETCOLOR(14);
      OUTTEXTXY(50 * I - 10, 70, CST(I));
      CIRCLE(50 * I, 33 * J + 85, 13);
      SETFILLSTYLE(SOLIDFILL, fill);
      FLOODFILL(50 * I, 33 * J + 85, 14);
    }
  }
  SOUND(1000);
  DELAYF(200);
  NOSOUND();
}

// The explorer's key: the arrows (or H, P, K, M) move the table number and the line.
void CHKN() {
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(15);
  OUTTEXTXY(3, 460, "Para terminar - ESC "_t);
  while (!KEYPRESSED()) {
  }
  CH = READKEY();
  if (KEYPRESSED()) CH = READKEY();
  switch (CH) {
    case 'H':
      if (NMJ < 10) ++NMJ;
      break;
    case 'P':
      if (NMJ > 1) --NMJ;
      break;
    case 'K':
      if (J3 > 1) --J3;
      break;
    case 'M':
      if (J3 < 10) ++J3;
      break;
    default:
      break;
  }
  CHR = CH;
}

namespace {

// The multiples of NMJ with line J3 highlighted and shown as discs; until Esc.
void explorer() {
  while (CHR != 27) {
    CLEARDEVICE();
    KOT19();
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(15);
    OUTTEXTXY(20, 15, " לפכ"_t);
    OUTTEXTXY(20, 45, "תואמגוד"_t);
    J1 = NMJ;
    OUTTEXTXY(20, 90, CST(NMJ) + " לש תולופכ"_t);
    OUTTEXTXY(20, 110, "םיציחה 4-ב שמתשה יונישל"_t);
    for (J2 = 1; J2 <= 10; ++J2) {
      if (J2 == J3) {
        SETCOLOR(12);
        OUTTEXTXY(4, 26 * J2 + 130, ">"_t);
      } else {
        SETCOLOR(15);
      }
      OUTTEXTXY(40, 26 * J2 + 130, CST(NMJ) + " x "_t + CST2(J2) + " = "_t + CST2(NMJ * J2));
      if (J2 == J3) LSTCFL();
    }
    CHKN();
  }
}

// One question of the times table; a wrong answer is shown with its disc array.
void drill() {
  CLEARDEVICE();
  KOT19();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY(20, 25, "10 X 10 לפכ"_t);
  OUTTEXTXY(20, 48, "לוגרית"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 5);
  SETCOLOR(14);
  OUTTEXTXY(150, 200, CST(J1) + " x "_t + CST(J2) + " = "_t);
  SETFILLSTYLE(SOLIDFILL, 7);
  BAR(490, 190, 580, 245);
  RX = 256;
  RY = 116;
  READNM();
  if (J1 * J2 == J33) {
    SETFILLSTYLE(SOLIDFILL, 9);
    BAR(450, 190, 590, 245);
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 5);
    SETCOLOR(14);
    OUTTEXTXY(150, 200, CST(J1) + " x "_t + CST(J2) + " = "_t + CST(J1 * J2));
    GOOD();
  } else {
    BAD();
    DELAYF(200);
    CLEARDEVICE();
    RK();
    SETFILLSTYLE(SOLIDFILL, 1);
    BAR(1, 1, 638, 58);
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(15);
    OUTTEXTXY(20, 25, "10 X 10 לפכ"_t);
    OUTTEXTXY(20, 48, "לוגרת"_t);
    SETCOLOR(14);
    OUTTEXTXY(100, 442, " הנוכנ הבושת  "_t);
    NMIJPIC2();
  }
  ENTRESC();
  CLEARDEVICE();
}

void draw_level_menu() {
  CLEARDEVICE();
  KOT1();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  SETCOLOR(14);
  OUTTEXTXY(120, 25, "לפכ"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY(20, 112, "    דומיל תמר רחב "_t);
  OUTTEXTXY(20, 176, "<1>..100 דע לפכה חול לוגרת"_t);
  OUTTEXTXY(20, 224, "<2> ............ ךנואמ לפכ"_t);
  SETCOLOR(14);
  OUTTEXTXY(20, 450, "Esc ................ האיצי"_t);
}

}  // namespace

void CHAPTER_MULTIPLY() {
  for (;;) {
    draw_level_menu();
    CH5 = READKEY();
    if (CH5 == 27) return;
    if (CH5 != '1' && CH5 != '2') continue;
    Q2 = CH5 == '1' ? 10 : 24;
    SETCOLOR(12);
    OUTTEXTXY(1, CH5 == '1' ? 176 : 224, ">"_t);

    SETCOLOR(15);
    OUTTEXTXY(20, 320, "    רחב "_t);
    OUTTEXTXY(20, 352, "<1> תואמגוד"_t);
    OUTTEXTXY(20, 384, "<2>  לוגרית"_t);
    RANDOMIZE();
    CH6 = READKEY();
    SWTR = CH6 == '2' ? 2 : 1;
    SETCOLOR(12);
    OUTTEXTXY(1, 320 + 32 * SWTR, ">"_t);
    SWT = 1;
    if (CH6 == '2' && Q2 == 24) {
      SETCOLOR(15);
      OUTTEXTXY(320, 320, "? רזע ליגרת לולכל  "_t);
      OUTTEXTXY(320, 352, "<1>   ןכ"_t);
      OUTTEXTXY(320, 384, "<2>   אל"_t);
      do {
        CH7 = READKEY();
      } while (CH7 != '1' && CH7 != '2');
      SWT = CH7 == '1' ? 1 : 2;
    }
    if (CH6 == 27 || (CH6 >= '3' && CH6 <= '9')) continue;

    CHR = '1';
    NMJ = 1;
    J3 = 1;
    while (CHR != 27) {
      if (Q2 == 24) {
        J1 = static_cast<std::int16_t>(RANDOM(899) + 100);
        J2 = static_cast<std::int16_t>(RANDOM(4) + 6);
        if (SWT == 2) {
          CFL1B3T(96, 106, 16);
        } else {
          CFL1B3(100, 110, 16);
        }
      } else {
        J1 = static_cast<std::int16_t>(RANDOM(10) + 1);
        J2 = static_cast<std::int16_t>(RANDOM(5) + 5);
        if (CH6 == '1') {
          explorer();
        } else {
          drill();
        }
      }
    }
  }
}
