// Column multiplication of a three-digit number by a one-digit number: the worked example
// and the guided practice with its auxiliary exercise (CFL1B3), the practice digit by digit
// on the result row (CFL1B3T), and the marks and small text procedures they share.
//
// Its own variables are its State, declared in lessons/multiply.h and reached here as own;
// the variables it shares with the rest of the program are those of data/globals.h.
#include "common/common.h"
#include "data/globals.h"
#include "input/ukltv.h"
#include "lessons/multiply.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/input_reads.h"

namespace lessons::column_multiply {

namespace {

State own;

// The title bar with its title, and the light blue work area.
void draw_frame(const Str& title) {
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(0, 0, GETMAXX(), 50);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY1(10, 20, title);
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(0, 55, GETMAXX(), GETMAXY() - 40);
}

// The dark blue box with the multiplicand, the sign, the multiplier and the line.
void draw_column(std::int16_t X0, std::int16_t Y0, std::int16_t CW) {
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(X0 - 30, Y0 - 24, X0 + 85, Y0 + 95);
  SETCOLOR(14);
  own.A1 = J1 % 10;
  own.A3 = J1 / 100;
  own.A2 = J1 / 10 - 10 * own.A3;
  own.B1 = J2;
  S = CSA(own.A3) + CST(own.A2) + CST(own.A1);
  OUTTEXTXY(X0, Y0, S);
  OUTTEXTXY(X0 - CW - 10, Y0 + 2 * CW, "x"_t);
  OUTTEXTXY(X0 + 2 * CW, Y0 + 2 * CW, CST(own.B1));
  LINE(X0 - CW, Y0 + 3 * CW + 4, X0 + 3 * CW, Y0 + 3 * CW + 4);
}

// A light blue bar, the colour of the work area.
void clear_light_blue(int x1, int y1, int x2, int y2) {
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(x1, y1, x2, y2);
}

// The closing of an exercise: the explanation, the auxiliary box and the work areas around
// the column are cleared to the body colour.
void clear_closing(std::int16_t X0, std::int16_t Y0, std::int16_t CW) {
  const int maxX = GETMAXX(), maxY = GETMAXY();
  clear_light_blue(X1 + 353, Y1 + 39, maxX, Y1 + 122);
  clear_light_blue(X0 + 90, 56, maxX, maxY - 40);
  clear_light_blue(0, 56, X0 + 100, Y0 - 23);
  clear_light_blue(X0 + 9 * CW, Y0 + 4 * CW - 10, X0 + 22 * CW, Y0 + 7 * CW + 10);
  clear_light_blue(0, 260, 100, 350);
}

// The end of an exercise: the work areas cleared, the final arrow with its text flashed,
// then the prompt that decides between the next exercise and the menu.
void close_exercise(std::int16_t X0, std::int16_t Y0, std::int16_t CW, const Str& arrow) {
  clear_closing(X0, Y0, CW);
  common::flash_text(250, 180, arrow, 50);
  common::clear_prompt_strip();
  ENTRESC();
}

// The tick's two strokes from the point (px, py), in colours 11 ... 15.
void draw_tick(int px, int py) {
  for (own.I2 = 11; own.I2 <= 15; ++own.I2) {
    SETCOLOR(own.I2);
    LINE(px + 80, py, px + 96, py + 16);
    LINE(px + 96, py + 16, px + 126, py - 16);
    DELAYF(50);
  }
}

// The k-th digit of t counted from the right.
Str digit_from_right(const Str& t, int k) {
  return t.copy(static_cast<int>(t.size()) - k + 1, 1);
}

}  // namespace

State& state() {
  return own;
}

}  // namespace lessons::column_multiply

// The procedures below carry the chapter's own names; they reach its state as own.
using lessons::column_multiply::own;

Str CSA(std::int32_t n) {
  const Str t = CST(n);
  return t == "0"_t ? " "_t : t;
}

void GOTOXY1(std::int16_t c, std::int16_t r) {
  own.GXX1 = static_cast<std::int16_t>(2 * c);
  own.GYY1 = static_cast<std::int16_t>(2 * r);
}

void WRITE1(const Str& t) {
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  OUTTEXTXY1(8 * own.GXX1, 8 * own.GYY1 - 16, t);
}

