// Column multiplication of a three-digit number by a one-digit number: the worked example
// and the guided practice with its auxiliary exercise (CFL1B3), the practice digit by digit
// on the result row (CFL1B3T), and the marks and small text procedures they share.
#include "data/globals.h"
#include "input/ukltv.h"
#include "lessons/multiply.h"
#include "platform/crt.h"
#include "platform/graph.h"
#include "shell/shell.h"

std::int16_t GXX1 = 0, GYY1 = 0;

namespace {

std::int16_t A1 = 0, A2 = 0, A3 = 0;  // units, tens and hundreds digit of J1
std::int16_t B1 = 0;                  // the multiplier
std::int16_t AX = 0;                  // the multiplicand digit of the step
std::int16_t O1 = 0;                  // the tens digit carried into the step
std::int16_t K2 = 0;                  // the digit the step writes
std::int16_t I1 = 0;                  // the step, 1 = units
std::int16_t I2 = 0;                  // colour counter of the flashes
Str S1;                               // the last step's value; the whole product

// The colour flash: the text drawn 15 times at one place in colours 1 ... 15, with a pause
// after each drawing, so that it ends white.
void FLASH(int x, int y, const Str& t, std::int16_t ms) {
  for (I2 = 1; I2 <= 15; ++I2) {
    SETCOLOR(I2);
    OUTTEXTXY(x, y, t);
    DELAYF(ms);
  }
}

// Two texts flashed together, each followed by its pause.
void FLASH2(int xa, int ya, const Str& a, int xb, int yb, const Str& b, std::int16_t ms) {
  for (I2 = 1; I2 <= 15; ++I2) {
    SETCOLOR(I2);
    OUTTEXTXY(xa, ya, a);
    DELAYF(ms);
    OUTTEXTXY(xb, yb, b);
    DELAYF(ms);
  }
}

// The title bar with its title, and the light blue work area.
void FRAME(const Str& title) {
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(0, 0, GETMAXX(), 50);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY1(10, 20, title);
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(0, 55, GETMAXX(), GETMAXY() - 40);
}

// The dark blue box with the multiplicand, the sign, the multiplier and the line.
void COLUMN(std::int16_t X0, std::int16_t Y0, std::int16_t CW) {
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(X0 - 30, Y0 - 24, X0 + 85, Y0 + 95);
  SETCOLOR(14);
  A1 = J1 % 10;
  A3 = J1 / 100;
  A2 = J1 / 10 - 10 * A3;
  B1 = J2;
  S = CSA(A3) + CST(A2) + CST(A1);
  OUTTEXTXY(X0, Y0, S);
  OUTTEXTXY(X0 - CW - 10, Y0 + 2 * CW, "x"_t);
  OUTTEXTXY(X0 + 2 * CW, Y0 + 2 * CW, CST(B1));
  LINE(X0 - CW, Y0 + 3 * CW + 4, X0 + 3 * CW, Y0 + 3 * CW + 4);
}

void CLEAR_PROMPT() {
  SETFILLSTYLE(SOLIDFILL, 0);
  BAR(0, GETMAXY() - 40, GETMAXX(), GETMAXY());
}

void CLEAR9(int x1, int y1, int x2, int y2) {
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(x1, y1, x2, y2);
}

// The tick's two strokes from the point (px, py), in colours 11 ... 15.
// The closing of an exercise: the explanation, the auxiliary box and the work areas around
// the column are cleared to the body colour.
void CLEAR_CLOSING(std::int16_t X0, std::int16_t Y0, std::int16_t CW) {
  const int maxX = GETMAXX(), maxY = GETMAXY();
  CLEAR9(X1 + 353, Y1 + 39, maxX, Y1 + 122);
  CLEAR9(X0 + 90, 56, maxX, maxY - 40);
  CLEAR9(0, 56, X0 + 100, Y0 - 23);
  CLEAR9(X0 + 9 * CW, Y0 + 4 * CW - 10, X0 + 22 * CW, Y0 + 7 * CW + 10);
  CLEAR9(0, 260, 100, 350);
}

void TICK(int px, int py) {
  for (I2 = 11; I2 <= 15; ++I2) {
    SETCOLOR(I2);
    LINE(px + 80, py, px + 96, py + 16);
    LINE(px + 96, py + 16, px + 126, py - 16);
    DELAYF(50);
  }
}

// The I1-th digit of t counted from the right.
Str FROM_RIGHT(const Str& t, int k) {
  return t.copy(static_cast<int>(t.size()) - k + 1, 1);
}

}  // namespace

Str CSA(std::int32_t n) {
  const Str t = CST(n);
  return t == "0"_t ? " "_t : t;
}

void GOTOXY1(std::int16_t c, std::int16_t r) {
  GXX1 = static_cast<std::int16_t>(2 * c);
  GYY1 = static_cast<std::int16_t>(2 * r);
}

