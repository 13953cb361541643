// The globals the chapters share. All of them live for the whole run and start at zero.
#pragma once

#include <cstdint>

#include "platform/text.h"

extern Chr CH;      // the main key variable; the menu sets it to '1' after every chapter
extern Chr CHR;     // the key that answered ENTRESC / ENTRESC1; Esc ends the exercise loop
extern Chr CHK;     // the line editor's mode and ending key; the calculator's key-loop state
extern Str STRALL;  // the answer text of most line-editor calls; the calculator's display

extern std::int16_t J1, J2, J3, J4, J5;  // numbers of the current exercise
extern std::int16_t K;                   // shared loop counter
extern std::uint16_t I;                  // shared loop counter
extern std::int16_t J;                   // shared loop counter
extern std::int16_t X1, Y1, X2, Y2;      // the rectangle WIND1 outlines; column origins
extern std::int16_t RX, RY;              // the next answer field, in half-pixels

extern Chr SWRM;            // '2' when spoken feedback is wanted, '3' when not
extern bool VOICE_PRESENT;  // spoken feedback wanted
extern Str STDATE;          // the date of the day as day/month/year
extern Str TNAME;           // the pupil's name; nothing fills it
extern std::int16_t SWTR;   // multiplication mode: 1 examples, 2 practice
extern std::int16_t SWT;    // auxiliary-exercise choice; long-division mode; right/wrong flag

// Start-up state of the shell.
extern std::uint16_t CZ1;              // the calibration divisor of DELAYF
extern std::uint16_t CZ2;              // the time stamp taken before the measuring delay
extern std::uint16_t HZ, MZ, SZ, SZ1;  // time of day: hour, minute, second, hundredths
extern std::uint16_t DY, DM, DD, DW;   // date: year, month, day, day of the week
extern std::int16_t GD, GM;            // graphics driver and mode
extern Chr CH1;                        // the answer to the spoken-feedback question

// Shared by the help pages, the quick game and the column procedures.
extern std::int16_t K1;  // the help page shown; the quick game's box left edge; a column carry
extern Str S;            // the decimal text of one number
