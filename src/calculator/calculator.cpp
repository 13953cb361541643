// The on-screen calculator: the body drawn with a rising tone, a key loop that works like
// a pocket calculator without precedence, and the help panel beside it.
#include "calculator/calculator.h"

#include <span>

#include "common/common.h"
#include "data/globals.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/input_reads.h"

namespace calculator {
namespace {

// The maker's mark: the gap between its shapes. With the unit of 10 the mark ends at
// x + 70 + 2 * 8 = x + 86, well left of the ESC key at x + 135.
constexpr int kMarkGap = 8;

// The display's background: white, behind the digits in red and the result in black.
constexpr int kDisplayColour = 15;

// A key's flash text and the row of its label, below the body's top.
struct Flash {
  Chr key;
  Str text;
  int row;
};

constexpr Flash kDigitFlash[] = {
    {'7', "7"_t, 48},      {'8', "  8  "_t, 48}, {'9', "    9"_t, 48},  {'4', "4    "_t, 80},
    {'5', "  5  "_t, 80},  {'6', "    6"_t, 80}, {'1', "1    "_t, 112}, {'2', "  2  "_t, 112},
    {'3', "    3"_t, 112}, {'0', "0"_t, 144}};

constexpr Flash kOperatorFlash[] = {{'/', "       /"_t, 48},    {'*', "       *"_t, 80},
                                    {'-', "       -"_t, 112},   {'+', "       +  "_t, 144},
                                    {'=', "    =     "_t, 144}, {'c', "         c"_t, 144}};

const Flash& find_flash(const Flash* table, int n, Chr key) {
  int k = 0;
  while (k < n - 1 && table[k].key != key) ++k;
  return table[k];
}

bool has_char(const Str& s, Chr c) {
  for (const Chr ch : s)
    if (ch == c) return true;
  return false;
}

// The keys' labels: a text and the row it is drawn on, below the body's top.
struct Label {
  int row;
  Str text;
};

constexpr Label kDigitLabels[] = {{48, "7 8 9"_t}, {80, "4 5 6"_t}, {112, "1 2 3"_t}, {144, "0"_t}};

constexpr Label kOperatorLabels[] = {{48, "       /"_t},
                                     {80, "       *"_t},
                                     {112, "       -"_t},
                                     {144, "    =  + c"_t},
                                     {176, "        ESC"_t}};

void draw_labels(int X, int Y, int colour, std::span<const Label> labels) {
  SETCOLOR(colour);
  for (const Label& l : labels) OUTTEXTXY(X + 10, Y + l.row, l.text);
}

void digit_labels(int X, int Y) {
  draw_labels(X, Y, 12, kDigitLabels);
}

void operator_labels(int X, int Y) {
  draw_labels(X, Y, 1, kOperatorLabels);
}

// The key lights up white, clicks, and its labels come back.
void flash_key(int X, int Y, const Flash& f, bool digit) {
  SETCOLOR(15);
  for (int k = 1; k <= 5; ++k) {
    OUTTEXTXY(X + 10, Y + f.row, f.text);
    DELAYF(15);
  }
  SOUND(1000);
  DELAYF(50);
  NOSOUND();
  if (digit) {
    digit_labels(X, Y);
  } else {
    operator_labels(X, Y);
  }
}

// An empty display, waiting for the first digit of a number.
void clear_display(int X, int Y) {
  SETFILLSTYLE(SOLIDFILL, kDisplayColour);
  BAR(X + 5, Y + 5, X + 167, Y + 23);
  SETCOLOR(1);
  RECTANGLE(X + 4, Y + 4, X + 168, Y + 24);
}

// The accumulator in the display: at the start of a step over the interior only, at the
// end of a step over the interior and its lower edge.
void show_value(int X, int Y, std::int32_t acc, bool step_start) {
  SETFILLSTYLE(SOLIDFILL, kDisplayColour);
  if (step_start) {
    BAR(X + 5, Y + 5, X + 167, Y + 23);
  } else {
    BAR(X + 4, Y + 5, X + 167, Y + 24);
  }
  SETCOLOR(0);
  RECTANGLE(X + 4, Y + 4, X + 168, Y + 24);
  OUTTEXTXY(X + 16, Y + 6, display_text(acc));
}

// The keys the calculator reads beyond the digits, Enter, Esc and Backspace.
constexpr std::uint16_t kCalculatorKeys[] = {'+', '-', '*', '/', '=', 'c'};

// Where draw_calculator() draws its keys, from the body's top left corner: a tap there is
// the key. Each box takes in half the gap about its key, so that a child's finger on a small
// picture still finds it.
constexpr platform::touch_spot kKeySpots[] = {
    {2, 40, 34, 72, '7'},      {34, 40, 66, 72, '8'},     {66, 40, 98, 72, '9'},
    {2, 72, 34, 104, '4'},     {34, 72, 66, 104, '5'},    {66, 72, 98, 104, '6'},
    {2, 104, 34, 136, '1'},    {34, 104, 66, 136, '2'},   {66, 104, 98, 136, '3'},
    {2, 136, 56, 168, '0'},    {66, 136, 98, 168, '='},   {114, 40, 146, 72, '/'},
    {114, 72, 146, 104, '*'},  {114, 104, 146, 136, '-'}, {114, 136, 146, 168, '+'},
    {147, 136, 178, 168, 'c'}, {130, 169, 194, 200, 27}};

void draw_calculator(int X, int Y) {
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  // The body fills from the top behind a red scan line, the tone rising as it goes.
  for (int i = 0; i <= 200; ++i) {
    SETCOLOR(12);
    LINE(X, Y + i, X + 200, Y + i);
    SOUND(static_cast<std::uint16_t>(400 + 2 * i));
    DELAYF(10);
    NOSOUND();
    SETCOLOR(7);
    LINE(X, Y + i, X + 200, Y + i);
  }
  KVOL(X, Y + 165, 10);
  SETCOLOR(0);
  for (int d = 1; d <= 10; ++d) {
    LINE(X - d, Y - d, X + 200 - d, Y - d);
    LINE(X - d, Y - d, X - d, Y + 200 - d);
  }
  X1 = X;
  X2 = X + 200;
  Y1 = Y;
  Y2 = Y + 24;
  SETCOLOR(15);
  WIND1();
  SETFILLSTYLE(SOLIDFILL, 0);
  for (int r = 0; r <= 2; ++r)
    for (int c = 0; c <= 2; ++c)
      BAR(X + 7 + 32 * c, Y + 45 + 32 * r, X + 29 + 32 * c, Y + 67 + 32 * r);
  BAR(X + 7, Y + 141, X + 51, Y + 163);
  SETFILLSTYLE(SOLIDFILL, 14);
  for (int r = 0; r <= 3; ++r) BAR(X + 119, Y + 45 + 32 * r, X + 141, Y + 67 + 32 * r);
  BAR(X + 71, Y + 141, X + 93, Y + 163);
  SETFILLSTYLE(SOLIDFILL, 10);
  BAR(X + 151, Y + 141, X + 173, Y + 163);
  SETFILLSTYLE(SOLIDFILL, 11);
  BAR(X + 135, Y + 173, X + 189, Y + 195);
  digit_labels(X, Y);
  operator_labels(X, Y);
}

}  // namespace

std::int32_t apply(Chr op, std::int32_t acc, std::int32_t operand) {
  // Worked in unsigned 32 bits, where overflow wraps round instead of being undefined.
  const auto a = static_cast<std::uint32_t>(acc);
  const auto b = static_cast<std::uint32_t>(operand);
  switch (op) {
    case '+':
      return static_cast<std::int32_t>(a + b);
    case '-':
      return static_cast<std::int32_t>(a - b);
    case '*':
      return static_cast<std::int32_t>(a * b);
    case '/':
      if (operand == 0) return acc;
      if (operand == -1) return static_cast<std::int32_t>(0u - a);  // -2147483648 stays
      return acc / operand;
    default:
      return acc;
  }
}

Str display_text(std::int32_t acc) {
  const Str s = CST(acc);
  if (s.size() >= 10) return "888888888"_t;
  return s;
}

}  // namespace calculator