void WRITE1(const Str& t) {
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  OUTTEXTXY1(8 * GXX1, 8 * GYY1 - 16, t);
}

void VS() {
  if (SWTR != 2) return;
  const int px = 2 * RX, py = 2 * (RY - 16);
  const int c = GETPIXEL(px + 81, py + 1);
  CLEAR9(X1 + 353, Y1 + 39, GETMAXX(), Y1 + 122);
  CLEAR9(px + 80, py, px + 126, py + 16);
  if (c == 1) {
    SETFILLSTYLE(SOLIDFILL, 1);
    BAR(px + 80, py, 185, py + 19);
  }
  SETCOLOR(15);
  OUTTEXTXY(px + 150, py, " הפי "_t);
  TICK(px, py);
  SOUND(1000);
  DELAYF(100);
  NOSOUND();
}

void VSB() {
  if (SWTR != 2) return;
  const int px = 2 * RX, py = 2 * (RY - 16);
  CLEAR9(X1 + 353, Y1 + 39, GETMAXX(), Y1 + 122);
  for (I2 = 11; I2 <= 15; ++I2) {
    SETCOLOR(I2);
    LINE(px + 80, py, px + 110, py + 16);
    LINE(px + 80, py + 16, px + 110, py);
  }
  SOUND(100);
  DELAYF(100);
  NOSOUND();
}

