// The help pages for parents and teachers (hidden menu keys 0, O, o): four pages of
// Portuguese text, paged with Enter or + forward and - back, left with Esc.
//
// Its own variables are its State, declared in lessons/help.h and reached here as own;
// the variables it shares with the rest of the program are those of data/globals.h.
#include "lessons/help.h"

#include <span>

#include "common/common.h"
#include "data/globals.h"
#include "lessons/lessons.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/input_reads.h"

namespace lessons::help {

namespace {

// + and - page forward and back, as Enter does forward.
constexpr std::uint16_t kPageKeys[] = {'+', '-'};

// One instance lives for the whole program, so the page left by the last visit is still here on
// the next.
State own;

// The text has no wrapping: each entry is one row at its own y, and chapter_help supplies the x of
// 16.
struct Line {
  int y;
  Str text;
  bool tilde;  // drawn through OUTTEXTXY1 (the line has an a or an o with a tilde)
};

// The tilde flag is set by hand, not worked out from the text, so rewording a line means checking
// its flag again. Rows step by 20 pixels, and a step of 40 parts two paragraphs.
constexpr Line kPage1[] = {
    {120, "Após os excelentes resultados obtidos"_t, false},
    {140, "com Pensivo -1- e Calcivo -1-,"_t, false},
    {160, "KVO Computers Ltd. traz aos alunos de"_t, false},
    {180, "2a., 3a. e 4a. séries do primeiro grau"_t, false},
    {200, "seu novo programa Calcivo -2-."_t, false},
    {240, "Este novo programa abrange as opera-"_t, false},
    {260, "ções de multiplicação e divisão e in-"_t, true},
    {280, "clui exemplos e exercícios interativos,"_t, false},
    {300, "visando proporcionar ao aluno uma me-"_t, false},
    {320, "lhor absorção da matéria dada em aula"_t, true},
    {340, "pelo professor."_t, false},
};
// The fullest page: its rows run from 100 to 380. Added rows have to stay above the key hints,
// which start at GETMAXY() - 30.
constexpr Line kPage2[] = {
    {100, "Os exercícios interativos constituem"_t, false},
    {120, "um verdadeiro diálogo entre aluno e"_t, false},
    {140, "computador, onde a cada caso especí-"_t, false},
    {160, "fico o aluno recebe uma explicação"_t, true},
    {180, "lógica para sua dúvida, evitando-se"_t, false},
    {200, "assim o simples  adestramento  ou a"_t, false},
    {220, "\"decoreba\"."_t, false},
    {260, "Inicia-se o programa  com  operações"_t, true},
    {280, "simples de multiplicação  e  divisão,"_t, true},
    {300, "ainda utilizando a equivalência entre"_t, false},
    {320, "quantidades de figuras e os próprios"_t, false},
    {340, "números, passando a  operações  mais"_t, true},
    {360, "complexas e a algumas aplicações ime-"_t, true},
    {380, "diatas, como a média aritmética."_t, false},
};
constexpr Line kPage3[] = {
    {120, "É dada também ao aluno a possibili-"_t, false},
    {140, "dade de utilizar uma \"calculadora\","_t, false},
    {160, "acionada com o teclado  à  direita, "_t, false},
    {180, "após pressionada a tecla \"Num Lock\"."_t, false},
    {240, "Foi mantido também o \"Jogo Rápido\","_t, false},
    {260, "com o objetivo de canalizar o sentido"_t, false},
    {280, "lúdico dos alunos para o raciocínio"_t, false},
    {300, "matemático."_t, false},
};
constexpr Line kPage4[] = {
    {120, "Se isto resultar em uma relação mais"_t, true},
    {140, "próxima entre aluno e computador via"_t, false},
    {160, "sistemas de raciocínio e estudo, es-"_t, false},
    {180, "taremos atingindo nossos objetivos. "_t, false},
    {220, "A presente série de programas educati-"_t, false},
    {240, "vos da KVO Computers Ltd. prosseguirá "_t, false},
    {260, "com novas edições para o primeiro e o "_t, true},
    {280, "segundo graus."_t, false},
};

// The spans point into the constant arrays above, so they stay valid after the return. A selector
// outside '1' to '4' gives an empty span, and the caller's loop then draws no text.
std::span<const Line> page_lines(Chr selector) {
  switch (selector) {
    case '1':
      return kPage1;
    case '2':
      return kPage2;
    case '3':
      return kPage3;
    case '4':
      return kPage4;
    default:
      return {};
  }
}

void draw_frame() {
  KOT19();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  SETCOLOR(14);
  OUTTEXTXY(20, 10, " Aos Pais e Professores"_t);
  OUTTEXTXY(20, 45, "     Calcivo -2-"_t);
  // The heading goes by K1 while the text goes by SWN, so the two must name the same page before
  // each redraw.
  if (K1 > 1) {
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
    OUTTEXTXY1(500, 52, "(continuação)"_t);
  }
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(11);
  OUTTEXTXY(10, GETMAXY() - 30, " Continuar: Enter   Voltar página: -"_t);
  OUTTEXTXY(10, GETMAXY() - 10, " Terminar: Esc"_t);
}

}  // namespace

State& state() {
  return own;
}

}  // namespace lessons::help

// The chapter reaches its state as own.
using lessons::help::own;

void lessons::chapter_help() {
  own.SWN = '1';
  K1 = 1;
  while (own.SWN != 27) {
    lessons::help::draw_frame();
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(15);
    for (const lessons::help::Line& l : lessons::help::page_lines(own.SWN)) {
      if (l.tilde)
        OUTTEXTXY1(16, l.y, l.text);
      else
        OUTTEXTXY(16, l.y, l.text);
    }
    platform::input_reads(lessons::help::kPageKeys);
    CH = READKEY();
    own.S2 = "1234"_t;
    if (CH == 13 || CH == '+') {
      if (K1 == 4) K1 = 0;
      ++K1;
      own.SWN = own.S2[static_cast<std::size_t>(K1 - 1)];
    } else if (CH == '-') {
      if (K1 > 1) --K1;
      own.SWN = own.S2[static_cast<std::size_t>(K1 - 1)];
    } else if (CH == 27) {
      own.SWN = 27;
    }
  }
  CH = '1';
}