void VS() {
  using namespace lessons::column_multiply;  // the column's drawing helpers
  if (SWTR != 2) return;
  const int px = 2 * RX, py = 2 * (RY - 16);
  const int c = GETPIXEL(px + 81, py + 1);
  clear_light_blue(X1 + 353, Y1 + 39, GETMAXX(), Y1 + 122);
  clear_light_blue(px + 80, py, px + 126, py + 16);
  if (c == 1) {
    SETFILLSTYLE(SOLIDFILL, 1);
    BAR(px + 80, py, 185, py + 19);
  }
  SETCOLOR(15);
  OUTTEXTXY(px + 150, py, " הפי "_t);
  draw_tick(px, py);
  SOUND(1000);
  DELAYF(100);
  NOSOUND();
}

void VSB() {
  using namespace lessons::column_multiply;  // the column's drawing helpers
  if (SWTR != 2) return;
  const int px = 2 * RX, py = 2 * (RY - 16);
  clear_light_blue(X1 + 353, Y1 + 39, GETMAXX(), Y1 + 122);
  for (own.I2 = 11; own.I2 <= 15; ++own.I2) {
    SETCOLOR(own.I2);
    LINE(px + 80, py, px + 110, py + 16);
    LINE(px + 80, py + 16, px + 110, py);
  }
  SOUND(100);
  DELAYF(100);
  NOSOUND();
}