void CFL1B3(std::int16_t X0, std::int16_t Y0, std::int16_t CW) {
  const int maxX = GETMAXX(), maxY = GETMAXY();
  X1 = X0;
  Y1 = Y0;
  CLEARDEVICE();
  FRAME(SWTR == 1 ? " לפכ תואמגוד"_t : " לפכ לוגרת "_t);

  CLEAR9(X0 + 90, 60, 600, Y0 + 5 * CW - 2);
  SETCOLOR(15);
  OUTTEXTXY(20, 64, SWTR == 1 ? "  םיבלשב ליגרתה ןורתפ          "_t : "םיבלשב ליגרתה תא רותפנ"_t);

  COLUMN(X0, Y0, CW);
  I = static_cast<std::uint16_t>(CST(J1).size());
  O1 = 0;

  for (I1 = 1; I1 <= static_cast<std::int16_t>(I); ++I1) {
    CLEAR9(X0 + 90, Y0 - 24, 600, Y0 + 5 * CW - 2);
    CLEAR9(X1 + 353, Y1 + 23, maxX, Y1 + 122);
    SETFILLSTYLE(SOLIDFILL, 1);
    BAR(X0 + 9 * CW, Y0 + 4 * CW - 10, X0 + 22 * CW, Y0 + 7 * CW + 10);

    SETCOLOR(14);
    OUTTEXTXY(240, 90, CST(I1) + " : בלש  "_t);
    OUTTEXTXY(240, 112, " רזע  ליגרת "_t);
    DELAYF(200);

    AX = I1 == 1 ? A1 : I1 == 2 ? A2 : A3;

    if (O1 > 0) {
      SETCOLOR(15);
      GOTOXY1(1, 17);
      WRITE1("         "_t + CST(B1) + " x "_t + CST(AX) + " ליגרתה תא בשחנ"_t);
      GOTOXY1(1, 18);
      WRITE1("         "_t + CST(O1) + "  ונרמשש  רפסמה  תא"_t);
      GOTOXY1(1, 19);
      WRITE1("           .הלפכמה םוכסל רבחנ"_t);
    }

    FLASH2(X0 + 2 * CW, Y0 + 2 * CW, CST(B1), X0 + 10 * CW, Y0 + 4 * CW, CST(B1), 100);
    SETCOLOR(15);
    OUTTEXTXY(X0 + 12 * CW, Y0 + 4 * CW, "x"_t);
    DELAYF(100);

    const Str digit = FROM_RIGHT(S, I1);
    FLASH2(X0 + 3 * CW - I1 * CW, Y0, digit, X0 + 14 * CW, Y0 + 4 * CW, digit, 100);

    const std::int16_t p = static_cast<std::int16_t>(B1 * AX);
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

    if (O1 > 0) {
      Str sum = CST(p) + " + "_t + CST(O1) + " = "_t;
      if (SWTR == 1) sum += CST(p + O1);
      FLASH(X0 + 10 * CW, Y0 + 6 * CW, sum, 100);
      if (SWTR == 2) {
        // A wrong sum only opens the field again: no cross, no tone.
        do {
          RX = 200;
          RY = static_cast<std::int16_t>((Y0 + 6 * CW) / 2 + 16);
          READNM();
        } while (J33 != p + O1);
        VS();
      }
    }

    K1 = 0;
    SETCOLOR(15);
    DELAYF(500);

    const std::int16_t v = static_cast<std::int16_t>(p + O1);
    if (I1 != static_cast<std::int16_t>(I)) {
      K1 = static_cast<std::int16_t>(v / 10);
      K2 = static_cast<std::int16_t>(v - 10 * K1);
      for (I2 = 1; I2 <= 15; ++I2) {
        SETCOLOR(I2);
        OUTTEXTXY(X0 + 3 * CW - I1 * CW, Y0 + 5 * CW - 10, CST(K2));
        DELAYF(100);
        if (K1 > 0) {
          SETCOLOR(15);
          SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
          OUTTEXTXY(X0 + 2 * CW - I1 * CW, Y0 - CW, CST(K1));
          SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
          DELAYF(100);
        }
      }
    } else {
      // The whole value: its last digit under this step's digit, a tens digit left of it.
      S1 = CST(v);
      FLASH(X0 + 4 * CW - I1 * CW - static_cast<int>(S1.size()) * CW, Y0 + 5 * CW - 10, S1, 100);
    }

    SETCOLOR(15);
    if (I1 == static_cast<std::int16_t>(I)) {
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
    CH = READKEY();  // any key goes on, Esc too

    CLEAR_PROMPT();
    CLEAR9(0, Y0 + 96, maxX, maxY - 40);
    O1 = K1;
  }

  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(X0, Y0 - CW, X0 + 5 * CW, Y0 - 1);
  CLEAR_CLOSING(X0, Y0, CW);

  FLASH(250, 180, "--->  תיפוס הבושת    "_t, 50);
  CLEAR_PROMPT();
  ENTRESC();
}

void CFL1B3T(std::int16_t X0, std::int16_t Y0, std::int16_t CW) {
  const int maxX = GETMAXX(), maxY = GETMAXY();
  X1 = X0;
  Y1 = Y0;
  O1 = 0;
  S1 = CSA(J1 * J2);
  const int n = static_cast<int>(CST(J1 * J2).size());

  CLEARDEVICE();
  FRAME(" לפכ לוגרת "_t);
  SETCOLOR(14);
  OUTTEXTXY(20, 390, ".םיבלשב ליגרתה תא רותפנ"_t);
  COLUMN(X0, Y0, CW);

  for (I1 = 1; I1 <= n; ++I1) {
    AX = I1 == 1 ? A1 : I1 == 2 ? A2 : I1 == 3 ? A3 : 0;
    // The box of the auxiliary exercise is not used here; clearing it removes the tick.
    CLEAR9(X0 + 9 * CW, Y0 + 4 * CW - 10, X0 + 22 * CW, Y0 + 7 * CW + 10);

    if (I1 < 4) {
      for (I2 = 5; I2 <= 15; ++I2) {
        SETCOLOR(I2);
        OUTTEXTXY(X0 + 2 * CW, Y0 + 2 * CW, CST(B1));
        DELAYF(100);
      }
      FLASH(X0 + 3 * CW - I1 * CW, Y0, FROM_RIGHT(S, I1), 100);
    }

    RX = static_cast<std::int16_t>((X0 + 3 * CW - I1 * CW) / 2);
    RY = static_cast<std::int16_t>((Y0 + 6 * CW) / 2);
    const Str expected = FROM_RIGHT(S1, I1);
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
    TICK(2 * RX, 2 * (RY - 16));

    K1 = 0;
    SETCOLOR(15);
    DELAYF(500);

    const std::int16_t v = static_cast<std::int16_t>(B1 * AX + O1);
    K1 = static_cast<std::int16_t>(v / 10);
    K2 = static_cast<std::int16_t>(v - 10 * K1);
    O1 = K1;

    // The carry replaces the one of the step before: its bar reaches over both places.
    const int xc = X0 + 2 * CW - I1 * CW;
    for (I2 = 1; I2 <= 15; ++I2) {
      SETCOLOR(I2);
      OUTTEXTXY(X0 + 3 * CW - I1 * CW, Y0 + 5 * CW - 10, CST(K2));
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
  CLEAR9(2 * RX + 60, 2 * (RY - 16) - 10, 2 * RX + 280, 2 * (RY - 16) + 50);

  if (n == 4) {
    ENTR();
    BEEP();
    CH = READKEY();
  } else {
    DELAYF(500);
  }

  CLEAR9(X0 + 9 * CW, Y0 + 4 * CW - 10, X0 + 22 * CW, Y0 + 7 * CW + 10);
  CLEAR_PROMPT();
  CLEAR9(0, Y0 + 96, maxX, maxY - 40);

  GOOD();

  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(X0, Y0 - CW, X0 + 5 * CW, Y0 - 1);
  BAR(X0 - 25, Y0 - CW, xn + 30, Y0 - CW + 9);
  CLEAR_CLOSING(X0, Y0, CW);

  FLASH(250, 180, "--->  תיפוסה האצותה "_t, 50);
  CLEAR_PROMPT();
  ENTRESC();
}
