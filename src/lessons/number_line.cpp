// The number line: sums of three signed terms, (+a)+(-b)+(+c), shown or asked for and then
// walked along the line from -9 to +9 with arrows and tones.
#include "data/globals.h"
#include "input/ukltv.h"
#include "lessons/lessons.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "shell/shell.h"

namespace {

Chr CH6;            // the sub-menu key: '1' examples, Esc back, any other key practice
std::int16_t I1;    // the value J1 - J2 + J3 (practice)
Str JA;             // the correct value as text
Str JS;             // the pupil's answer, at most 2 characters
std::int16_t I6;    // speed of the walk: 1, or 3 (three times slower) after a wrong answer
std::int16_t ZT;    // x of the walk's current tick
std::int16_t ZS;    // y of the row of the next arrow
std::int16_t Z11;   // unit steps of the next arrow
std::int16_t ICOL;  // J1 - J2 + J3 as CKCOL last worked it out
std::uint8_t SWSD;  // sends the labels alternately to their two rows

// The number-line screen: title band, axis with its ticks, the zero mark and the labels.
// The value n stands at x = 320 + 32n.
void ZIR() {
  CLEARDEVICE();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETFILLSTYLE(SOLIDFILL, 4);
  BAR(0, 0, 639, 60);
  SETCOLOR(14);
  OUTTEXTXY(16, 10, "םירפסמה ריצ"_t);
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(0, 65, 639, 380);
  SETCOLOR(15);
  LINE(20, 250, 618, 250);
  LINE(20, 252, 618, 252);
  SETCOLOR(12);
  for (K = 1; K <= 19; ++K) LINE(32 * K, 230, 32 * K, 272);
  SETCOLOR(13);
  LINE(318, 210, 318, 280);
  SETCOLOR(12);
  LINE(320, 210, 320, 280);
  SETCOLOR(13);
  LINE(322, 210, 322, 280);
  SETTEXTJUSTIFY(RIGHTTEXT, TOPTEXT);
  SWSD = 0;
  SETCOLOR(14);
  for (K = -9; K <= -1; ++K) {
    OUTTEXTXY(327 + 32 * K, SWSD ? 306 : 290, CST(K));
    SWSD = !SWSD;
  }
  SETCOLOR(10);
  for (K = 1; K <= 9; ++K) {
    OUTTEXTXY(328 + 32 * K, SWSD ? 306 : 290, CST(K));
    SWSD = !SWSD;
  }
  SETCOLOR(12);
  OUTTEXTXY(328, 290, "0"_t);
  SETTEXTJUSTIFY(LEFTTEXT, TOPTEXT);
}

// One step's tone: 30 ms of 600 Hz and a pause of 100 ms, both stretched by I6.
void STEPTONE() {
  SOUND(600);
  DELAYF(static_cast<std::int16_t>(30 * I6));
  NOSOUND();
  DELAYF(static_cast<std::int16_t>(100 * I6));
}

// Z11 green arrows to the right from ZT on the row ZS.
void ZR() {
  SETCOLOR(10);
  for (J = 1; J <= Z11; ++J) {
    const int p = ZT + 32 * J;
    LINE(p - 9, ZS - 8, p, ZS);
    LINE(p - 9, ZS + 8, p, ZS);
    LINE(p - 32, ZS, p, ZS);
    STEPTONE();
  }
  ZT = static_cast<std::int16_t>(ZT + 32 * Z11);
  ZS = static_cast<std::int16_t>(ZS + 32);
}

// Z11 yellow arrows to the left from ZT on the row ZS.
void ZL() {
  SETCOLOR(14);
  for (J = 1; J <= Z11; ++J) {
    const int p = ZT - 32 * J;
    LINE(p + 8, ZS - 7, p, ZS);
    LINE(p + 8, ZS + 7, p, ZS);
    LINE(p + 32, ZS, p, ZS);
    STEPTONE();
  }
  ZT = static_cast<std::int16_t>(ZT - 32 * Z11);
  ZS = static_cast<std::int16_t>(ZS + 32);
}

// The colour of the value's sign: yellow below zero, white for zero, green above.
void CKCOL() {
  ICOL = static_cast<std::int16_t>(J1 - J2 + J3);
  if (ICOL < 0) SETCOLOR(14);
  if (ICOL == 0) SETCOLOR(15);
  if (ICOL > 0) SETCOLOR(10);
}

// A term's sign and number, flashed through the colours 1 .. last, 50 ms a colour.
void FLASHTERM(int y, const Str& sign, std::int16_t term, int last) {
  for (K = 1; K <= last; ++K) {
    SETCOLOR(K);
    DELAYF(50);
    OUTTEXTXY(48, y, sign);
    OUTTEXTXY(80, y, CST(term));
  }
}

void NUMBER_LINE_EXERCISE() {
  ZIR();
  SETCOLOR(15);
  OUTTEXTXY(17, 33, CH6 == '1' ? "אמגוד "_t : "לוגרית"_t);

  // Draw again while the value is above 9; the first draw always happens.
  J1 = 20;
  J2 = 1;
  J3 = 1;
  while (J1 - J2 + J3 > 9) {
    J1 = static_cast<std::int16_t>(RANDOM(9) + 1);
    J2 = static_cast<std::int16_t>(RANDOM(static_cast<std::uint16_t>(J1 + 6)) + 1);
    J3 = static_cast<std::int16_t>(RANDOM(9) + 1);
  }
  OUTTEXTXY(112, 80, "(+"_t + CST(J1) + ")+(-"_t + CST(J2) + ")+(+"_t + CST(J3) + ")="_t);

  if (CH6 == '1') {
    CKCOL();
    OUTTEXTXY(385, 80, CST(J1 - J2 + J3));
  } else {
    STRALL = "  "_t;
    INPUTSTRE(STRALL, 2, 24, 6, TERM, CHK);
    JS = STRALL.copy(1, 2);
    I1 = static_cast<std::int16_t>(J1 - J2 + J3);
    JA = CST(I1);
    if (JS == JA || JS == "+"_t + JA) {
      I6 = 1;
      SETCOLOR(10);
      GOOD();
    } else {
      // A stroke through the answer, run through the colours.
      for (K = 1; K <= 15; ++K) {
        SETCOLOR(K);
        LINE(384, 96, 400, 80);
        LINE(385, 96, 401, 80);
        DELAYF(20);
      }
      BAD();
      I6 = 3;
      SETCOLOR(15);
      OUTTEXTXY(280, 400, "   :הבושתה .תועט"_t);
      CKCOL();
      OUTTEXTXY(280, 400, JA);
      SOUND(200);
      DELAYF(300);
      NOSOUND();
    }
  }

  // The walk: +J1 from zero, -J2 from there, +J3 from there, on three rows.
  FLASHTERM(119, "+"_t, J1, 10);
  ZT = 320;
  ZS = 128;
  Z11 = J1;
  ZR();
  DELAYF(static_cast<std::int16_t>(50 * I6));
  FLASHTERM(151, "-"_t, J2, 14);
  Z11 = J2;
  ZL();
  DELAYF(static_cast<std::int16_t>(50 * I6));
  FLASHTERM(183, "+"_t, J3, 10);
  Z11 = J3;
  ZR();
  // The result marker, from the last row down across the axis, rising in pitch. Its loop
  // counter is J1, which keeps the last value, 15.
  for (J1 = 1;; ++J1) {
    SETCOLOR(J1);
    LINE(ZT, ZS - 32, ZT, 280);
    SOUND(static_cast<std::uint16_t>(400 + 40 * J1));
    DELAYF(120);
    if (J1 == 15) break;
  }
  NOSOUND();
  ENTRESC();
}

}  // namespace

void CHAPTER_NUMBER_LINE() {
  CH6 = '1';
  while (CH6 != 27) {
    KOT1();
    I6 = 1;
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(14);
    OUTTEXTXY(16, 10, "   םיילילשו םיבויח םירפסמ    "_t);
    SETCOLOR(15);
    OUTTEXTXY(16, 110, "   תואמגוד (1)"_t);
    OUTTEXTXY(16, 140, "     לוגרת (2)"_t);
    SETCOLOR(14);
    OUTTEXTXY(10, 450, "<ESC>...............האיצי"_t);
    CH6 = READKEY();
    CHR = CH6;
    // Thick lines from here on, for the rest of the run: nothing sets them back.
    SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
    while (CHR != 27) NUMBER_LINE_EXERCISE();
  }
}
