// The globals the program's parts share: the keys, the answer text, the numbers of the
// current exercise, the loop counters and the choices made at the start. Each is declared
// here once, under its own name, lives for the whole run and starts at zero. What only
// one chapter or unit uses is not here but in that chapter's or unit's own State.
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

extern Chr CH;      // the main key variable; the menu sets it to '1' after every chapter
extern Chr CHR;     // the key that answered ENTRESC / ENTRESC1; Esc ends the exercise loop
extern Chr CHK;     // the line editor's mode and ending key; the calculator's key-loop state
extern Chr CH1;     // the answer to the spoken-feedback question; the comparison's right sign
extern Str STRALL;  // the answer text of most line-editor calls; the calculator's display
extern Str S;       // the decimal text of one number (of a dividend, of a multiplicand)

extern std::int16_t J1, J2, J3, J4, J5;  // numbers of the current exercise
extern std::int16_t J33;                 // the number READNM read
extern std::int16_t K;                   // shared loop counters
extern std::uint16_t I;                  // shared loop counters
extern std::int16_t J;                   // shared loop counters
// The help page; the game box's left; a column carry; a division's partial number.
extern std::int16_t K1;
extern std::int16_t X1, Y1, X2, Y2;  // the rectangle WIND1 outlines; column origins
extern std::int16_t RX, RY;          // the next answer field, in half-pixels

extern Chr SWRM;            // '2' when spoken feedback is wanted, '3' when not
extern bool VOICE_PRESENT;  // spoken feedback wanted
extern Str STDATE;          // the date of the day as day/month/year
extern Str TNAME;           // the pupil's name; nothing fills it, so it shows empty
extern std::int16_t SWTR;   // multiplication mode: 1 examples, 2 practice
extern std::int16_t SWT;    // auxiliary-exercise choice; long-division mode; right/wrong flag
