// The quick game (hidden menu key 9): multiplication or division exercises in coloured
// boxes at random places, each to be answered before it disappears. Speaks Portuguese.
#include "data/globals.h"
#include "lessons/lessons.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "shell/shell.h"

namespace {

Chr SUG;              // the game: '1' multiplication, any other key division
std::int16_t I4;      // speed 1 ... 9
Str ST1;              // the speed key as a text
Chr SWN;              // '1': the score is shown during the game
std::int16_t MONE;    // stage counter
std::int16_t NIKUD;   // score
std::int16_t I1, I2;  // the two factors of the exercise
std::int16_t ANS1;    // the expected answer
Str ST2;              // the keys typed for the current exercise
std::int16_t I3;      // tick counter of the current exercise
std::int16_t K2;      // top of the exercise box (K1 is its left edge)
std::int16_t L1;      // box width; the height is half of it
std::int16_t CL;      // box colour
Chr CHN;              // the last key read during an exercise
int RC;               // error position of the answer's conversion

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
  CHN = '1';
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(0, 85, GETMAXX(), 200);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY1(20, 110, "Jogo da Multiplicação (1)"_t);
  OUTTEXTXY1(20, 160, "Jogo da Divisão       (2)"_t);
  SUG = READKEY();
  OUTTEXTXY(GETMAXX() - 30, 160, Str::of(SUG));
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(0, 205, GETMAXX(), 410);
  SETCOLOR(15);
  OUTTEXTXY(20, 230, "Este jogo contém exercícios rápidos."_t);
  OUTTEXTXY(20, 285, "Você deve resolvê-los antes que"_t);
  OUTTEXTXY(20, 315, "desapareçam da tela."_t);
  OUTTEXTXY(20, 370, "O jogo contém 100 exercícios."_t);
  ENTR();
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
  CH = READKEY();
  OUTTEXTXY(GETMAXX() - 30, 290, Str::of(CH));
  ST1 = CH >= '1' && CH <= '9' ? Str::of(CH) : "1"_t;
  I4 = static_cast<std::int16_t>(VAL(ST1, RC));
  BAR(0, 325, GETMAXX(), 440);
  SETCOLOR(15);
  OUTTEXTXY1(20, 340, "Marcar a pontuação na tela ?"_t);
  OUTTEXTXY(20, 370, "Sim (1)"_t);
  OUTTEXTXY1(20, 400, "Não (2)"_t);
  SWN = READKEY();
  OUTTEXTXY(GETMAXX() - 30, 400, Str::of(SWN));
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(14);
  OUTTEXTXY(1, GETMAXY() - 10, "Para continuar: ENTER, para terminar: ESC"_t);
  CH = READKEY();
  RDCR();
}

// One tick's key: an answer is judged once it has as many digits as the result.
void take_key() {
  CHN = READKEY();
  CH = CHN;
  if (CHN == 27) return;
  ST2.push_back(CHN);
  if (ANS1 >= 10 && ST2.size() < 2) return;
  K = static_cast<std::int16_t>(VAL(ST2, RC));
  if (K == ANS1) {
    SOUND(1000);
    DELAYF(200);
    NOSOUND();
    NIKUD = static_cast<std::int16_t>(NIKUD + 5 + 2 * I4);
    DELAYF(100);
    SETFILLSTYLE(SOLIDFILL, 0);
    BAR(10, 400, 190, GETMAXY() - 40);
    I3 = 30;
  } else {
    SOUND(120);
    DELAYF(400);
    NOSOUND();
    ST2 = Str();
  }
}

void exercise() {
  SETTEXTSTYLE(TRIPLEXFONT, HORIZDIR, 6);
  I1 = static_cast<std::int16_t>(1 + RANDOM(8));
  I2 = static_cast<std::int16_t>(1 + RANDOM(8));
  K1 = static_cast<std::int16_t>(RANDOM(static_cast<std::uint16_t>(GETMAXX() - L1)));
  K2 = static_cast<std::int16_t>(RANDOM(static_cast<std::uint16_t>(GETMAXY() - L1)));
  DELAYF(20);
  CL = box_colour();
  SETFILLSTYLE(SOLIDFILL, CL);
  BAR(K1, K2, K1 + L1, K2 + L1 / 2);
  if (SUG == '1') {
    OUTTEXTXY(K1 + 30, K2 + 1, CST(I1) + "X"_t + CST(I2));
    ANS1 = static_cast<std::int16_t>(I1 * I2);
  } else {
    OUTTEXTXY(K1 + 30, K2 + 1, CST(I1 * I2) + "÷"_t + CST(I2));
    ANS1 = I1;
  }
  I3 = 1;
  ST2 = Str();
  while (I3 < 30 && CHN != 27) {
    DELAYF(static_cast<std::int16_t>(150 - 10 * I4));
    if (KEYPRESSED()) take_key();
    ++I3;
    DELAYF(static_cast<std::int16_t>(120 - 5 * I4));
  }
  CL = box_colour();
  SETFILLSTYLE(SOLIDFILL, CL);
  BAR(K1, K2, K1 + L1, K2 + L1 / 2);
  ++MONE;
  SETFILLSTYLE(SOLIDFILL, 0);
  BAR(480, 400, GETMAXX(), GETMAXY() - 40);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  if (SWN == '1') {
    OUTTEXTXY1(300, 400, "Sua pontuação:"_t + CST(NIKUD));
    SETFILLSTYLE(SOLIDFILL, 0);
    BAR(20, 400, GETMAXX() / 2 - 50, 420);
    OUTTEXTXY(20, 400, "Etapa "_t + CST(MONE) + "/100"_t);
  }
}

}  // namespace

void PART9() {
  game_choice();
  speed_choice();
  CLEARDEVICE();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(14);
  OUTTEXTXY(1, GETMAXY() - 10, "Para terminar: ESC"_t);
  L1 = 160;
  SETCOLOR(14);
  MONE = 1;
  NIKUD = 0;
  CHN = '1';
  // Esc at the last prompt plays no exercise; the game ends with Esc or once the stage
  // text has shown its last stage.
  while (CH != 27 && MONE < kStages) exercise();
  // The end: the bar takes the fill style the last bar left.
  BAR(270, 380, GETMAXX(), GETMAXY() - 20);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  if (SWN == '1') {
    OUTTEXTXY(238, 410, TNAME);
    OUTTEXTXY1(238, 440, "Sua pontuação final: "_t + CST(NIKUD));
  }
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  READKEY();
  CLEARDEVICE();
  CH = '1';
}
