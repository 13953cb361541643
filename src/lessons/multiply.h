// The chapter of multiplication (declared in lessons.h): the times table in multiply.cpp,
// column multiplication in column_multiply.cpp; the procedures they share, and the state
// of each. The two files are one chapter split for length: each calls the other (the level
// menu enters the column multiplication, which reads its numbers with READNM), and both see
// this one header.
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

// Reads a number of at most two characters at (RX, RY) into J33.
// Asks again until the text is a number.
void READNM();

// The times table.
void LSTCFL();    // the explorer's disc array: J1 rows of J2 discs, beside the table
void NMIJPIC2();  // the correct equation and its disc array, after a wrong answer
void CHKN();      // the explorer's key: the arrows move the table number NMJ and the line J3

// Column multiplication: the worked example or the guided practice.
// Both column procedures multiply J1 by J2 with the multiplicand's first digit at (X0, Y0)
// and a digit pitch CW. CFL1B3 gives the worked example (SWTR = 1) or the guided practice
// with its auxiliary exercise (SWTR = 2).
void CFL1B3(std::int16_t X0, std::int16_t Y0, std::int16_t CW);
// Column multiplication: the practice, digit by digit on the result row.
void CFL1B3T(std::int16_t X0, std::int16_t Y0, std::int16_t CW);

void VS();   // the tick and "well done" beside a right typed answer (practice only)
void VSB();  // the cross beside a wrong typed answer (practice only)

// Sets the text position of WRITE1 on a 16-pixel grid.
void GOTOXY1(std::int16_t c, std::int16_t r);
void WRITE1(const Str& t);  // a text drawn at scale 2 at the position GOTOXY1 set

Str CSA(std::int32_t n);  // the decimal text of a number, with a blank in place of "0"

namespace lessons::multiply {

struct State {
  Chr CH5 = 0;           // the level-menu key
  Chr CH6 = 0;           // the mode-menu key
  Chr CH7 = 0;           // the answer to the auxiliary-exercise question
  std::int16_t Q2 = 0;   // the level: 10 the times table, 24 column multiplication
  std::int16_t NMJ = 0;  // the explorer's table number
  std::int16_t RC = 0;   // error position of the last text-to-number conversion (0: none)
};
State& state();

}  // namespace lessons::multiply

namespace lessons::column_multiply {

// The carry K1 and the multiplicand's text S are shared globals.
struct State {
  std::int16_t A1 = 0, A2 = 0, A3 = 0;  // units, tens and hundreds digit of J1
  std::int16_t B1 = 0;                  // the multiplier
  std::int16_t AX = 0;                  // the multiplicand digit of the step
  std::int16_t O1 = 0;                  // the tens digit carried into the step
  std::int16_t K2 = 0;                  // the digit the step writes
  std::int16_t I1 = 0;                  // the step, 1 = units
  std::int16_t I2 = 0;                  // colour counter of the flashes
  Str S1;                               // the last step's value; the whole product
  std::int16_t GXX1 = 0, GYY1 = 0;      // WRITE1's text position, in units of 8 pixels
};
State& state();

}  // namespace lessons::column_multiply
