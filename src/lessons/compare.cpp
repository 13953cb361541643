// Comparing expressions: two products or two quotients side by side, and the pupil presses
// the sign that belongs between them.
//
// Its own variables are its State, declared in lessons/compare.h and reached here as own;
// the variables it shares with the rest of the program are those of data/globals.h.
#include "lessons/compare.h"

#include "common/common.h"
#include "data/globals.h"
#include "lessons/lessons.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/input_reads.h"

namespace lessons::compare {

namespace {

// An answer is one of the three relations.
constexpr std::uint16_t kRelationKeys[] = {'<', '=', '>'};

State own;

// One factor: random(4 I1) + 3 I1.
std::int16_t factor() {
  return static_cast<std::int16_t>(RANDOM(static_cast<std::uint16_t>(4 * own.I1)) + 3 * own.I1);
}

// "a b" with an "x" drawn into the blank, 1 pixel to the left and 2 pixels up.
void draw_product(int x, std::int16_t a, std::int16_t b) {
  const Str sa = CST(a), sb = CST(b);
  OUTTEXTXY(x, 200, sa + " "_t + sb);
  OUTTEXTXY(x - 1, 198, Str::fill(sa.size(), ' ') + "x"_t + Str::fill(sb.size(), ' '));
}

// One exercise: two expressions, the pupil's sign, its judgement and the right sign.
void exercise() {
  CLEARDEVICE();
  own.KV = 2;
  SETFILLSTYLE(SOLIDFILL, 4);
  BAR(0, 5, 639, 80);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  SETCOLOR(14);
  OUTTEXTXY1(10, 10, " םייוטיב "_t);
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(0, 85, 639, 180);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  OUTTEXTXY(15, 96, "םיאתמה ןמיסה תא שקה"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  OUTTEXTXY(260, 140, "<      =      >"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY(260, 146, "     וא        וא"_t);
  SETFILLSTYLE(SOLIDFILL, 3);
  BAR(0, 185, 639, 360);

  K1 = factor();
  own.K2 = factor();
  own.K3 = factor();
  own.K4 = factor();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 4);
  SETFILLSTYLE(SOLIDFILL, 14);
  BAR(150, 190, 260, 232);
  BAR(430, 190, 540, 232);
  SETCOLOR(0);
  own.K5 = static_cast<std::int16_t>(RANDOM(2) + 1);
  if (own.K5 == 1) {
    draw_product(160, K1, own.K2);
    own.K6 = static_cast<std::int16_t>(K1 * own.K2);
    draw_product(440, own.K3, own.K4);
    own.K7 = static_cast<std::int16_t>(own.K3 * own.K4);
  } else {
    // Every division is exact: the dividend is a product of the divisor.
    BAR(120, 190, 260, 232);
    BAR(430, 190, 570, 232);
    OUTTEXTXY(130, 200, CST(K1 * own.K2) + "÷"_t + CST(own.K2));
    own.K6 = K1;
    OUTTEXTXY(440, 200, CST(own.K3 * own.K4) + "÷"_t + CST(own.K4));
    own.K7 = own.K3;
  }
  if (own.K6 > own.K7) CH1 = '>';
  if (own.K6 < own.K7) CH1 = '<';
  if (own.K6 == own.K7) CH1 = '=';

  // "," and "." share their keys with "<" and ">"; any other key is wrong and drawn as typed.
  SWT = 1;
  platform::input_reads(kRelationKeys);
  CH = READKEY();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 4);
  if (CH == '>' || CH == '.') {
    SWT = own.K6 > own.K7 ? 1 : 0;
    CH = '>';
  } else if (CH == '<' || CH == ',') {
    SWT = own.K6 < own.K7 ? 1 : 0;
    CH = '<';
  } else if (CH == '=') {
    SWT = own.K6 == own.K7 ? 1 : 0;
  } else {
    SWT = 0;
  }
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  SETCOLOR(14);
  OUTTEXTXY(320, 200, Str::of(CH));
  if (SWT == 0) {
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
    SETCOLOR(12);
    OUTTEXTXY(320, 200, "\\"_t);
    BAD();
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(14);
    OUTTEXTXY(1, 280, "הנוכנה הבושתה "_t);
  } else {
    GOOD();
  }
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  SETCOLOR(14);
  OUTTEXTXY(250, 280, CST(own.K6) + " "_t + Str::of(CH1) + " "_t + CST(own.K7));
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(14);
  OUTTEXTXY(300, 420, "האיציל-ESC  ךשמהל-ENTER שקה"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  platform::input_reads();
  CH = READKEY();
}

}  // namespace

State& state() {
  return own;
}

}  // namespace lessons::compare

void lessons::chapter_compare() {
  using namespace compare;
  own.I1 = 1;
  CH = '1';
  SWT = 1;
  while (CH != 27) exercise();
  CH = '1';
}
