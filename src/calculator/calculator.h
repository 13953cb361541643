// The on-screen calculator of the arithmetic-mean practice: drawn at the right of the
// screen, driven by the digit and operator keys of the numeric keypad, closed with Esc.
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

// The on-screen calculator: drawn, run until Esc, erased again.
// The body's top left corner is at (X, Y); the area is erased in mode 1; ops holds the
// operator keys whose steps compute and show.
void MHSV(const Str& ops, std::int16_t X, std::int16_t Y, std::int16_t mode);
// The calculator's help panel at the left of the screen.
void MHSVHLP();
// The maker's mark: three small filled shapes, u pixels to the unit.
void KVOL(std::int16_t x, std::int16_t y, std::int16_t u);
// The outline of the rectangle X1, Y1 (top left) to X2, Y2 (bottom right).
void WIND1();
// One line in the current colour.
void DRAW(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

namespace calculator {

// The calculator's arithmetic: the pending operator applied to the accumulator, 32 bits
// wrapping round; a division by 0 and a blank or other operator leave it unchanged.
std::int32_t apply(Chr op, std::int32_t acc, std::int32_t operand);
// The display's text of a value: its decimal text, or nine eights when that has ten
// characters or more.
Str display_text(std::int32_t acc);

}  // namespace calculator
