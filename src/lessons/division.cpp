// The chapter of long division. A level menu (numbers up to 99 or up to 999) and a mode
// menu (worked examples or practice) lead to an exercise loop. Every exercise is written
// in the bracket layout: the dividend on the left, the divisor right of the bar, the
// quotient under the line, and the products and remainders step by step below the
// dividend. The menus speak Hebrew; the explanations and the practice instructions speak
// Portuguese.
#include "data/globals.h"
#include "input/ukltv.h"
#include "lessons/lessons.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "shell/shell.h"

namespace division {

Chr CH5;           // the key chosen at the level menu
std::int16_t Q2;   // level: 25 for dividends up to 99, 249 for dividends up to 999
Str S;             // the dividend's text
std::int16_t AA1;  // the dividend's offset in 16-pixel cells
std::int16_t K1;   // value of the partial number
std::int16_t K2;   // the next dividend digit to bring down (from 1)
std::int16_t K3;   // quotient digit of the step
std::int16_t K4;   // number of the step, from 0
std::int16_t K5;   // number of digits of the dividend
std::int16_t K2O;  // x of the number being worked on
Str S1;            // the step's product
Str S2;            // the digits brought down in the step
Str S3;            // the remainder the step began with

// Practice.
std::int16_t LK2;  // lowest place of the marker, and where it starts in the next step
std::int16_t K7;   // place of the marker
std::int16_t K6;   // the place chosen with Enter; the value of the last answer
Str S4;            // the answer text of the line editor
std::int16_t J77;  // the expected remainder digit

namespace {

std::int16_t VALUE(const Str& s) {
  int code = 0;
  return static_cast<std::int16_t>(VAL(s, code));
}

// A text drawn in the colours 1 to 15 in turn, ending white.
void FLASH(int x, int y, const Str& s, int d) {
  for (I = 1; I <= 15; ++I) {
    SETCOLOR(I);
    OUTTEXTXY(x, y, s);
    if (d > 0) DELAYF(static_cast<std::int16_t>(d));
  }
}

// The prompt to go on: any key will do.
void PAUSE() {
  ENTR();
  BEEP();
  READKEY();
  CLRENTR();
}

// One line of an explanation, at the left edge; OUTTEXTXY1 for the lines with ã or õ.
void LN(int y, const Str& s, bool wait) {
  OUTTEXTXY(6, y, s);
  if (wait) DELAYF(50);
}
void LN1(int y, const Str& s, bool wait) {
  OUTTEXTXY1(6, y, s);
  if (wait) DELAYF(50);
}

int MARKX(int place) {
  return (AA1 + 1 + place) * 16 - 6;
}

void LEVELMENU() {
  KOT1();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  SETCOLOR(14);
  OUTTEXTXY1(150, 25, "לפכ"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY(32, 96, "    דומיל תמר רחב "_t);
  MOVETO(32, 144);
  OUTTEXT1("<1>   99 דע םירפסמ קוליח"_t);
  MOVETO(32, 176);
  OUTTEXT1("<2>  999 דע םירפסמ קוליח"_t);
  SETCOLOR(14);
  OUTTEXTXY(20, GETMAXY() - 30, "Esc ................ האיצי"_t);
}

// Step 0 brings digits down: one when the first digit is at least the divisor, else two.
void TABLEA() {
  const Str d = CST(J2);
  LN(280, "1  בלש   "_t, true);
  LN(300, "Temos que \"baixar\" do número a ser "_t, true);
  LN(320, "dividido seu 1º algarismo. Se êle for"_t, true);
  LN(340, "menor do que o divisor "_t + d + ", temos que"_t, true);
  LN(360, "\"baixar\" os dois primeiros algarismos."_t, true);
  if (STRALL.size() == 1) {
    OUTTEXTXY(2, 380, "Nesta conta, \"baixamos\" o "_t + STRALL + "."_t);
  } else {
    LN(380, "Nesta conta, como "_t + STRALL.copy(1, 1) + " é menor do que "_t + d + ","_t, true);
    LN(400, "\"baixamos\" "_t + STRALL + "."_t, true);
  }
}

// A later step brings one digit down beside the remainder.
void TABLEB() {
  LN(280, CST(2 * K4 + 1) + " :בלש   "_t, true);
  LN(300, "\"Baixamos\" agora o "_t + S2 + " e juntamos"_t, true);
  LN(320, "ao resto "_t + S3 + ". Vamos dividir o número"_t, true);
  LN(340, "resultante "_t + STRALL + " pelo divisor "_t + CST(J2) + "."_t, true);
}

// The partial number is below the divisor: 0 into the quotient.
void TABLEC1() {
  const Str d = CST(J2);
  LN(280, CST(2 * K4 + 2) + " בלש    "_t, true);
  LN(300, "Como o número resultante "_t + STRALL + " é menor"_t, false);
  LN(320, "do que "_t + d + ", colocamos 0 sob a linha."_t, false);
  LN(340, "Como 0 x "_t + d + " = 0, "_t, false);
  LN(360, "colocamos também 0 sob o "_t + STRALL + "."_t, false);
}

// The partial number divides exactly.
void TABLEC2() {
  const Str d = CST(J2), v = CST(K1), c = CST(K3);
  LN(280, CST(2 * K4 + 2) + " בלש   "_t, true);
  LN(300, "Como "_t + v + " é divisível por "_t + d + ","_t, true);
  LN(320, "fazemos "_t + v + " "_t + "÷"_t + " "_t + d + " = "_t + c + "."_t, true);
  LN(340, "Colocamos o "_t + c + " sob a linha e "_t, true);
  LN(360, "subtraímos "_t + STRALL + " - "_t + S1 + "."_t, true);
}

// The partial number leaves a remainder.
void TABLEC3() {
  const Str d = CST(J2), c = CST(K3), r = CST(K1 - K3 * J2);
  LN(280, CST(2 * K4 + 2) + " בלש    "_t, true);
  LN1(300, "Sabemos que "_t + STRALL + " não é divisível por "_t + d + "."_t, true);
  LN(320, "O maior número divisível por "_t + d + ", e menor"_t, true);
  LN1(340,
      "do que "_t + STRALL + ", é "_t + S1 + ". Temos então "_t + S1 + " "_t + "÷"_t + " "_t + d +
          " = "_t + c + "."_t,
      true);
  LN(360, "Colocamos o "_t + c + " sob a linha e subtraímos"_t, true);
  LN(380, STRALL + " - "_t + S1 + ". Com o resto "_t + r + " vamos continuar"_t, true);
  LN1(400, "a divisão."_t, false);
}

// The last remainder is zero and no digit is left.
void TABLED() {
  LN1(380, "Como o resto da subtração é zero,"_t, true);
  LN1(400, "e não há mais algarismos a \"baixar\","_t, true);
  LN1(420,
      "a divisão está terminada: "_t + CST(J1) + " "_t + "÷"_t + " "_t + CST(J2) + " = "_t +
          CST(J1 / J2),
      true);
}

// An answer field of the practice: asked again, from the previous answer, until right.
void ASK(int width, std::int16_t expected) {
  K6 = 9999;
  do {
    INPUTSTRE(S4, width, RX / 8, RY / 8, TERM, CHK);
    K6 = VALUE(S4);
    if (K6 == expected)
      BEEP();
    else
      BOP();
  } while (K6 != expected);
}

}  // namespace

void HLKK(int X, int Y, int /*H*/) {
  CLEARDEVICE();
  SETCOLOR(15);
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(0, 0, GETMAXX(), 50);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  if (SWT == 1)
    OUTTEXTXY1(10, 20, "קוליח יליגרתל תואמגוד"_t);
  else
    OUTTEXTXY1(10, 20, "קוליח לוגרית"_t);
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(0, 55, GETMAXX(), GETMAXY() - 40);
  SETCOLOR(15);
  OUTTEXTXY(20, 64, "ליגרתה ןורתפ"_t);
  SETFILLSTYLE(SOLIDFILL, 1);
  BAR(X - 70, Y - 24, X + 101, Y + 200);
}

void GENEX() {
  if (Q2 == 25) {
    J2 = static_cast<std::int16_t>(3 + RANDOM(3));
    J3 = static_cast<std::int16_t>(11 + RANDOM(9));
  } else {
    J2 = static_cast<std::int16_t>(5 + RANDOM(5));
    J3 = static_cast<std::int16_t>((101 + RANDOM(899)) / J2);
  }
  J1 = static_cast<std::int16_t>(J2 * J3);
}

void LAYEX() {
  SETCOLOR(14);
  LINE(128, 93, 128, 109);
  LINE(128, 109, 176, 109);
  AA1 = J1 > 999 ? 0 : J1 > 99 ? 1 : 2;
  S = CST(J1);
  OUTTEXTXY((AA1 + 2) * 16, 96, S);
  OUTTEXTXY(144, 93, CST(J2));
}

void SHOWEX() {
  SETCOLOR(15);
  S = CST(J1);
  K2 = 1;
  STRALL = Str();
  K4 = 0;
  K2O = static_cast<std::int16_t>((AA1 + 2) * 16);
  ENTR();
  READKEY();
  K5 = static_cast<std::int16_t>(S.size());
  while (K2 <= K5) {
    K1 = 0;
    S2 = Str();
    S3 = STRALL;
    // Bring down: in the first step until the number reaches the divisor, later one digit.
    do {
      STRALL += S[K2 - 1];
      S2 += S[K2 - 1];
      K1 = VALUE(STRALL);
      FLASH((AA1 + 1 + K2) * 16, 96, Str::of(S[K2 - 1]), 0);
      ++K2;
    } while (K4 == 0 && K1 < J2);
    SETCOLOR(15);
    OUTTEXTXY(MARKX(K2), 86, "'"_t);
    SETFILLSTYLE(SOLIDFILL, 9);
    SETCOLOR(15);
    if (K4 == 0) {
      BAR(1, 260, GETMAXX(), GETMAXY() - 40);
      TABLEA();
    } else {
      BAR(1, 280, GETMAXX(), GETMAXY() - 40);
      TABLEB();
    }
    PAUSE();
    FLASH(K2O, 48 * K4 + 96, STRALL, 50);
    if (K4 > 0) PAUSE();

    SETFILLSTYLE(SOLIDFILL, 9);
    BAR(1, 260, GETMAXX(), GETMAXY() - 40);
    K3 = static_cast<std::int16_t>(K1 / J2);
    S1 = CST(K3 * J2);
    K2O = static_cast<std::int16_t>((AA1 + 1 + K2 - static_cast<int>(S1.size())) * 16);
    SETCOLOR(15);
    if (K1 < J2)
      TABLEC1();
    else if (K3 * J2 == K1)
      TABLEC2();
    else
      TABLEC3();
    PAUSE();
    if (!(K4 == 0 && K3 == 0)) FLASH((K4 + 9) * 16, 117, CST(K3), 50);

    SETCOLOR(15);
    OUTTEXTXY(K2O - 16, 48 * K4 + 112, "-"_t);
    FLASH(K2O, 48 * K4 + 112, S1, 50);
    DELAYF(200);
    LINE(K2O, 48 * K4 + 136, K2O + 32, 48 * K4 + 136);
    DELAYF(200);

    STRALL = CST(K1 - K3 * J2);
    const int x = (AA1 + 1 + K2 - static_cast<int>(STRALL.size())) * 16;
    FLASH(x, 48 * K4 + 144, STRALL, 50);
    K2O = static_cast<std::int16_t>(x);
    PAUSE();
    if (K2 > K5) {
      SETCOLOR(15);
      TABLED();
      PAUSE();
    }
    ++K4;
  }
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(1, 280, GETMAXX(), GETMAXY() - 40);
  FLASH(250, 120, "---> תיפוסה האצותה   "_t, 50);
  SETFILLSTYLE(SOLIDFILL, 0);
  BAR(0, GETMAXY() - 40, GETMAXX(), GETMAXY());
  ENTRESC();
}

void PRACEX() {
  SETCOLOR(15);
  OUTTEXTXY(250, 160, " <--   --> םיציחב שמתשה"_t);
  OUTTEXTXY(250, 180, "para mover o marcador '"_t);
  OUTTEXTXY(250, 200, "e Enter para \"baixar\""_t);
  OUTTEXTXY(250, 220, "os números a dividir."_t);
  OUTTEXTXY(250, 260, "Preencha os algarismos"_t);
  OUTTEXTXY(250, 280, "onde pedido, teclando"_t);
  OUTTEXTXY(250, 300, "Enter a cada etapa."_t);
  S = CST(J1);
  K2 = 1;
  STRALL = Str();
  K4 = 0;
  K2O = static_cast<std::int16_t>((AA1 + 2) * 16);
  K5 = static_cast<std::int16_t>(S.size());
  LK2 = 1;
  while (K2 <= K5) {
    K1 = 0;
    S2 = Str();
    S3 = STRALL;
    do {
      STRALL += S[K2 - 1];
      S2 += S[K2 - 1];
      K1 = VALUE(STRALL);
      ++K2;
    } while (K4 == 0 && K1 < J2);

    // The pupil shows with the marker how far the digits come down.
    K6 = 9999;
    K7 = LK2;
    do {
      while (!KEYPRESSED()) {
        SETCOLOR(RANDOM(15));
        OUTTEXTXY(MARKX(K7), 86, "'"_t);
        SETCOLOR(15);
        OUTTEXTXY(MARKX(K7), 86, "'"_t);
      }
      CH = READKEY();
      if (CH == 0) CH = READKEY();  // an arrow counts by its second code
      SETCOLOR(1);
      OUTTEXTXY(MARKX(K7), 86, "'"_t);
      if (CH == 13) {
        K6 = K7;
      } else if (CH == 'K') {
        if (K7 > LK2) --K7;
      } else if (CH == 'M') {
        if (K7 < 4) ++K7;
      }
      CH = ' ';
      LK2 = K2;
    } while (K6 != K2);
    SETCOLOR(15);
    OUTTEXTXY(MARKX(K7), 86, "'"_t);
    BEEP();
    FLASH((AA1 + K2) * 16, 96, Str::of(S[K2 - 2]), 0);
    FLASH(K2O, 48 * K4 + 96, STRALL, 50);

    K3 = static_cast<std::int16_t>(K1 / J2);
    S1 = CST(K3 * J2);
    K2O = static_cast<std::int16_t>((AA1 + 1 + K2 - static_cast<int>(S1.size())) * 16);

    RX = static_cast<std::int16_t>((K4 + 9) * 16 / 2);
    RY = 71;
    S4 = " "_t;
    ASK(1, K3);
    SETCOLOR(15);
    OUTTEXTXY((K4 + 9) * 16, 114, CST(K3));

    SETCOLOR(15);
    OUTTEXTXY(K2O - 16, 48 * K4 + 112, "-"_t);
    RX = static_cast<std::int16_t>(K2O / 2);
    RY = static_cast<std::int16_t>((48 * K4 + 128) / 2);
    S4 = "  "_t;
    ASK(static_cast<int>(S1.size()), static_cast<std::int16_t>(K3 * J2));
    SETCOLOR(15);
    OUTTEXTXY(K2O, 48 * K4 + 112, S1);
    LINE(K2O, 48 * K4 + 136, K2O + 32, 48 * K4 + 136);
    DELAYF(200);

    STRALL = CST(K1 - K3 * J2);
    const int x = (AA1 + 1 + K2 - static_cast<int>(STRALL.size())) * 16;
    RX = static_cast<std::int16_t>(x / 2);
    RY = static_cast<std::int16_t>((48 * K4 + 160) / 2);
    S4 = " "_t;
    J77 = VALUE(STRALL.copy(1, 1));
    ASK(1, J77);
    SETCOLOR(15);
    OUTTEXTXY(x, 48 * K4 + 144, STRALL);
    K2O = static_cast<std::int16_t>(x);
    ++K4;
  }

  SETCOLOR(15);
  OUTTEXTXY(144, 93, CST(J2));
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(1, 300, GETMAXX(), GETMAXY() - 40);
  BAR(20, 64, GETMAXX(), 80);
  BAR(250, 160, GETMAXX(), GETMAXY() - 40);
  SETCOLOR(15);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  OUTTEXTXY(40, 300, "Nome do aluno:"_t);
  OUTTEXTXY(40, 320, TNAME);
  OUTTEXTXY(346, 70, "Data: "_t + STDATE);
  for (I = 1; I <= 15; ++I) {
    SETCOLOR(I);
    OUTTEXTXY(250, 117, "--->  Resultado final"_t);
    DELAYF(20);
    OUTTEXTXY(350, 150, CST(J1) + " "_t + "÷"_t + " "_t + CST(J2) + " = "_t + CST(J1 / J2));
    DELAYF(20);
  }
  GOOD();
  SETFILLSTYLE(SOLIDFILL, 0);
  BAR(250, GETMAXY() - 40, GETMAXX(), GETMAXY());
  ENTRESC1();
}

}  // namespace division

void CHAPTER_DIVISION() {
  using namespace division;
  for (;;) {
    LEVELMENU();
    CH5 = READKEY();
    if (CH5 == 27) {
      CH5 = '1';
      CH = '1';
      return;
    }
    // The mark stands beside the chosen line; a key that is not a digit marks line 0.
    SETCOLOR(12);
    const int n = CH5 >= '0' && CH5 <= '9' ? CH5 - '0' : 0;
    OUTTEXTXY(1, 112 + 32 * n, ">"_t);
    if (CH5 < '1' || CH5 > '5') continue;
    Q2 = CH5 == '1' ? 25 : 249;

    SETCOLOR(15);
    OUTTEXTXY(16, 256, "          רחב "_t);
    OUTTEXTXY(16, 288, "<1>       תואמגוד"_t);
    OUTTEXTXY(16, 320, "<2>        לוגרית"_t);
    do {
      CH5 = READKEY();
    } while (CH5 != '1' && CH5 != '2');
    SWT = CH5 - '0';

    CHR = '1';
    while (CHR != 27) {
      HLKK(100, 110, 16);
      SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
      GENEX();
      LAYEX();
      if (SWT == 1)
        SHOWEX();
      else
        PRACEX();
    }
  }
}
