// Comparing expressions: two products or two quotients side by side, and the pupil presses
// the sign that belongs between them.
#include "data/globals.h"
#include "lessons/lessons.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "shell/shell.h"

namespace {

std::int16_t K1, K2, K3, K4;  // the four factors, each 3 .. 6
std::int16_t K5;              // the form: 1 products, 2 quotients
std::int16_t K6, K7;          // the values of the left and the right expression
std::int16_t KV;              // layout factor
std::int16_t I1;              // difficulty factor: the factors are random(4 I1) + 3 I1

std::int16_t FACTOR() {
  return static_cast<std::int16_t>(RANDOM(static_cast<std::uint16_t>(4 * I1)) + 3 * I1);
}

// "a b" with an "x" drawn into the blank, 1 pixel to the left and 2 pixels up.
void PRODUCT(int x, std::int16_t a, std::int16_t b) {
  const Str sa = CST(a), sb = CST(b);
  OUTTEXTXY(x, 200, sa + " "_t + sb);
  OUTTEXTXY(x - 1, 198, Str::fill(sa.size(), ' ') + "x"_t + Str::fill(sb.size(), ' '));
}

void COMPARE_EXERCISE() {
  CLEARDEVICE();
  KV = 2;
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

  K1 = FACTOR();
  K2 = FACTOR();
  K3 = FACTOR();
  K4 = FACTOR();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 4);
  SETFILLSTYLE(SOLIDFILL, 14);
  BAR(150, 190, 260, 232);
  BAR(430, 190, 540, 232);
  SETCOLOR(0);
  K5 = static_cast<std::int16_t>(RANDOM(2) + 1);
  if (K5 == 1) {
    PRODUCT(160, K1, K2);
    K6 = static_cast<std::int16_t>(K1 * K2);
    PRODUCT(440, K3, K4);
    K7 = static_cast<std::int16_t>(K3 * K4);
  } else {
    // Every division is exact: the dividend is a product of the divisor.
    BAR(120, 190, 260, 232);
    BAR(430, 190, 570, 232);
    OUTTEXTXY(130, 200, CST(K1 * K2) + "÷"_t + CST(K2));
    K6 = K1;
    OUTTEXTXY(440, 200, CST(K3 * K4) + "÷"_t + CST(K4));
    K7 = K3;
  }
  if (K6 > K7) CH1 = '>';
  if (K6 < K7) CH1 = '<';
  if (K6 == K7) CH1 = '=';

  // "," and "." share their keys with "<" and ">"; any other key is wrong and drawn as typed.
  SWT = 1;
  CH = READKEY();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 4);
  if (CH == '>' || CH == '.') {
    SWT = K6 > K7 ? 1 : 0;
    CH = '>';
  } else if (CH == '<' || CH == ',') {
    SWT = K6 < K7 ? 1 : 0;
    CH = '<';
  } else if (CH == '=') {
    SWT = K6 == K7 ? 1 : 0;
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
  OUTTEXTXY(250, 280, CST(K6) + " "_t + Str::of(CH1) + " "_t + CST(K7));
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(14);
  OUTTEXTXY(300, 420, "האיציל-ESC  ךשמהל-ENTER שקה"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  CH = READKEY();
}

}  // namespace

void CHAPTER_COMPARE() {
  I1 = 1;
  CH = '1';
  SWT = 1;
  while (CH != 27) COMPARE_EXERCISE();
  CH = '1';
}
