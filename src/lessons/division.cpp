// The chapter of long division. A level menu (numbers up to 99 or up to 999) and a mode
// menu (worked examples or practice) lead to an exercise loop. Every exercise is written
// in the bracket layout: the dividend on the left, the divisor right of the bar, the
// quotient under the line, and the products and remainders step by step below the
// dividend. The menus speak Hebrew; the explanations and the practice instructions speak
// Portuguese.
//
// Its own variables are its State, declared in lessons/division.h and reached here as own;
// the variables it shares with the rest of the program are those of data/globals.h.
#include "lessons/division.h"

#include "common/common.h"
#include "data/globals.h"
#include "input/ukltv.h"
#include "lessons/lessons.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/input_reads.h"

namespace lessons::division {

namespace {

State own;

// The level menu's lines "<1>" and "<2>", and the mode menu's: a tap on one is its number.
constexpr platform::touch_spot kLevelSpots[] = {{0, 132, 639, 159, '1'}, {0, 160, 639, 191, '2'}};
constexpr platform::touch_spot kModeSpots[] = {{0, 276, 639, 303, '1'}, {0, 304, 639, 335, '2'}};

// The marker moves with the left and right arrows.
constexpr std::uint16_t kMarkerKeys[] = {platform::ext_key(75), platform::ext_key(77)};

std::int16_t value_of(const Str& s) {
  return static_cast<std::int16_t>(common::parse_integer(s));
}

// The prompt to go on: any key will do.
void wait_for_key() {
  ENTR();
  BEEP();
  platform::input_reads({}, common::kEnterPromptSpots);
  READKEY();
  CLRENTR();
}

// One line of an explanation, at the left edge; OUTTEXTXY1 for the lines with ã or õ.
void explain(int y, const Str& s, bool wait) {
  OUTTEXTXY(6, y, s);
  if (wait) DELAYF(50);
}
void explain_tilde(int y, const Str& s, bool wait) {
  OUTTEXTXY1(6, y, s);
  if (wait) DELAYF(50);
}

// The x of the marker "'" in front of the dividend's digit at place.
int marker_x(int place) {
  return (own.AA1 + 1 + place) * 16 - 6;
}

void draw_level_menu() {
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
void explain_first_step() {
  const Str d = CST(J2);
  explain(280, "1  בלש   "_t, true);
  explain(300, "Temos que \"baixar\" do número a ser "_t, true);
  explain(320, "dividido seu 1º algarismo. Se êle for"_t, true);
  explain(340, "menor do que o divisor "_t + d + ", temos que"_t, true);
  explain(360, "\"baixar\" os dois primeiros algarismos."_t, true);
  if (STRALL.size() == 1) {
    OUTTEXTXY(2, 380, "Nesta conta, \"baixamos\" o "_t + STRALL + "."_t);
  } else {
    explain(380, "Nesta conta, como "_t + STRALL.copy(1, 1) + " é menor do que "_t + d + ","_t,
            true);
    explain(400, "\"baixamos\" "_t + STRALL + "."_t, true);
  }
}

// A later step brings one digit down beside the remainder.
void explain_later_step() {
  explain(280, CST(2 * own.K4 + 1) + " :בלש   "_t, true);
  explain(300, "\"Baixamos\" agora o "_t + own.S2 + " e juntamos"_t, true);
  explain(320, "ao resto "_t + own.S3 + ". Vamos dividir o número"_t, true);
  explain(340, "resultante "_t + STRALL + " pelo divisor "_t + CST(J2) + "."_t, true);
}

// The partial number is below the divisor: 0 into the quotient.
void explain_zero_digit() {
  const Str d = CST(J2);
  explain(280, CST(2 * own.K4 + 2) + " בלש    "_t, true);
  explain(300, "Como o número resultante "_t + STRALL + " é menor"_t, false);
  explain(320, "do que "_t + d + ", colocamos 0 sob a linha."_t, false);
  explain(340, "Como 0 x "_t + d + " = 0, "_t, false);
  explain(360, "colocamos também 0 sob o "_t + STRALL + "."_t, false);
}

// The partial number divides exactly.
void explain_exact_division() {
  const Str d = CST(J2), v = CST(K1), c = CST(own.K3);
  explain(280, CST(2 * own.K4 + 2) + " בלש   "_t, true);
  explain(300, "Como "_t + v + " é divisível por "_t + d + ","_t, true);
  explain(320, "fazemos "_t + v + " "_t + "÷"_t + " "_t + d + " = "_t + c + "."_t, true);
  explain(340, "Colocamos o "_t + c + " sob a linha e "_t, true);
  explain(360, "subtraímos "_t + STRALL + " - "_t + own.S1 + "."_t, true);
}

// The partial number leaves a remainder.
void explain_remainder() {
  const Str d = CST(J2), c = CST(own.K3), r = CST(K1 - own.K3 * J2);
  explain(280, CST(2 * own.K4 + 2) + " בלש    "_t, true);
  explain_tilde(300, "Sabemos que "_t + STRALL + " não é divisível por "_t + d + "."_t, true);
  explain(320, "O maior número divisível por "_t + d + ", e menor"_t, true);
  explain_tilde(340,
                "do que "_t + STRALL + ", é "_t + own.S1 + ". Temos então "_t + own.S1 + " "_t +
                    "÷"_t + " "_t + d + " = "_t + c + "."_t,
                true);
  explain(360, "Colocamos o "_t + c + " sob a linha e subtraímos"_t, true);
  explain(380, STRALL + " - "_t + own.S1 + ". Com o resto "_t + r + " vamos continuar"_t, true);
  explain_tilde(400, "a divisão."_t, false);
}

// The last remainder is zero and no digit is left.
void explain_end() {
  explain_tilde(380, "Como o resto da subtração é zero,"_t, true);
  explain_tilde(400, "e não há mais algarismos a \"baixar\","_t, true);
  explain_tilde(420,
                "a divisão está terminada: "_t + CST(J1) + " "_t + "÷"_t + " "_t + CST(J2) +
                    " = "_t + CST(J1 / J2),
                true);
}

// An answer field of the practice: asked again, from the previous answer, until right.
void ask_until_right(int width, std::int16_t expected) {
  own.K6 = 9999;
  do {
    INPUTSTRE(own.S4, width, RX / 8, RY / 8, TERM, CHK);
    own.K6 = value_of(own.S4);
    if (own.K6 == expected)
      BEEP();
    else
      BOP();
  } while (own.K6 != expected);
}

// The step's start: from the remainder the step began with, the digits come down, in the
// first step until the partial number reaches the divisor, later one digit; shown flashes
// each digit as it comes down.
void bring_down(bool shown) {
  K1 = 0;
  own.S2 = Str();
  own.S3 = STRALL;
  do {
    STRALL += S[own.K2 - 1];
    own.S2 += S[own.K2 - 1];
    K1 = value_of(STRALL);
    if (shown) common::flash_text((own.AA1 + 1 + own.K2) * 16, 96, Str::of(S[own.K2 - 1]), 0);
    ++own.K2;
  } while (own.K4 == 0 && K1 < J2);
}

// The step's quotient digit and product, and the product's place right under the last
// digit brought down.
void work_out_step() {
  own.K3 = static_cast<std::int16_t>(K1 / J2);
  own.S1 = CST(own.K3 * J2);
  own.K2O =
      static_cast<std::int16_t>((own.AA1 + 1 + own.K2 - static_cast<int>(own.S1.size())) * 16);
}

// The step's remainder into STRALL; the x where it stands, under the last digit brought
// down.
int remainder_x() {
  STRALL = CST(K1 - own.K3 * J2);
  return (own.AA1 + 1 + own.K2 - static_cast<int>(STRALL.size())) * 16;
}

// The first step's state: the dividend's text, no digit brought down yet.
void start_steps() {
  S = CST(J1);
  own.K2 = 1;
  STRALL = Str();
  own.K4 = 0;
  own.K2O = static_cast<std::int16_t>((own.AA1 + 2) * 16);
  own.K5 = static_cast<std::int16_t>(S.size());
}

}  // namespace

State& state() {
  return own;
}

}  // namespace lessons::division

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

namespace lessons::division {

void generate_exercise() {
  if (own.Q2 == 25) {
    J2 = static_cast<std::int16_t>(3 + RANDOM(3));
    J3 = static_cast<std::int16_t>(11 + RANDOM(9));
  } else {
    J2 = static_cast<std::int16_t>(5 + RANDOM(5));
    J3 = static_cast<std::int16_t>((101 + RANDOM(899)) / J2);
  }
  J1 = static_cast<std::int16_t>(J2 * J3);
}

void lay_out_exercise() {
  SETCOLOR(14);
  LINE(128, 93, 128, 109);
  LINE(128, 109, 176, 109);
  own.AA1 = J1 > 999 ? 0 : J1 > 99 ? 1 : 2;
  S = CST(J1);
  OUTTEXTXY((own.AA1 + 2) * 16, 96, S);
  OUTTEXTXY(144, 93, CST(J2));
}

void show_worked_example() {
  SETCOLOR(15);
  start_steps();
  ENTR();
  platform::input_reads({}, common::kEnterPromptSpots);
  READKEY();
  while (own.K2 <= own.K5) {
    bring_down(true);
    SETCOLOR(15);
    OUTTEXTXY(marker_x(own.K2), 86, "'"_t);
    SETFILLSTYLE(SOLIDFILL, 9);
    SETCOLOR(15);
    if (own.K4 == 0) {
      BAR(1, 260, GETMAXX(), GETMAXY() - 40);
      explain_first_step();
    } else {
      BAR(1, 280, GETMAXX(), GETMAXY() - 40);
      explain_later_step();
    }
    wait_for_key();
    common::flash_text(own.K2O, 48 * own.K4 + 96, STRALL, 50);
    if (own.K4 > 0) wait_for_key();

    SETFILLSTYLE(SOLIDFILL, 9);
    BAR(1, 260, GETMAXX(), GETMAXY() - 40);
    work_out_step();
    SETCOLOR(15);
    if (K1 < J2)
      explain_zero_digit();
    else if (own.K3 * J2 == K1)
      explain_exact_division();
    else
      explain_remainder();
    wait_for_key();
    if (!(own.K4 == 0 && own.K3 == 0)) common::flash_text((own.K4 + 9) * 16, 117, CST(own.K3), 50);

    SETCOLOR(15);
    OUTTEXTXY(own.K2O - 16, 48 * own.K4 + 112, "-"_t);
    common::flash_text(own.K2O, 48 * own.K4 + 112, own.S1, 50);
    DELAYF(200);
    LINE(own.K2O, 48 * own.K4 + 136, own.K2O + 32, 48 * own.K4 + 136);
    DELAYF(200);

    const int x = remainder_x();
    common::flash_text(x, 48 * own.K4 + 144, STRALL, 50);
    own.K2O = static_cast<std::int16_t>(x);
    wait_for_key();
    if (own.K2 > own.K5) {
      SETCOLOR(15);
      explain_end();
      wait_for_key();
    }
    ++own.K4;
  }
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(1, 280, GETMAXX(), GETMAXY() - 40);
  common::flash_text(250, 120, "---> תיפוסה האצותה   "_t, 50);
  common::clear_prompt_strip();
  ENTRESC();
}

void practise() {
  SETCOLOR(15);
  OUTTEXTXY(250, 160, " <--   --> םיציחב שמתשה"_t);
  OUTTEXTXY(250, 180, "para mover o marcador '"_t);
  OUTTEXTXY(250, 200, "e Enter para \"baixar\""_t);
  OUTTEXTXY(250, 220, "os números a dividir."_t);
  OUTTEXTXY(250, 260, "Preencha os algarismos"_t);
  OUTTEXTXY(250, 280, "onde pedido, teclando"_t);
  OUTTEXTXY(250, 300, "Enter a cada etapa."_t);
  start_steps();
  own.LK2 = 1;
  while (own.K2 <= own.K5) {
    bring_down(false);

    // The pupil shows with the marker how far the digits come down.
    own.K6 = 9999;
    own.K7 = own.LK2;
    platform::input_reads(kMarkerKeys);
    do {
      while (!KEYPRESSED()) {
        SETCOLOR(RANDOM(15));
        OUTTEXTXY(marker_x(own.K7), 86, "'"_t);
        SETCOLOR(15);
        OUTTEXTXY(marker_x(own.K7), 86, "'"_t);
      }
      CH = READKEY();
      if (CH == 0) CH = READKEY();  // an arrow counts by its second code
      SETCOLOR(1);
      OUTTEXTXY(marker_x(own.K7), 86, "'"_t);
      if (CH == 13) {
        own.K6 = own.K7;
      } else if (CH == 'K') {
        if (own.K7 > own.LK2) --own.K7;
      } else if (CH == 'M') {
        if (own.K7 < 4) ++own.K7;
      }
      CH = ' ';
      own.LK2 = own.K2;
    } while (own.K6 != own.K2);
    SETCOLOR(15);
    OUTTEXTXY(marker_x(own.K7), 86, "'"_t);
    BEEP();
    common::flash_text((own.AA1 + own.K2) * 16, 96, Str::of(S[own.K2 - 2]), 0);
    common::flash_text(own.K2O, 48 * own.K4 + 96, STRALL, 50);

    work_out_step();

    RX = static_cast<std::int16_t>((own.K4 + 9) * 16 / 2);
    RY = 71;
    own.S4 = " "_t;
    ask_until_right(1, own.K3);
    SETCOLOR(15);
    OUTTEXTXY((own.K4 + 9) * 16, 114, CST(own.K3));

    SETCOLOR(15);
    OUTTEXTXY(own.K2O - 16, 48 * own.K4 + 112, "-"_t);
    RX = static_cast<std::int16_t>(own.K2O / 2);
    RY = static_cast<std::int16_t>((48 * own.K4 + 128) / 2);
    own.S4 = "  "_t;
    ask_until_right(static_cast<int>(own.S1.size()), static_cast<std::int16_t>(own.K3 * J2));
    SETCOLOR(15);
    OUTTEXTXY(own.K2O, 48 * own.K4 + 112, own.S1);
    LINE(own.K2O, 48 * own.K4 + 136, own.K2O + 32, 48 * own.K4 + 136);
    DELAYF(200);

    const int x = remainder_x();
    RX = static_cast<std::int16_t>(x / 2);
    RY = static_cast<std::int16_t>((48 * own.K4 + 160) / 2);
    own.S4 = " "_t;
    own.J77 = value_of(STRALL.copy(1, 1));
    ask_until_right(1, own.J77);
    SETCOLOR(15);
    OUTTEXTXY(x, 48 * own.K4 + 144, STRALL);
    own.K2O = static_cast<std::int16_t>(x);
    ++own.K4;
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
  common::flash_two(250, 117, "--->  Resultado final"_t, 350, 150,
                    CST(J1) + " "_t + "÷"_t + " "_t + CST(J2) + " = "_t + CST(J1 / J2), 20);
  GOOD();
  SETFILLSTYLE(SOLIDFILL, 0);
  BAR(250, GETMAXY() - 40, GETMAXX(), GETMAXY());
  ENTRESC1();
}

}  // namespace lessons::division

void lessons::chapter_division() {
  using namespace division;
  for (;;) {
    draw_level_menu();
    platform::input_reads({}, kLevelSpots);
    own.CH5 = READKEY();
    if (own.CH5 == 27) {
      own.CH5 = '1';
      CH = '1';
      return;
    }
    // The mark stands beside the chosen line; a key that is not a digit marks line 0.
    SETCOLOR(12);
    const int n = own.CH5 >= '0' && own.CH5 <= '9' ? own.CH5 - '0' : 0;
    OUTTEXTXY(1, 112 + 32 * n, ">"_t);
    if (own.CH5 < '1' || own.CH5 > '5') continue;
    own.Q2 = own.CH5 == '1' ? 25 : 249;

    SETCOLOR(15);
    OUTTEXTXY(16, 256, "          רחב "_t);
    OUTTEXTXY(16, 288, "<1>       תואמגוד"_t);
    OUTTEXTXY(16, 320, "<2>        לוגרית"_t);
    do {
      platform::input_reads({}, kModeSpots);
      own.CH5 = READKEY();
    } while (own.CH5 != '1' && own.CH5 != '2');
    SWT = own.CH5 - '0';

    CHR = '1';
    while (CHR != 27) {
      HLKK(100, 110, 16);
      SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
      generate_exercise();
      lay_out_exercise();
      if (SWT == 1)
        show_worked_example();
      else
        practise();
    }
  }
}
