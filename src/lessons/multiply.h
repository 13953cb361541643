// What the multiplication menu and the column multiplication share: the two-character
// number reader, the column procedures and their small text helpers.
#pragma once

#include <cstdint>

#include "platform/text.h"

extern std::int16_t J33;  // the number READNM read

// Reads a number of at most two characters at (RX, RY) into J33; asks again until the
// text is a number.
void READNM();

// Column multiplication of J1 by J2 with the multiplicand's first digit at (X0, Y0) and a
// digit pitch CW: the worked example (SWTR = 1) or the guided practice (SWTR = 2), and the
// practice without the auxiliary exercise.
void CFL1B3(std::int16_t X0, std::int16_t Y0, std::int16_t CW);
void CFL1B3T(std::int16_t X0, std::int16_t Y0, std::int16_t CW);

// The tick and the cross beside a typed answer (only in practice, SWTR = 2).
void VS();
void VSB();

// The text position of WRITE1 on a 16-pixel grid, and the text drawn there at scale 2.
void GOTOXY1(std::int16_t c, std::int16_t r);
void WRITE1(const Str& t);
extern std::int16_t GXX1, GYY1;

// The decimal text of n, with a blank in place of the text "0".
Str CSA(std::int32_t n);
