// The number line: sums of three signed terms, (+a)+(-b)+(+c), shown or asked for and then
// walked along the line from -9 to +9 with arrows and tones.
//
// Its own variables are its State, declared in lessons/number_line.h and reached here as own;
// the variables it shares with the rest of the program are those of data/globals.h.
#include "lessons/number_line.h"

#include "common/common.h"
#include "data/globals.h"
#include "input/ukltv.h"
#include "lessons/lessons.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/input_reads.h"

namespace lessons::number_line {

namespace {

State own;

// The menu's lines, "(1)" examples and "(2)" practice: a tap on one is its number.
constexpr platform::touch_spot kMenuSpots[] = {{0, 98, 639, 127, '1'}, {0, 128, 639, 157, '2'}};

// One step's tone: 30 ms of 600 Hz and a pause of 100 ms, both stretched by I6.
void step_tone() {
  SOUND(600);
  DELAYF(static_cast<std::int16_t>(30 * own.I6));
  NOSOUND();
  DELAYF(static_cast<std::int16_t>(100 * own.I6));
}

}  // namespace

State& state() {
  return own;
}

}  // namespace lessons::number_line

// The procedures below carry the chapter's own names; they reach its state as own.
using lessons::number_line::own;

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
  own.SWSD = 0;
  SETCOLOR(14);
  for (K = -9; K <= -1; ++K) {
    OUTTEXTXY(327 + 32 * K, own.SWSD ? 306 : 290, CST(K));
    own.SWSD = !own.SWSD;
  }
  SETCOLOR(10);
  for (K = 1; K <= 9; ++K) {
    OUTTEXTXY(328 + 32 * K, own.SWSD ? 306 : 290, CST(K));
    own.SWSD = !own.SWSD;
  }
  SETCOLOR(12);
  OUTTEXTXY(328, 290, "0"_t);
  SETTEXTJUSTIFY(LEFTTEXT, TOPTEXT);
}

void ZR() {
  SETCOLOR(10);
  for (J = 1; J <= own.Z11; ++J) {
    const int p = own.ZT + 32 * J;
    LINE(p - 9, own.ZS - 8, p, own.ZS);
    LINE(p - 9, own.ZS + 8, p, own.ZS);
    LINE(p - 32, own.ZS, p, own.ZS);
    lessons::number_line::step_tone();
  }
  own.ZT = static_cast<std::int16_t>(own.ZT + 32 * own.Z11);
  own.ZS = static_cast<std::int16_t>(own.ZS + 32);
}

void ZL() {
  SETCOLOR(14);
  for (J = 1; J <= own.Z11; ++J) {
    const int p = own.ZT - 32 * J;
    LINE(p + 8, own.ZS - 7, p, own.ZS);
    LINE(p + 8, own.ZS + 7, p, own.ZS);
    LINE(p + 32, own.ZS, p, own.ZS);
    lessons::number_line::step_tone();
  }
  own.ZT = static_cast<std::int16_t>(own.ZT - 32 * own.Z11);
  own.ZS = static_cast<std::int16_t>(own.ZS + 32);
}

void CKCOL() {
  own.ICOL = static_cast<std::int16_t>(J1 - J2 + J3);
  if (own.ICOL < 0) SETCOLOR(14);
  if (own.ICOL == 0) SETCOLOR(15);
  if (own.ICOL > 0) SETCOLOR(10);
}

namespace lessons::number_line {

namespace {

// A term's sign and number, flashed through the colours 1 .. last, 50 ms a colour.
void flash_term(int y, const Str& sign, std::int16_t term, int last) {
  for (K = 1; K <= last; ++K) {
    SETCOLOR(K);
    DELAYF(50);
    OUTTEXTXY(48, y, sign);
    OUTTEXTXY(80, y, CST(term));
  }
}

// One exercise: the sum shown or asked for, then walked along the line.
void exercise() {
  ZIR();
  SETCOLOR(15);
  OUTTEXTXY(17, 33, own.CH6 == '1' ? "אמגוד "_t : "לוגרית"_t);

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

  if (own.CH6 == '1') {
    CKCOL();
    OUTTEXTXY(385, 80, CST(J1 - J2 + J3));
  } else {
    STRALL = "  "_t;
    INPUTSTRE(STRALL, 2, 24, 6, TERM, CHK);
    own.JS = STRALL.copy(1, 2);
    own.I1 = static_cast<std::int16_t>(J1 - J2 + J3);
    own.JA = CST(own.I1);
    if (own.JS == own.JA || own.JS == "+"_t + own.JA) {
      own.I6 = 1;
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
      own.I6 = 3;
      SETCOLOR(15);
      OUTTEXTXY(280, 400, "   :הבושתה .תועט"_t);
      CKCOL();
      OUTTEXTXY(280, 400, own.JA);
      SOUND(200);
      DELAYF(300);
      NOSOUND();
    }
  }

  // The walk: +J1 from zero, -J2 from there, +J3 from there, on three rows.
  flash_term(119, "+"_t, J1, 10);
  own.ZT = 320;
  own.ZS = 128;
  own.Z11 = J1;
  ZR();
  DELAYF(static_cast<std::int16_t>(50 * own.I6));
  flash_term(151, "-"_t, J2, 14);
  own.Z11 = J2;
  ZL();
  DELAYF(static_cast<std::int16_t>(50 * own.I6));
  flash_term(183, "+"_t, J3, 10);
  own.Z11 = J3;
  ZR();
  // The result marker, from the last row down across the axis, rising in pitch. Its loop
  // counter is J1, which keeps the last value, 15.
  for (J1 = 1;; ++J1) {
    SETCOLOR(J1);
    LINE(own.ZT, own.ZS - 32, own.ZT, 280);
    SOUND(static_cast<std::uint16_t>(400 + 40 * J1));
    DELAYF(120);
    if (J1 == 15) break;
  }
  NOSOUND();
  ENTRESC();
}

}  // namespace

}  // namespace lessons::number_line

void lessons::chapter_number_line() {
  using namespace number_line;
  own.CH6 = '1';
  while (own.CH6 != 27) {
    KOT1();
    own.I6 = 1;
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(14);
    OUTTEXTXY(16, 10, "   םיילילשו םיבויח םירפסמ    "_t);
    SETCOLOR(15);
    OUTTEXTXY(16, 110, "   תואמגוד (1)"_t);
    OUTTEXTXY(16, 140, "     לוגרת (2)"_t);
    SETCOLOR(14);
    OUTTEXTXY(10, 450, "<ESC>...............האיצי"_t);
    platform::input_reads({}, lessons::number_line::kMenuSpots);
    own.CH6 = READKEY();
    CHR = own.CH6;
    // Thick lines from here on, for the rest of the run: nothing sets them back.
    SETLINESTYLE(SOLIDLN, 0, THICKWIDTH);
    while (CHR != 27) exercise();
  }
}
