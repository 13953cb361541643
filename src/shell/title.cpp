// The title sequence: the melody, the title band over a wall of twenty pictures, the logo
// panel and a prompt; then the question whether spoken feedback is wanted.
#include "common/common.h"
#include "data/globals.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/runtime/input_reads.h"
#include "shell/shell.h"
#include "sound/sound.h"
#include "sound/umusic.h"

void KOT() {
  CLEARDEVICE();
  SETFILLSTYLE(SOLIDFILL, 14);
  BAR(0, GETMAXY() / 7, GETMAXX(), GETMAXY() / 2 - 10);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 3);
  SETCOLOR(1);
  OUTTEXTXY(GETMAXX() / 6, 110, "1 הרודהמ - ןובשח"_t);  // reads: arithmetic - edition 1
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
  SETCOLOR(6);
  OUTTEXTXY(GETMAXX() / 5 + 4, 160, "'ד דע 'ב תותיכל"_t);  // reads: for grades 2 to 4
}

void KVO() {
  SETFILLSTYLE(SOLIDFILL, 15);
  BAR(0, (GETMAXY() / 3) * 2, GETMAXX(), GETMAXY());
  SETFILLSTYLE(SOLIDFILL, 12);
  BAR(50, (GETMAXY() / 3) * 2 + 5, GETMAXX() - 50, GETMAXY() - 5);
  SETFILLSTYLE(SOLIDFILL, 0);
  BAR(100, (GETMAXY() / 3) * 2 + 10, GETMAXX() - 100, GETMAXY() - 10);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 5);
  SETCOLOR(10);
  OUTTEXTXY(210, (GETMAXY() / 3) * 2 + 60, "K V O"_t);
}

namespace shell {

namespace {

// The title goes on with a tap anywhere on it, as with Enter.
constexpr platform::touch_spot kTitleSpots[] = {{0, 0, 639, 479, 13}};

// The question's two answers, as drawn at KV = 2: "1 - yes" and "2 - no".
constexpr platform::touch_spot kAnswerSpots[] = {{64, 205, 184, 250, '1'},
                                                 {185, 205, 304, 250, '2'}};

}  // namespace

void title_sequence() {
  State& own = state();
  common::State& pic = common::state();  // the picture RDPIC reads
  INIT_MUSIC();
  MANGIN3();
  KOT();
  for (I = 0; I <= 9; ++I) {
    pic.NMPC = static_cast<std::int16_t>(RANDOM(36) + 1);
    RDPIC();
    PUTIMAGE(63 * I, 20, pic.VSRB, COPYPUT);
    pic.NMPC = static_cast<std::int16_t>(RANDOM(36) + 1);
    RDPIC();
    PUTIMAGE(63 * I, GETMAXY() / 2, pic.VSRB, COPYPUT);
  }
  KVO();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(1);
  OUTTEXTXY(10, GETMAXY() - 8,
            "האיציל-ESC  ךשמהל-ENTER שקה"_t);  // reads: press ENTER to continue, ESC to exit
  platform::input_reads({}, kTitleSpots);
  CH = READKEY();

  CH1 = '0';
  CLEARDEVICE();
  KVO();
  SETFILLSTYLE(SOLIDFILL, 3);
  BAR(10, 5, GETMAXX() - 10, 90);
  while (CH1 != '1' && CH1 != '2' && CH1 != '3') {
    SETFILLSTYLE(SOLIDFILL, 1);
    BAR(10, 95, GETMAXX() - 10, (GETMAXY() / 3) * 2 - 5);
    SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
    SETCOLOR(15);
    OUTTEXTXY(40 * own.KV, 70 * own.KV, " לוק תעמשה "_t);      // reads: voice playback
    OUTTEXTXY1(40 * own.KV, 110 * own.KV, "1 -ןכ   2 -אל"_t);  // reads: yes - 1, no - 2
    platform::input_reads({}, kAnswerSpots);
    CH1 = READKEY();
    if (CH1 == '2') {
      CH1 = '3';
    } else if (CH1 == '1') {
      CH1 = '2';
    }
    if (CH1 == '2') {
      INIT_VOC();
      VOICE_PRESENT = true;
    }
  }
  SWRM = CH1;
  DELAYF(300);
  END_MANGINA();
  FINISH_MUSIC();
}

void stop_melody() {
  END_MANGINA();
  FINISH_MUSIC();
}

}  // namespace shell
