// The quick game (hidden menu key 9): multiplication or division exercises in coloured
// boxes at random places, each to be answered before it disappears. Speaks Portuguese.
//
// Its own variables are its State, declared in lessons/quick_game.h and reached here as own;
// the variables it shares with the rest of the program are those of data/globals.h.
#include "lessons/quick_game.h"

#include "common/common.h"
#include "data/globals.h"
#include "lessons/lessons.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/input_reads.h"

namespace lessons::quick_game {

namespace {

State own;

// The game's two kinds, "(1)" and "(2)", and the score question's "Sim (1)" and "Não (2)":
// a tap on a line is its number.
constexpr platform::touch_spot kGameSpots[] = {{0, 98, 639, 134, '1'}, {0, 135, 639, 175, '2'}};
constexpr platform::touch_spot kScoreSpots[] = {{0, 358, 639, 384, '1'}, {0, 385, 639, 415, '2'}};

// The stage text counts up to this; the game ends once it has shown it.
constexpr std::int16_t kStages = 100;

void title_strip() {
  CLEARDEVICE();
  SETFILLSTYLE(SOLIDFILL, 4);
  BAR(0, 5, GETMAXX(), 80);
  SETCOLOR(14);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  OUTTEXTXY(150, 20, "\"JOGO RAPIDO\""_t);
}

// A box colour: never yellow (random gives 0 ... 13), light green or light cyan.
std::int16_t box_colour() {
  std::int16_t c = static_cast<std::int16_t>(RANDOM(14));
  if (c == 10 || c == 11) c = 1;
  return c;
}

void game_choice() {
  title_strip();
  own.CHN = '1';
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(0, 85, GETMAXX(), 200);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY1(20, 110, "Jogo da Multiplicação (1)"_t);
  OUTTEXTXY1(20, 160, "Jogo da Divisão       (2)"_t);
  platform::input_reads({}, kGameSpots);
  own.SUG = READKEY();
  OUTTEXTXY(GETMAXX() - 30, 160, Str::of(own.SUG));
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(0, 205, GETMAXX(), 410);
  SETCOLOR(15);
  OUTTEXTXY(20, 230, "Este jogo contém exercícios rápidos."_t);
  OUTTEXTXY(20, 285, "Você deve resolvê-los antes que"_t);
  OUTTEXTXY(20, 315, "desapareçam da tela."_t);
  OUTTEXTXY(20, 370, "O jogo contém 100 exercícios."_t);
  ENTR();
  platform::input_reads({}, common::kEnterPromptSpots);
  READKEY();
}

void speed_choice() {
  title_strip();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(0, 90, GETMAXX(), 230);
  OUTTEXTXY(20, 110, "Contagem de pontos:"_t);
  OUTTEXTXY(20, 150, "Cada resposta certa conta 5 pontos"_t);
  OUTTEXTXY(20, 190, "mais o dobro da velocidade escolhida."_t);
  BAR(0, 235, GETMAXX(), 320);
  OUTTEXTXY(20, 250, "Escolha sua velocidade para responder"_t);
  OUTTEXTXY(20, 290, "apertando uma tecla de 1 a 9 :  "_t);
  platform::input_reads();
  CH = READKEY();
  OUTTEXTXY(GETMAXX() - 30, 290, Str::of(CH));
  own.ST1 = CH >= '1' && CH <= '9' ? Str::of(CH) : "1"_t;
  own.I4 = static_cast<std::int16_t>(common::parse_integer(own.ST1, own.RC));
  BAR(0, 325, GETMAXX(), 440);
  SETCOLOR(15);
  OUTTEXTXY1(20, 340, "Marcar a pontuação na tela ?"_t);
  OUTTEXTXY(20, 370, "Sim (1)"_t);
  OUTTEXTXY1(20, 400, "Não (2)"_t);
  platform::input_reads({}, kScoreSpots);
  own.SWN = READKEY();
  OUTTEXTXY(GETMAXX() - 30, 400, Str::of(own.SWN));
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(14);
  OUTTEXTXY(1, GETMAXY() - 10, "Para continuar: ENTER, para terminar: ESC"_t);
  platform::input_reads();
  CH = READKEY();
  RDCR();
}

// One tick's key: an answer is judged once it has as many digits as the result.
void take_key() {
  own.CHN = READKEY();
  CH = own.CHN;
  if (own.CHN == 27) return;
  own.ST2.push_back(own.CHN);
  if (own.ANS1 >= 10 && own.ST2.size() < 2) return;
  K = static_cast<std::int16_t>(common::parse_integer(own.ST2, own.RC));
  if (K == own.ANS1) {
    SOUND(1000);
    DELAYF(200);
    NOSOUND();
    own.NIKUD = static_cast<std::int16_t>(own.NIKUD + 5 + 2 * own.I4);
    DELAYF(100);
    SETFILLSTYLE(SOLIDFILL, 0);
    BAR(10, 400, 190, GETMAXY() - 40);
    own.I3 = 30;
  } else {
    SOUND(120);
    DELAYF(400);
    NOSOUND();
    own.ST2 = Str();
  }
}

void exercise() {
  SETTEXTSTYLE(TRIPLEXFONT, HORIZDIR, 6);
  own.I1 = static_cast<std::int16_t>(1 + RANDOM(8));
  own.I2 = static_cast<std::int16_t>(1 + RANDOM(8));
  K1 = static_cast<std::int16_t>(RANDOM(static_cast<std::uint16_t>(GETMAXX() - own.L1)));
  own.K2 = static_cast<std::int16_t>(RANDOM(static_cast<std::uint16_t>(GETMAXY() - own.L1)));
  DELAYF(20);
  own.CL = box_colour();
  SETFILLSTYLE(SOLIDFILL, own.CL);
  BAR(K1, own.K2, K1 + own.L1, own.K2 + own.L1 / 2);
  if (own.SUG == '1') {
    OUTTEXTXY(K1 + 30, own.K2 + 1, CST(own.I1) + "X"_t + CST(own.I2));
    own.ANS1 = static_cast<std::int16_t>(own.I1 * own.I2);
  } else {
    OUTTEXTXY(K1 + 30, own.K2 + 1, CST(own.I1 * own.I2) + "÷"_t + CST(own.I2));
    own.ANS1 = own.I1;
  }
  own.I3 = 1;
  own.ST2 = Str();
  platform::input_reads();
  while (own.I3 < 30 && own.CHN != 27) {
    DELAYF(static_cast<std::int16_t>(150 - 10 * own.I4));
    if (KEYPRESSED()) take_key();
    ++own.I3;
    DELAYF(static_cast<std::int16_t>(120 - 5 * own.I4));
  }
  own.CL = box_colour();
  SETFILLSTYLE(SOLIDFILL, own.CL);
  BAR(K1, own.K2, K1 + own.L1, own.K2 + own.L1 / 2);
  ++own.MONE;
  SETFILLSTYLE(SOLIDFILL, 0);
  BAR(480, 400, GETMAXX(), GETMAXY() - 40);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  if (own.SWN == '1') {
    OUTTEXTXY1(300, 400, "Sua pontuação:"_t + CST(own.NIKUD));
    SETFILLSTYLE(SOLIDFILL, 0);
    BAR(20, 400, GETMAXX() / 2 - 50, 420);
    OUTTEXTXY(20, 400, "Etapa "_t + CST(own.MONE) + "/100"_t);
  }
}

}  // namespace

State& state() {
  return own;
}

}  // namespace lessons::quick_game

void lessons::chapter_quick_game() {
  using namespace lessons::quick_game;  // the game's screens and its state, own
  game_choice();
  speed_choice();
  CLEARDEVICE();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(14);
  OUTTEXTXY(1, GETMAXY() - 10, "Para terminar: ESC"_t);
  own.L1 = 160;
  SETCOLOR(14);
  own.MONE = 1;
  own.NIKUD = 0;
  own.CHN = '1';
  // Esc at the last prompt plays no exercise; the game ends with Esc or once the stage
  // text has shown its last stage.
  while (CH != 27 && own.MONE < kStages) exercise();
  // The end: the bar takes the fill style the last bar left.
  BAR(270, 380, GETMAXX(), GETMAXY() - 20);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  if (own.SWN == '1') {
    OUTTEXTXY(238, 410, TNAME);
    OUTTEXTXY1(238, 440, "Sua pontuação final: "_t + CST(own.NIKUD));
  }
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  platform::input_reads();
  READKEY();
  CLEARDEVICE();
  CH = '1';
}