void DRAW(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  LINE(x1, y1, x2, y2);
}

void WIND1() {
  DRAW(X1, Y1, X2, Y1);
  DRAW(X2, Y1, X2, Y2);
  DRAW(X2, Y2, X1, Y2);
  DRAW(X1, Y2, X1, Y1);
}

void KVOL(std::int16_t x, std::int16_t y, std::int16_t u) {
  const int g = calculator::kMarkGap;
  // A triangle standing on its base.
  SETCOLOR(10);
  LINE(x + 2 * u, y + u, x + u, y + 3 * u);
  LINE(x + 2 * u, y + u, x + 3 * u, y + 3 * u);
  LINE(x + 3 * u, y + 3 * u, x + u, y + 3 * u);
  SETFILLSTYLE(SOLIDFILL, 10);
  FLOODFILL(x + 2 * u, y + 2 * u, 10);
  // A half rectangle closed by a circle.
  const int a = x + 3 * u + g;
  SETCOLOR(12);
  CIRCLE(a + u, y + 2 * u, u);
  LINE(a, y + u, a, y + 3 * u);
  LINE(a, y + u, a + u, y + u);
  LINE(a, y + 3 * u, a + u, y + 3 * u);
  SETFILLSTYLE(SOLIDFILL, 12);
  FLOODFILL(a + 2, y + u + 1, 12);
  FLOODFILL(a + 2, y + 3 * u - 1, 12);
  FLOODFILL(a + u, y + 2 * u, 12);
  // Two right triangles meeting in the middle of their base.
  const int b = x + 5 * u + 2 * g;
  SETCOLOR(9);
  LINE(b, y + u, b, y + 3 * u);
  LINE(b, y + u, b + u, y + 3 * u);
  LINE(b + 2 * u, y + u, b + u, y + 3 * u);
  LINE(b + 2 * u, y + u, b + 2 * u, y + 3 * u);
  LINE(b, y + 3 * u, b + 2 * u, y + 3 * u);
  SETFILLSTYLE(SOLIDFILL, 9);
  FLOODFILL(b + 2, y + 2 * u, 9);
  FLOODFILL(b + 2 * u - 2, y + 2 * u, 9);
}

