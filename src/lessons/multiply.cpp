// The chapter of multiplication: the level menu (times table or column multiplication), the
// mode menu (examples or practice), the times-table explorer and drill, and the calls into
// the column multiplication.
//
// Its own variables are its State, declared in lessons/multiply.h and reached here as own;
// the variables it shares with the rest of the program are those of data/globals.h.
#include "lessons/multiply.h"

#include "common/common.h"
#include "data/globals.h"
#include "input/ukltv.h"
#include "lessons/lessons.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/input_reads.h"

namespace lessons::multiply {

namespace {

State own;

// The level menu's lines "<1>" and "<2>", and those of the mode menu and of the question
// beside it: a tap on one is its number.
constexpr platform::touch_spot kLevelSpots[] = {{0, 164, 639, 199, '1'}, {0, 200, 639, 239, '2'}};
constexpr platform::touch_spot kModeSpots[] = {{0, 340, 639, 367, '1'}, {0, 368, 639, 399, '2'}};

// The explorer's arrows: up and down change the table, left and right the line.
constexpr std::uint16_t kExplorerKeys[] = {platform::ext_key(72), platform::ext_key(80),
                                           platform::ext_key(75), platform::ext_key(77)};

// A number with one blank in front when it has a single digit, so that the columns of the
// explorer's lines stay aligned.
Str padded_text(std::int32_t v) {
  return v < 10 ? " "_t + CST(v) : CST(v);
}

// Where a disc array's parts stand: the labels of its rows and columns and its discs,
// each at a start plus its row's or column's pitch; the pause after each disc (none for 0).
struct DiscGrid {
  int row_pitch, column_pitch;
  int row_label_x, row_label_y;
  int column_label_x, column_label_y;
  int disc_x, disc_y, radius;
  std::int16_t disc_pause;
};

// J1 rows of J2 discs filled in one colour, each row and each column counted as it comes.
void draw_disc_array(const DiscGrid& g, int fill) {
  for (J = 1; J <= J1; ++J) {
    const int row_y = g.row_label_y + g.row_pitch * J;
    SETCOLOR(12);
    OUTTEXTXY(g.row_label_x, row_y, CST(J));
    DELAYF(500);
    SETCOLOR(14);
    OUTTEXTXY(g.row_label_x, row_y, CST(J));
    for (I = 1; I <= static_cast<std::uint16_t>(J2); ++I) {
      const int column_x = g.column_label_x + g.column_pitch * I;
      SETCOLOR(12);
      OUTTEXTXY(column_x, g.column_label_y, CST(I));
      DELAYF(10);
      SETCOLOR(14);
      OUTTEXTXY(column_x, g.column_label_y, CST(I));
      const int x = g.disc_x + g.column_pitch * I, y = g.disc_y + g.row_pitch * J;
      CIRCLE(x, y, g.radius);
      SETFILLSTYLE(SOLIDFILL, fill);
      FLOODFILL(x, y, 14);
      if (g.disc_pause > 0) DELAYF(g.disc_pause);
    }
  }
}

}  // namespace

State& state() {
  return own;
}

}  // namespace lessons::multiply

// The procedures below carry the chapter's own names; they reach its state as own.
using lessons::multiply::own;

void READNM() {
  own.RC = 1;
  while (own.RC != 0) {
    STRALL = "  "_t;
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
    INPUTSTRE(STRALL, 2, RX / 8, RY / 8, TERM, CHK);
    int code = 0;
    J33 = static_cast<std::int16_t>(common::parse_integer(STRALL, code));
    own.RC = static_cast<std::int16_t>(code);
  }
}

void LSTCFL() {
  // Small discs of 25 pixels a place, the row labels left of them, the column labels above.
  constexpr lessons::multiply::DiscGrid kExplorerGrid{25, 25, 290, 128, 296, 130, 300, 130, 10, 30};
  const int fill = RANDOM(6) + 10;
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  lessons::multiply::draw_disc_array(kExplorerGrid, fill);
  BEEP();
  DELAYF(200);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
}

void NMIJPIC2() {
  // Large discs over the whole screen, 50 pixels a column and 33 a row, without pauses.
  constexpr lessons::multiply::DiscGrid kAnswerGrid{33, 50, 4, 77, -10, 70, 0, 85, 13, 0};
  const int fill = RANDOM(6) + 10;
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 5);
  SETCOLOR(14);
  OUTTEXTXY(GETMAXX() / 2 + 35, 440, CST(J1) + "x"_t + CST(J2) + "="_t + CST(J1 * J2));
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  lessons::multiply::draw_disc_array(kAnswerGrid, fill);
  SOUND(1000);
  DELAYF(200);
  NOSOUND();
}

void CHKN() {
  // The arrows come as their second codes, so H, P, K and M act as the arrows too.
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(15);
  OUTTEXTXY(3, 460, "Para terminar - ESC "_t);
  platform::input_reads(lessons::multiply::kExplorerKeys);
  while (!KEYPRESSED()) {
  }
  CH = READKEY();
  if (KEYPRESSED()) CH = READKEY();
  switch (CH) {
    case 'H':
      if (own.NMJ < 10) ++own.NMJ;
      break;
    case 'P':
      if (own.NMJ > 1) --own.NMJ;
      break;
    case 'K':
      if (J3 > 1) --J3;
      break;
    case 'M':
      if (J3 < 10) ++J3;
      break;
    default:
      break;
  }
  CHR = CH;
}

