// The line input editor: every answer the pupil types in graphics mode is read here.
#pragma once

#include <bitset>

#include "platform/seam/text.h"

using CHARSET = std::bitset<256>;  // a set of character codes
using ANYSTR = Str;                // a text of up to 255 characters
using STR80 = Str;                 // a text of up to 80 characters

// Declared for callers; the editor itself does not use them.
extern const CHARSET HEB;  // the Hebrew letters 0x80-0x9A
extern const CHARSET ENG;  // the Latin letters "A" .. "z"
extern const CHARSET NUM;  // the digits "1" .. "9"

// The set of extra ending keys every caller passes; it stays empty.
// It is passed as TSET; nothing adds to it.
extern CHARSET TERM;

// The line-editor unit; its namespace holds the editor's own STRALL.
namespace UKLTV {
// The editor's own work buffer: after a return that squeezed the spaces out, the same
// text as TXT.
extern Str STRALL;
}  // namespace UKLTV

// The line editor: edits a text in a row of 16 x 16 cells.
// The field has LEN cells; its first starts at x = COL * 16 on the cell row ROW (counted
// from 1). KEY is a mode on entry ('M': operator keys end the input, 'e': the text comes
// back with its spaces) and the ending key on exit (27 Esc, ';' F1, the operator in mode
// 'M'; unchanged after Enter).
void INPUTSTRE(Str& TXT, int LEN, int COL, int ROW, CHARSET TSET, Chr& KEY);
