/*
 * Defines the one storage for the globals through which procedures pass each other keys, text and
 * coordinates.
 */
#include "data/globals.h"

Chr CH = 0;
Chr CHR = 0;
Chr CHK = 0;
Chr CH1 = 0;
Str STRALL;
Str S;

std::int16_t J1 = 0, J2 = 0, J3 = 0, J4 = 0, J5 = 0;
std::int16_t J33 = 0;
// GOOD leaves 14 here and BAD 7, so a loop counting in K must not call them.
std::int16_t K = 0;
std::uint16_t I = 0;
std::int16_t J = 0;
std::int16_t K1 = 0;
std::int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
std::int16_t RX = 0, RY = 0;

Chr SWRM = 0;
bool VOICE_PRESENT = false;
Str STDATE;
Str TNAME;
std::int16_t SWTR = 0;
std::int16_t SWT = 0;
