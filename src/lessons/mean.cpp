// The chapter of the arithmetic mean: an explanation with a bar diagram, a worked example
// and an endless practice with the on-screen calculator.
//
// Its own variables are its State, declared in lessons/mean.h and reached here as own;
// the variables it shares with the rest of the program are those of data/globals.h.
#include "lessons/mean.h"

#include "calculator/calculator.h"
#include "common/common.h"
#include "data/globals.h"
#include "input/ukltv.h"
#include "lessons/lessons.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/input_reads.h"

namespace lessons::mean {
namespace {

// P and M show the two halves of the explanation again.
constexpr std::uint16_t kReplayKeys[] = {'P', 'M'};
State own;
}  // namespace

State& state() {
  return own;
}

}  // namespace lessons::mean

void PRM1() {
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(50, 250, 610, 300);
  DELAYF(500);
  const std::int16_t nums[4] = {J1, J2, J3, J4};
  const int colours[4] = {6, 5, 2, 8};
  int s = 50;  // where the next segment starts
  for (int n = 0; n < 4; ++n) {
    const int v = nums[n];
    SETCOLOR(14);
    SETFILLSTYLE(SOLIDFILL, colours[n]);
    BAR(s, 250, s + 20 * v, 300);
    OUTTEXTXY(s + 5, 255, CST(v));
    SOUND(static_cast<std::uint16_t>(60 * v));
    DELAYF(400);
    NOSOUND();
    s += 20 * v;
  }
}

void PRM2() {
  SETCOLOR(14);
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(50, 350, 610, 400);
  DELAYF(500);
  const int mean = (J1 + J2 + J3 + J4) / 4;
  // The parts are seven units wide whatever the numbers; only the labels follow them.
  for (I = 1; I <= 4; ++I) {
    SETFILLSTYLE(SOLIDFILL, 3);
    BAR(50 + 140 * (I - 1), 350, 48 + 140 * I, 400);
    OUTTEXTXY(55 + 140 * (I - 1), 355, CST(mean));
    SOUND(static_cast<std::uint16_t>(60 * mean));
    DELAYF(400);
    NOSOUND();
  }
}

