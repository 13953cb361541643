// What every chapter and the calculator share: the calibrated pause, tilde texts, number
// texts and their reading back, the prompts at the foot of the screen, two tones, the colour
// flashes and the chapter backgrounds, praise and error feedback, and the picture files.
// It lies below the calculator and the chapters and above the sound; the shell (start-up,
// title, main menu) uses it too.
#pragma once

#include <cstdint>

#include "platform/runtime/input_reads.h"
#include "platform/seam/text.h"

// A pause of about a milliseconds, scaled by the calibration divisor CZ1.
void DELAYF(std::int16_t a);

// Texts, numbers and prompts.
// Draws a text whose ã and õ get their tilde drawn above them.
void OUTTEXTXY1(int x, int y, const Str& s);
void OUTTEXT1(const Str& s);  // OUTTEXTXY1 at the current position, which does not move
Str CST(std::int32_t v);      // the decimal text of a number
void CLRENTR();               // clears the prompt strip at the foot of the screen to black
void RK();                    // paints the whole screen light blue
void BEEP();                  // the right-answer tone: 1000 Hz for 200 ms
void BOP();                   // the wrong-answer tone: 100 Hz for 200 ms
void RDCR();                  // throws away the keys typed ahead, the last of them left in CH
void ENTR();                  // the prompt "press ENTER to continue"; does not wait
void ENTRESC();               // the prompt "Enter to continue, Esc to leave"; its key goes to CHR
void ENTRESC1();              // the same prompt, further right (the long-division practice)
void KOT19();                 // a cleared screen with a blue title band and a light blue body
void KOT1();                  // a cleared screen with a red title band and a blue body

// Praise and error feedback, pictures.
void GOOD();   // the praise word "well done" with rising tones (and "tov.voc" when wanted)
void BAD();    // the error word "mistake" with rising tones (and "taut.voc" when wanted)
void RDPIC();  // reads the picture file number NMPC into the image buffer VSRB

namespace common {

// The shared helpers' own state: the calibration of the pause and its clock readings, the
// picture that RDPIC reads.
struct State {
  // The calibration divisor of DELAYF (60 when the delay service runs true).
  std::uint16_t CZ1 = 0;
  std::uint16_t CZ2 = 0;                          // the time stamp taken before the measuring delay
  std::uint16_t HZ = 0, MZ = 0, SZ = 0, SZ1 = 0;  // time of day: hour, minute, second, hundredths
  std::int16_t NMPC = 0;                          // the number of the picture RDPIC reads next
  Str FLNM;                                       // the picture file's name, "pc" NMPC ".dat"
  std::int32_t SIZE = 0;                          // size of a stored 64 x 64 image
  std::uint8_t VSRB[20000] = {};                  // the image buffer RDPIC fills
};
State& state();

// What DELAYF(a) waits with divisor cz1, in milliseconds.
std::uint16_t delayf_ms(std::int16_t a, std::uint16_t cz1);
// One calibration pass: the divisor that a measured time-stamp difference gives.
std::uint16_t calibration_value(std::uint16_t measured);
// Measures the delay service into CZ1 (at most 20 passes; 60 when none is usable).
void calibrate();

// The run time's text-to-integer conversion: leading spaces, an optional sign, digits.
// code is 0 on success, else the position of the first bad character (1-based); the
// result is then 0.
std::int32_t parse_integer(const Str& s, int& code);
// The same when only the value matters (0 for a text that is not a number).
std::int32_t parse_integer(const Str& s);

// A cleared screen with a title band (rows 5 to 80) and a body (rows 85 to 429) in the
// colours given; the fill style is left solid in the body's colour.
void draw_background(int band, int body);
// Black over the prompt strip, the bottom 41 rows; the fill style is left solid black.
void clear_prompt_strip();

// Where ENTR() draws its prompt: a tap on it is Enter.
inline constexpr platform::touch_spot kEnterPromptSpots[] = {{20, 452, 160, 479, 13}};
// Where ENTRESC() draws its prompt: a tap on its Esc half is Esc, on the other one Enter.
// ENTRESC1() draws it 250 pixels to the right.
inline constexpr platform::touch_spot kEscPromptSpots[] = {{0, 455, 86, 479, 27},
                                                           {87, 455, 232, 479, 13}};
// A text drawn 15 times at one place in the colours 1 ... 15, so that it ends white, with
// a pause of ms after each drawing (none for 0).
void flash_text(int x, int y, const Str& s, std::int16_t ms);
// Two texts flashed together in the colours 1 ... 15, each drawing followed by its pause.
void flash_two(int xa, int ya, const Str& a, int xb, int yb, const Str& b, std::int16_t ms);

}  // namespace common
