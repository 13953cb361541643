// The line input editor: a text edited in a row of 16 x 16 cells, with a cursor bar on the
// pixel row under the current cell.
#include "input/ukltv.h"

#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/input_reads.h"

namespace input {
namespace {

// The keys an answer takes beyond the digits, Enter, Esc and Backspace: a negative number's
// minus sign.
constexpr std::uint16_t kEditorKeys[] = {'-'};

CHARSET range_set(int first, int last) {
  CHARSET s;
  for (int c = first; c <= last; ++c) s.set(static_cast<std::size_t>(c));
  return s;
}

bool is_operator(Chr c) {
  return c == '-' || c == '+' || c == '*' || c == '/' || c == '=' || c == 'c' || c == 'C';
}

bool is_printable(Chr c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0x9A);
}

// The field of one call.
struct Field {
  Str& txt;
  int len, col, row;
  int p = 1;  // the cell the cursor bar stands under, counted from 1

  int cell_x(int i) const { return (col + i - 1) * 16; }
  int top() const { return (row - 1) * 16; }

  void cursor(int colour) const {
    SETCOLOR(colour);
    LINE(cell_x(p), row * 16, cell_x(p + 1), row * 16);
  }

  // Black from the cursor's cell to one cell past the field (its first pixel column too).
  void clear_wide() const {
    SETFILLSTYLE(SOLIDFILL, BLACK);
    BAR(cell_x(p), top(), cell_x(len + 2), row * 16 - 1);
  }

  void insert(Chr c) {
    // In a full field the last character falls off.
    const bool full = static_cast<int>(txt.size()) >= len;
    txt.insert(Str::of(c), p);
    if (full) txt.erase(len + 1, 1);
    if (len > 1) {
      clear_wide();
    } else {
      SETFILLSTYLE(SOLIDFILL, BLACK);
      BAR(cell_x(p), top(), cell_x(p + 1) - 1, row * 16 - 1);
    }
    SETFILLSTYLE(SOLIDFILL, CYAN);
    OUTTEXTXY(cell_x(p), top(), txt.copy(p, len));
    if (static_cast<int>(txt.size()) > p && p < len) ++p;
  }

  void remove() {
    txt.erase(p, 1);
    txt += Chr{' '};
    clear_wide();
    SETFILLSTYLE(SOLIDFILL, CYAN);
    const int missing = len - static_cast<int>(txt.size());
    const STR80 blanks = Str::fill(missing > 0 ? (missing > 80 ? 80 : missing) : 0, ' ');
    OUTTEXTXY(cell_x(1), top(), txt + blanks);
  }
};

}  // namespace
}  // namespace input

const CHARSET HEB = input::range_set(0x80, 0x9A);
const CHARSET ENG = input::range_set('A', 'z');
const CHARSET NUM = input::range_set('1', '9');
CHARSET TERM;
namespace UKLTV {
Str STRALL;
}

void INPUTSTRE(Str& TXT, int LEN, int COL, int ROW, CHARSET TSET, Chr& KEY) {
  const CHARSET passed_over = TSET;
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, GETMAXCOLOR() >= 6 ? 2 : 1);
  SETCOLOR(LIGHTRED);
  OUTTEXTXY(COL * 16, (ROW - 1) * 16, TXT);

  input::Field f{TXT, LEN, COL, ROW};
  bool typed = false;
  bool done = false;

  platform::input_reads(input::kEditorKeys);
  // The cursor blinks only until the first key comes.
  while (!KEYPRESSED()) {
    for (int c = LIGHTBLUE; c <= LIGHTMAGENTA; ++c) {
      f.cursor(c);
      DELAY(10);
    }
  }

  while (!done) {
    f.cursor(LIGHTMAGENTA);
    const Chr ch = READKEY();
    const Chr ext = ch == 0 ? READKEY() : Chr{0};
    f.cursor(BLACK);
    SETCOLOR(LIGHTMAGENTA);

    if (input::is_operator(ch)) {
      if (KEY == 'M') {
        done = true;
        KEY = ch;
      } else if (f.p < LEN + 1) {
        f.insert(ch);  // shown, but it does not let Enter end the input
      }
    } else if (input::is_printable(ch)) {
      if (f.p < LEN + 1) {
        typed = true;
        f.insert(ch);
      }
    } else if (ch == 27) {
      done = true;
      KEY = 27;
    } else if (ch == 0) {
      switch (ext) {
        case ';':  // F1
          done = true;
          KEY = ';';
          break;
        case 'K':  // Left
          if (f.p > 1) --f.p;
          break;
        case 'M':  // Right
          if (static_cast<int>(TXT.size()) > f.p && f.p < LEN) ++f.p;
          break;
        case 'S':  // Del
          f.remove();
          break;
        default:
          break;
      }
    } else if (ch == 8) {
      // Backspace: on an empty cell it steps back first.
      if (f.p > 1 && f.p <= static_cast<int>(TXT.size()) && TXT[f.p - 1] == ' ') --f.p;
      f.remove();
    } else if (ch == 13) {
      if (typed) done = true;
    } else if (passed_over.test(ch)) {
      // a control character of the caller's set: passed over
    }
  }

  if (KEY == 'e') return;
  UKLTV::STRALL = Str();
  UKLTV::STRALL.set_script(TXT.script());
  for (Chr c : TXT)
    if (c != ' ') UKLTV::STRALL.push_back(c);
  TXT = UKLTV::STRALL;
}
