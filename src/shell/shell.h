// The program shell: start-up and main menu, the helpers every chapter shares, praise and
// error feedback, picture files and the title sequence.
#pragma once

#include <cstdint>

#include "platform/text.h"

// Start-up and main menu.
void PGM();
// A pause of about a milliseconds, scaled by the calibration divisor CZ1.
void DELAYF(std::int16_t a);
// What DELAYF(a) waits with divisor cz1, in milliseconds.
std::uint16_t delayf_ms(std::int16_t a, std::uint16_t cz1);
// One calibration pass: the divisor that a measured time-stamp difference gives.
std::uint16_t calibration_value(std::uint16_t measured);
// Measures the delay service into CZ1 (at most 20 passes; 60 when none is usable).
void CALIBRATE();

// Texts, numbers and prompts.
void OUTTEXTXY1(int x, int y, const Str& s);
void OUTTEXT1(const Str& s);
Str CST(std::int32_t v);
// The run time's text-to-integer conversion: leading spaces, an optional sign, digits.
// code is 0 on success, else the position of the first bad character (1-based); the
// result is then 0.
std::int32_t VAL(const Str& s, int& code);
void CLRENTR();
void RK();
void BEEP();
void BOP();
void RDCR();
void ENTR();
void ENTRESC();
void ENTRESC1();
void KOT19();
void KOT1();

// Praise and error feedback, pictures.
void GOOD();
void BAD();
void RDPIC();
extern std::int16_t NMPC;         // the picture RDPIC reads next
extern Str FLNM;                  // the picture file's name
extern std::int32_t SIZE;         // size of a stored 64 x 64 image
extern std::uint8_t VSRB[20000];  // the image buffer

// Title sequence.
void KOT();
void KVO();
void TITLE_SEQUENCE();
// The melody's stop after every main-menu key (harmless when nothing plays).
void STOP_MELODY();

// The program's entry and its end.
int PROGRAM_ENTRY();
void PROGRAM_SHUTDOWN();