namespace lessons::multiply {

namespace {

// The multiples of NMJ with line J3 highlighted and shown as discs; until Esc.
void explorer() {
  while (CHR != 27) {
    CLEARDEVICE();
    KOT19();
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(15);
    OUTTEXTXY(20, 15, " לפכ"_t);
    OUTTEXTXY(20, 45, "תואמגוד"_t);
    J1 = own.NMJ;
    OUTTEXTXY(20, 90, CST(own.NMJ) + " לש תולופכ"_t);
    OUTTEXTXY(20, 110, "םיציחה 4-ב שמתשה יונישל"_t);
    for (J2 = 1; J2 <= 10; ++J2) {
      if (J2 == J3) {
        SETCOLOR(12);
        OUTTEXTXY(4, 26 * J2 + 130, ">"_t);
      } else {
        SETCOLOR(15);
      }
      OUTTEXTXY(40, 26 * J2 + 130,
                CST(own.NMJ) + " x "_t + padded_text(J2) + " = "_t + padded_text(own.NMJ * J2));
      if (J2 == J3) LSTCFL();
    }
    CHKN();
  }
}

// One question of the times table; a wrong answer is shown with its disc array.
void drill() {
  CLEARDEVICE();
  KOT19();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY(20, 25, "10 X 10 לפכ"_t);
  OUTTEXTXY(20, 48, "לוגרית"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 5);
  SETCOLOR(14);
  OUTTEXTXY(150, 200, CST(J1) + " x "_t + CST(J2) + " = "_t);
  SETFILLSTYLE(SOLIDFILL, 7);
  BAR(490, 190, 580, 245);
  RX = 256;
  RY = 116;
  READNM();
  if (J1 * J2 == J33) {
    SETFILLSTYLE(SOLIDFILL, 9);
    BAR(450, 190, 590, 245);
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 5);
    SETCOLOR(14);
    OUTTEXTXY(150, 200, CST(J1) + " x "_t + CST(J2) + " = "_t + CST(J1 * J2));
    GOOD();
  } else {
    BAD();
    DELAYF(200);
    CLEARDEVICE();
    RK();
    SETFILLSTYLE(SOLIDFILL, 1);
    BAR(1, 1, 638, 58);
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(15);
    OUTTEXTXY(20, 25, "10 X 10 לפכ"_t);
    OUTTEXTXY(20, 48, "לוגרת"_t);
    SETCOLOR(14);
    OUTTEXTXY(100, 442, " הנוכנ הבושת  "_t);
    NMIJPIC2();
  }
  ENTRESC();
  CLEARDEVICE();
}

void draw_level_menu() {
  CLEARDEVICE();
  KOT1();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  SETCOLOR(14);
  OUTTEXTXY(120, 25, "לפכ"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(15);
  OUTTEXTXY(20, 112, "    דומיל תמר רחב "_t);
  OUTTEXTXY(20, 176, "<1>..100 דע לפכה חול לוגרת"_t);
  OUTTEXTXY(20, 224, "<2> ............ ךנואמ לפכ"_t);
  SETCOLOR(14);
  OUTTEXTXY(20, 450, "Esc ................ האיצי"_t);
}

}  // namespace

}  // namespace lessons::multiply

void lessons::chapter_multiply() {
  using namespace multiply;
  for (;;) {
    draw_level_menu();
    platform::input_reads({}, kLevelSpots);
    own.CH5 = READKEY();
    if (own.CH5 == 27) return;
    if (own.CH5 != '1' && own.CH5 != '2') continue;
    own.Q2 = own.CH5 == '1' ? 10 : 24;
    SETCOLOR(12);
    OUTTEXTXY(1, own.CH5 == '1' ? 176 : 224, ">"_t);

    SETCOLOR(15);
    OUTTEXTXY(20, 320, "    רחב "_t);
    OUTTEXTXY(20, 352, "<1> תואמגוד"_t);
    OUTTEXTXY(20, 384, "<2>  לוגרית"_t);
    RANDOMIZE();
    platform::input_reads({}, kModeSpots);
    own.CH6 = READKEY();
    SWTR = own.CH6 == '2' ? 2 : 1;
    SETCOLOR(12);
    OUTTEXTXY(1, 320 + 32 * SWTR, ">"_t);
    SWT = 1;
    if (own.CH6 == '2' && own.Q2 == 24) {
      SETCOLOR(15);
      OUTTEXTXY(320, 320, "? רזע ליגרת לולכל  "_t);
      OUTTEXTXY(320, 352, "<1>   ןכ"_t);
      OUTTEXTXY(320, 384, "<2>   אל"_t);
      do {
        platform::input_reads({}, kModeSpots);
        own.CH7 = READKEY();
      } while (own.CH7 != '1' && own.CH7 != '2');
      SWT = own.CH7 == '1' ? 1 : 2;
    }
    if (own.CH6 == 27 || (own.CH6 >= '3' && own.CH6 <= '9')) continue;

    CHR = '1';
    own.NMJ = 1;
    J3 = 1;
    while (CHR != 27) {
      if (own.Q2 == 24) {
        J1 = static_cast<std::int16_t>(RANDOM(899) + 100);
        J2 = static_cast<std::int16_t>(RANDOM(4) + 6);
        if (SWT == 2) {
          CFL1B3T(96, 106, 16);
        } else {
          CFL1B3(100, 110, 16);
        }
      } else {
        J1 = static_cast<std::int16_t>(RANDOM(10) + 1);
        J2 = static_cast<std::int16_t>(RANDOM(5) + 5);
        if (own.CH6 == '1') {
          explorer();
        } else {
          drill();
        }
      }
    }
  }
}