namespace lessons::mean {

void draw_numbers() {
  J1 = static_cast<std::int16_t>(2 * (RANDOM(49) + 1));
  J2 = static_cast<std::int16_t>(2 * (RANDOM(49) + 1));
  J3 = static_cast<std::int16_t>(2 * (RANDOM(49) + 1));
  J4 = static_cast<std::int16_t>(2 * (RANDOM(49) + 1));
  J5 = static_cast<std::int16_t>(RANDOM(98) + 1);
  own.J6 = static_cast<std::int16_t>(RANDOM(3) + 3);
  // The last number gives up the remainder, so that the mean comes out whole.
  switch (own.J6) {
    case 3:
      own.IJ5 = static_cast<std::int16_t>((J1 + J2 + J3) / 3);
      J3 = static_cast<std::int16_t>(own.IJ5 * 3 - (J1 + J2));
      break;
    case 4:
      own.IJ5 = static_cast<std::int16_t>((J1 + J2 + J3 + J4) / 4);
      J4 = static_cast<std::int16_t>(own.IJ5 * 4 - (J1 + J2 + J3));
      break;
    default:
      own.IJ5 = static_cast<std::int16_t>((J1 + J2 + J3 + J4 + J5) / 5);
      J5 = static_cast<std::int16_t>(own.IJ5 * 5 - (J1 + J2 + J3 + J4));
      break;
  }
}

namespace {

// The mean explained on a strip of four numbers; P and M replay its two halves, only
// Enter goes on.
void explanation() {
  KOT19();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  SETCOLOR(14);
  OUTTEXTXY(100, 20, " ינובשחה עצוממה "_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY(50, 112, "םירפסמ  םוכס   אוה   עצוממה"_t);
  OUTTEXTXY(50, 135, ".ונרביחש םירפסמה רפסמל קלחל"_t);
  SETCOLOR(14);
  OUTTEXTXY(50, 218, "P-שקה תרזוח הגוצתל"_t);
  OUTTEXTXY(50, 320, "M-שקה תרזוח הגוצתל"_t);
  J1 = 2;
  J2 = 13;
  J3 = 8;
  J4 = 5;
  PRM1();
  DELAYF(700);
  PRM2();
  do {
    ENTR();
    platform::input_reads(kReplayKeys, common::kEnterPromptSpots);
    CH = READKEY();
    if (CH == 'P' || CH == 'p') PRM1();
    if (CH == 'M' || CH == 'm') PRM2();
  } while (CH != 13);
}

// The mean of 2, 13, 8 and 5, worked out line by line.
void worked_example() {
  KOT19();
  SETCOLOR(14);
  OUTTEXTXY(50, 30, "    עצוממ תמגוד"_t);
  OUTTEXTXY(16, 112, "?עצוממה והמ 13 2 8 5:םירפסמה םינותנ"_t);
  SETCOLOR(15);
  OUTTEXTXY(16, 182, "               .םירפסמ 4 הצובקב"_t);
  OUTTEXTXY(16, 214, "            2 + 13 + 8 + 5 = 28"_t);
  MOVETO(16, 256);
  OUTTEXT1("  28 :אוה םירפסמה םוכס"_t);
  OUTTEXTXY(16, 288, "  4 -ל קלחנ    "_t);
  OUTTEXTXY(16, 320, "              28 ÷ 4 = 7"_t);
  OUTTEXTXY(16, 368, " 7 אוה עצוממה :הבושתה "_t);
  ENTRESC();
}

// The calculation of a wrong answer: the sum, the division and the right mean.
void calculation() {
  OUTTEXTXY1(48, 208, " בושיחה "_t);
  DELAYF(100);
  const std::int16_t nums[5] = {J1, J2, J3, J4, J5};
  int sum = 0;
  STRALL = Str();
  for (int n = 0; n < own.J6; ++n) {
    S = CST(nums[n]);
    if (n > 0) STRALL += " + "_t;
    STRALL += S;
    sum += nums[n];
  }
  STRALL += " = "_t + CST(sum);
  OUTTEXTXY(48, 240, STRALL);
  DELAYF(100);
  STRALL = CST(own.IJ5 * own.J6) + " "_t + "÷"_t + " "_t + CST(own.J6) + " = "_t + CST(own.IJ5);
  OUTTEXTXY(48, 272, STRALL);
  DELAYF(100);
  OUTTEXTXY(48, 304, CST(own.IJ5));
  DELAYF(100);
  OUTTEXTXY(48, 304, "   :הנוכנה הבושתה"_t);
}

// One exercise: the numbers, the calculator, the answer and its judgement.
void exercise() {
  KOT19();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(14);
  OUTTEXTXY(40, 20, " עצוממ בושיח לוגרית"_t);
  OUTTEXTXY(32, 95, "םירפסמה עצוממ תא שקהו בשח"_t);
  draw_numbers();
  SETCOLOR(10);
  OUTTEXTXY(160, 144, CST(J1));
  OUTTEXTXY(224, 144, CST(J2));
  OUTTEXTXY(288, 144, CST(J3));
  if (own.J6 >= 4) OUTTEXTXY(352, 144, CST(J4));
  if (own.J6 == 5) OUTTEXTXY(416, 144, CST(J5));

  MHSVHLP();
  SETCOLOR(15);
  MHSV("*+/-=c"_t, 440, 200, 1);
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(1, 208, 429, GETMAXY() - 40);

  STRALL = "  "_t;
  SETFILLSTYLE(SOLIDFILL, 12);
  BAR(520, 136, 580, 170);
  INPUTSTRE(STRALL, 2, 33, 10, TERM, CHK);
  own.JS = STRALL.copy(1, 2);
  own.JA = CST(own.IJ5);
  if (own.JS == own.JA) {
    GOOD();
  } else {
    BAD();
    SOUND(200);
    DELAYF(600);
    NOSOUND();
    SETCOLOR(15);
    LINE(520, 170, 579, 136);
    LINE(521, 170, 580, 136);
    calculation();
  }
  ENTRESC();
}

}  // namespace

}  // namespace lessons::mean

void lessons::chapter_mean() {
  mean::explanation();
  mean::worked_example();
  while (CHR != 27) mean::exercise();
  CHR = '1';
  CH = '1';
}