void MHSVHLP() {
  SETCOLOR(15);
  OUTTEXTXY(1, 208, "תא לעפה ןובשחמה תלעפהל"_t);
  OUTTEXTXY(1, 240, "שמתשהו Num Lock-ה תלועפ"_t);
  OUTTEXTXY(1, 272, "   .ןובשחה תולועפ ישקמב"_t);
  SETFILLSTYLE(SOLIDFILL, 14);
  BAR(73, 300, 105, 324);
  OUTTEXTXY(1, 304, "       :שקה ליגרתה םויסב"_t);
  SETCOLOR(0);
  OUTTEXTXY(1, 304, "     ="_t);
  SETFILLSTYLE(SOLIDFILL, 11);
  BAR(0, 396, 50, 420);
  SETCOLOR(15);
  OUTTEXTXY(1, 400, "       :שקה האיציל         "_t);
  SETCOLOR(1);
  OUTTEXTXY(1, 400, "ESC "_t);
}

void MHSV(const Str& ops, std::int16_t X, std::int16_t Y, std::int16_t mode) {
  using namespace calculator;  // the calculator's drawing and arithmetic
  std::int32_t acc = 0;        // the running value
  std::int32_t steps = 0;      // steps since the start or the last clear
  std::int32_t operand = 0;    // the number typed in this step
  std::int32_t cell = 1;       // the display cell of the next digit; 1: none typed yet
  Chr pending = ' ';           // the operator of the previous step
  const Str allowed = ops;
  int code = 0;

  if (mode == 1) draw_calculator(X, Y);
  CHK = ' ';
  platform::input_reads(kCalculatorKeys, kKeySpots, X, Y);

  // The display blinks until the pupil touches a key.
  while (!KEYPRESSED()) {
    for (int c = 11; c <= 15; ++c) {
      SETCOLOR(c);
      RECTANGLE(X + 4, Y + 4, X + 168, Y + 24);
      DELAYF(10);
    }
  }

  do {
    if (steps > 0) show_value(X, Y, acc, true);
    STRALL = Str();
    CHK = 'm';
    while (CHK == 'm') {
      if (cell == 1) clear_display(X, Y);
      platform::input_reads(kCalculatorKeys, kKeySpots, X, Y);
      CH = READKEY();
      if (CH == 27) {
        CHK = 27;
      } else if (CH >= '0' && CH <= '9') {
        if (STRALL.size() < 8) {
          flash_key(X, Y, find_flash(kDigitFlash, 10, CH), true);
          SETFILLSTYLE(SOLIDFILL, kDisplayColour);
          BAR(X + 16 * cell, Y + 4, X + 16 * cell + 16, Y + 24);
          SETCOLOR(12);
          OUTTEXTXY(X + 16 * cell, Y + 6, Str::of(CH));
          STRALL += CH;
          ++cell;
        }
      } else if (has_char("*+-/=cC"_t, CH)) {
        CHK = CH;
        cell = 1;
        flash_key(X, Y, find_flash(kOperatorFlash, 6, CH == 'C' ? 'c' : CH), false);
      }
    }

    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(12);
    operand = common::parse_integer(STRALL, code);  // an empty entry gives 0
    if (steps == 0) acc = operand;
    ++steps;

    const Chr key = CHK == 'C' ? 'c' : CHK;
    if (CHK != 27 && has_char(allowed, key)) {
      SETFILLSTYLE(SOLIDFILL, 14);
      BAR(X + 170, Y + 3, X + 194, Y + 23);
      SETCOLOR(1);
      OUTTEXTXY(X + 176, Y + 7, Str::of(CHK));
      acc = apply(pending, acc, operand);
      if (key == 'c') {
        acc = 0;
        operand = 0;
        steps = 0;
        STRALL = Str();
      }
      show_value(X, Y, acc, false);
      platform::input_reads(kCalculatorKeys, kKeySpots, X, Y);
      while (!KEYPRESSED()) {
      }
    }
    pending = CHK;
  } while (CHK != 27);

  if (mode == 1) {
    SETFILLSTYLE(SOLIDFILL, 9);
    BAR(X - 33, Y - 40, X + 300, Y + 201);
    BAR(0, 261, GETMAXX(), GETMAXY() - 40);
    common::clear_prompt_strip();
  }
}
