// The program shell: start-up, the title sequence and the main menu, from which every
// chapter is entered; the program's entry and its end. It lies above the chapters.
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

// The main procedure: calibration, date, display, title sequence, then the main menu.
void PGM();

// Title sequence.
void KOT();  // the title band of the title sequence, on a cleared screen
void KVO();  // the maker's logo panel over the bottom third of the screen

namespace shell {

// The shell's own state: the start-up's date and display, the voice question's layout.
struct State {
  std::uint16_t DY = 0, DM = 0, DD = 0, DW = 0;  // date: year, month, day, day of the week
  std::int16_t GD = 0, GM = 0;                   // graphics driver and mode
  std::int16_t KV = 2;                           // layout factor of a screen: 2
};
State& state();

// The title sequence: melody, picture wall, logo, then the spoken-feedback question.
void title_sequence();
// The melody's stop after every main-menu key (harmless when nothing plays).
void stop_melody();

// The program's entry and its end.
int program_entry();
void program_shutdown();

}  // namespace shell