void CFL1B3(std::int16_t X0, std::int16_t Y0, std::int16_t CW) {
  using namespace lessons::column_multiply;  // the column's drawing helpers
  const int maxX = GETMAXX(), maxY = GETMAXY();
  X1 = X0;
  Y1 = Y0;
  CLEARDEVICE();
  draw_frame(SWTR == 1 ? " לפכ תואמגוד"_t : " לפכ לוגרת "_t);

  clear_light_blue(X0 + 90, 60, 600, Y0 + 5 * CW - 2);
  SETCOLOR(15);
  OUTTEXTXY(20, 64, SWTR == 1 ? "  םיבלשב ליגרתה ןורתפ          "_t : "םיבלשב ליגרתה תא רותפנ"_t);

  draw_column(X0, Y0, CW);
  I = static_cast<std::uint16_t>(CST(J1).size());
  own.O1 = 0;

  for (own.I1 = 1; own.I1 <= static_cast<std::int16_t>(I); ++own.I1) {
    clear_light_blue(X0 + 90, Y0 - 24, 600, Y0 + 5 * CW - 2);
    clear_light_blue(X1 + 353, Y1 + 23, maxX, Y1 + 122);
    SETFILLSTYLE(SOLIDFILL, 1);
    BAR(X0 + 9 * CW, Y0 + 4 * CW - 10, X0 + 22 * CW, Y0 + 7 * CW + 10);

    SETCOLOR(14);
    OUTTEXTXY(240, 90, CST(own.I1) + " : בלש  "_t);
    OUTTEXTXY(240, 112, " רזע  ליגרת "_t);
    DELAYF(200);

    own.AX = own.I1 == 1 ? own.A1 : own.I1 == 2 ? own.A2 : own.A3;

    if (own.O1 > 0) {
      SETCOLOR(15);
      GOTOXY1(1, 17);
      WRITE1("         "_t + CST(own.B1) + " x "_t + CST(own.AX) + " ליגרתה תא בשחנ"_t);
      GOTOXY1(1, 18);
      WRITE1("         "_t + CST(own.O1) + "  ונרמשש  רפסמה  תא"_t);
      GOTOXY1(1, 19);
      WRITE1("           .הלפכמה םוכסל רבחנ"_t);
    }

    common::flash_two(X0 + 2 * CW, Y0 + 2 * CW, CST(own.B1), X0 + 10 * CW, Y0 + 4 * CW, CST(own.B1),
                      100);
    SETCOLOR(15);
    OUTTEXTXY(X0 + 12 * CW, Y0 + 4 * CW, "x"_t);
    DELAYF(100);

    const Str digit = digit_from_right(S, own.I1);
    common::flash_two(X0 + 3 * CW - own.I1 * CW, Y0, digit, X0 + 14 * CW, Y0 + 4 * CW, digit, 100);

    const std::int16_t p = static_cast<std::int16_t>(own.B1 * own.AX);
    if (SWTR == 1) {
      OUTTEXTXY(X0 + 16 * CW, Y0 + 4 * CW, " = "_t + CST(p));
      DELAYF(100);
    } else {
      do {
        OUTTEXTXY(X0 + 16 * CW, Y0 + 4 * CW, " = "_t);
        RX = 200;
        RY = static_cast<std::int16_t>((Y0 + 4 * CW) / 2 + 16);
        READNM();
        if (J33 != p) VSB();
      } while (J33 != p);
      VS();
    }
    DELAYF(300);

    if (own.O1 > 0) {
      Str sum = CST(p) + " + "_t + CST(own.O1) + " = "_t;
      if (SWTR == 1) sum += CST(p + own.O1);
      common::flash_text(X0 + 10 * CW, Y0 + 6 * CW, sum, 100);
      if (SWTR == 2) {
        // A wrong sum only opens the field again: no cross, no tone.
        do {
          RX = 200;
          RY = static_cast<std::int16_t>((Y0 + 6 * CW) / 2 + 16);
          READNM();
        } while (J33 != p + own.O1);
        VS();
      }
    }

    K1 = 0;
    SETCOLOR(15);
    DELAYF(500);

    const std::int16_t v = static_cast<std::int16_t>(p + own.O1);
    if (own.I1 != static_cast<std::int16_t>(I)) {
      K1 = static_cast<std::int16_t>(v / 10);
      own.K2 = static_cast<std::int16_t>(v - 10 * K1);
      for (own.I2 = 1; own.I2 <= 15; ++own.I2) {
        SETCOLOR(own.I2);
        OUTTEXTXY(X0 + 3 * CW - own.I1 * CW, Y0 + 5 * CW - 10, CST(own.K2));
        DELAYF(100);
        if (K1 > 0) {
          SETCOLOR(15);
          SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
          OUTTEXTXY(X0 + 2 * CW - own.I1 * CW, Y0 - CW, CST(K1));
          SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
          DELAYF(100);
        }
      }
    } else {
      // The whole value: its last digit under this step's digit, a tens digit left of it.
      own.S1 = CST(v);
      common::flash_text(X0 + 4 * CW - own.I1 * CW - static_cast<int>(own.S1.size()) * CW,
                         Y0 + 5 * CW - 10, own.S1, 100);
    }

    SETCOLOR(15);
    if (own.I1 == static_cast<std::int16_t>(I)) {
      GOTOXY1(1, 21);
      WRITE1(" בותכנ רזעה ליגרת תאצות תא"_t);
      DELAYF(400);
      GOTOXY1(1, 22);
      WRITE1("           . ליגרתה תאצותב"_t);
      DELAYF(400);
    } else {
      GOTOXY1(1, 21);
      WRITE1(".האצותב םושרנ תודיחיה תרפס תא"_t);
      DELAYF(400);
      DELAYF(400);
    }
    if (K1 > 0) {
      GOTOXY1(1, 25);
      WRITE1("       רוכזנ "_t + CST(K1) + " תורשעה תרפס תא"_t);
      DELAYF(800);
      GOTOXY1(1, 26);
      WRITE1("          .האבה הלועפה עוציבל"_t);
      DELAYF(400);
    }

    ENTR();
    BEEP();
    platform::input_reads({}, common::kEnterPromptSpots);
    CH = READKEY();  // any key goes on, Esc too

    common::clear_prompt_strip();
    clear_light_blue(0, Y0 + 96, maxX, maxY - 40);
    own.O1 = K1;
  }

  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(X0, Y0 - CW, X0 + 5 * CW, Y0 - 1);
  close_exercise(X0, Y0, CW, "--->  תיפוס הבושת    "_t);
}

