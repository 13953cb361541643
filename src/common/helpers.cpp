// The small procedures the chapters share: tilde texts, number texts and their reading
// back, the prompts at the foot of the screen, two tones, the colour flashes and the two
// chapter backgrounds.
#include "common/common.h"
#include "data/globals.h"
#include "platform/graphics/graph.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/input_reads.h"

void OUTTEXTXY1(int x, int y, const Str& s) {
  // ã and õ are an a or an o with a tilde drawn 3 pixels above it.
  Str accents = s;
  Str base = s;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] == 0xB0 || s[k] == 0xB1) {
      accents[k] = '~';
      base[k] = s[k] == 0xB0 ? 'a' : 'o';
    } else {
      accents[k] = ' ';
    }
  }
  OUTTEXTXY(x, y - 3, accents);
  OUTTEXTXY(x, y, base);
}

void OUTTEXT1(const Str& s) {
  OUTTEXTXY1(GETX(), GETY(), s);
}

Str CST(std::int32_t v) {
  return Str::number(v);
}

namespace common {

std::int32_t parse_integer(const Str& s, int& code) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  const std::size_t first_digit = i;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') break;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) break;
  }
  const bool overflow = v > (neg ? 2147483648LL : 2147483647LL);
  if (i != s.size() || i == first_digit || overflow) {
    code = static_cast<int>(i) + 1;
    return 0;
  }
  code = 0;
  return static_cast<std::int32_t>(neg ? -v : v);
}

std::int32_t parse_integer(const Str& s) {
  int code = 0;
  return parse_integer(s, code);
}

void clear_prompt_strip() {
  SETFILLSTYLE(SOLIDFILL, 0);
  BAR(0, GETMAXY() - 40, GETMAXX(), GETMAXY());
}

void flash_text(int x, int y, const Str& s, std::int16_t ms) {
  for (int colour = 1; colour <= 15; ++colour) {
    SETCOLOR(colour);
    OUTTEXTXY(x, y, s);
    if (ms > 0) DELAYF(ms);
  }
}

void flash_two(int xa, int ya, const Str& a, int xb, int yb, const Str& b, std::int16_t ms) {
  for (int colour = 1; colour <= 15; ++colour) {
    SETCOLOR(colour);
    OUTTEXTXY(xa, ya, a);
    DELAYF(ms);
    OUTTEXTXY(xb, yb, b);
    DELAYF(ms);
  }
}

void draw_background(int band, int body) {
  CLEARDEVICE();
  SETFILLSTYLE(SOLIDFILL, band);
  BAR(0, 5, GETMAXX(), 80);
  SETFILLSTYLE(SOLIDFILL, body);
  BAR(0, 85, GETMAXX(), GETMAXY() - 50);
}

namespace {

// ENTRESC and ENTRESC1: the prompt at x, its key in CHR, the keys typed ahead thrown away.
void prompt_at(int x) {
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(15);
  OUTTEXTXY(x, 464, "Esc-האיציל ךשמהל-ENTER שקה"_t);
  platform::input_reads({}, kEscPromptSpots, x - 3);
  CHR = READKEY();
  RDCR();
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
}

}  // namespace

}  // namespace common

void CLRENTR() {
  common::clear_prompt_strip();
  SETCOLOR(15);
}

void RK() {
  SETFILLSTYLE(SOLIDFILL, 9);
  BAR(0, 0, GETMAXX(), GETMAXY());
}

void BEEP() {
  SOUND(1000);
  DELAYF(200);
  NOSOUND();
}

void BOP() {
  SOUND(100);
  DELAYF(200);
  NOSOUND();
}

void RDCR() {
  while (KEYPRESSED()) CH = READKEY();
}

void ENTR() {
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 1);
  SETCOLOR(11);
  OUTTEXTXY(30, 460, "ךשמהל ENTER שקה"_t);
  SETTEXTSTYLE(DEFAULTFONT, HORIZDIR, 2);
}

void ENTRESC() {
  common::prompt_at(3);
}
void ENTRESC1() {
  common::prompt_at(253);
}

void KOT19() {
  common::draw_background(1, 9);
}

void KOT1() {
  common::draw_background(4, 1);
}