void CFL1B3T(std::int16_t X0, std::int16_t Y0, std::int16_t CW) {
  using namespace lessons::column_multiply;  // the column's drawing helpers
  const int maxX = GETMAXX(), maxY = GETMAXY();
  X1 = X0;
  Y1 = Y0;
  own.O1 = 0;
  own.S1 = CSA(J1 * J2);
  const int n = static_cast<int>(CST(J1 * J2).size());

  CLEARDEVICE();
  draw_frame(" לפכ לוגרת "_t);
  SETCOLOR(14);
  OUTTEXTXY(20, 390, ".םיבלשב ליגרתה תא רותפנ"_t);
  draw_column(X0, Y0, CW);

  for (own.I1 = 1; own.I1 <= n; ++own.I1) {
    own.AX = own.I1 == 1 ? own.A1 : own.I1 == 2 ? own.A2 : own.I1 == 3 ? own.A3 : 0;
    // The box of the auxiliary exercise is not used here; clearing it removes the tick.
    clear_light_blue(X0 + 9 * CW, Y0 + 4 * CW - 10, X0 + 22 * CW, Y0 + 7 * CW + 10);

    if (own.I1 < 4) {
      for (own.I2 = 5; own.I2 <= 15; ++own.I2) {
        SETCOLOR(own.I2);
        OUTTEXTXY(X0 + 2 * CW, Y0 + 2 * CW, CST(own.B1));
        DELAYF(100);
      }
      common::flash_text(X0 + 3 * CW - own.I1 * CW, Y0, digit_from_right(S, own.I1), 100);
    }

    RX = static_cast<std::int16_t>((X0 + 3 * CW - own.I1 * CW) / 2);
    RY = static_cast<std::int16_t>((Y0 + 6 * CW) / 2);
    const Str expected = digit_from_right(own.S1, own.I1);
    STRALL = "_"_t;
    while (!(STRALL == expected)) {
      // A wrong character stays in the field when it opens again.
      INPUTSTRE(STRALL, 1, RX / 8, RY / 8, TERM, CHK);
      SOUND(STRALL == expected ? 1000 : 100);
      DELAYF(100);
      NOSOUND();
    }

    RX = static_cast<std::int16_t>(RX + 30);
    RY = static_cast<std::int16_t>(RY + 10);
    SETCOLOR(15);
    OUTTEXTXY(2 * RX + 150, 2 * (RY - 16), " הפי "_t);
    draw_tick(2 * RX, 2 * (RY - 16));

    K1 = 0;
    SETCOLOR(15);
    DELAYF(500);

    const std::int16_t v = static_cast<std::int16_t>(own.B1 * own.AX + own.O1);
    K1 = static_cast<std::int16_t>(v / 10);
    own.K2 = static_cast<std::int16_t>(v - 10 * K1);
    own.O1 = K1;

    // The carry replaces the one of the step before: its bar reaches over both places.
    const int xc = X0 + 2 * CW - own.I1 * CW;
    for (own.I2 = 1; own.I2 <= 15; ++own.I2) {
      SETCOLOR(own.I2);
      OUTTEXTXY(X0 + 3 * CW - own.I1 * CW, Y0 + 5 * CW - 10, CST(own.K2));
      DELAYF(100);
      if (K1 > 0) {
        SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
        SETCOLOR(15);
        SETFILLSTYLE(SOLIDFILL, 1);
        BAR(xc, Y0 - CW, xc + 30, Y0 - CW + 9);
        OUTTEXTXY(xc, Y0 - CW, CST(K1));
        SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
        DELAYF(100);
      }
    }
  }

  SETCOLOR(15);
  const int xn = X0 + 2 * CW - n * CW;
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(xn, Y0 - CW, xn + 30, Y0 - CW + 9);
  clear_light_blue(2 * RX + 60, 2 * (RY - 16) - 10, 2 * RX + 280, 2 * (RY - 16) + 50);

  if (n == 4) {
    ENTR();
    BEEP();
    platform::input_reads({}, common::kEnterPromptSpots);
    CH = READKEY();
  } else {
    DELAYF(500);
  }

  clear_light_blue(X0 + 9 * CW, Y0 + 4 * CW - 10, X0 + 22 * CW, Y0 + 7 * CW + 10);
  common::clear_prompt_strip();
  clear_light_blue(0, Y0 + 96, maxX, maxY - 40);

  GOOD();

  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(X0, Y0 - CW, X0 + 5 * CW, Y0 - 1);
  BAR(X0 - 25, Y0 - CW, xn + 30, Y0 - CW + 9);
  close_exercise(X0, Y0, CW, "--->  תיפוסה האצותה "_t);
}
