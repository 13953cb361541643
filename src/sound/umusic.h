// The melody unit UMUSIC: a looping melody of up to four voices, played in the background
// by the user timer tick, on the FM synthesiser or (one voice) on the PC speaker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mixer.h"

constexpr int MAX_CHANNEL = 3;  // voices 0 .. 3
constexpr int MAX_NOTES = 256;  // entries per voice
constexpr int MAX_INSTR = 42;   // instruments in INST

// One melody entry: a note (0-127), a rest (255) or a command (128-254, NOTE_LEN its
// operand). A note or rest lasts NOTE_LEN + 1 ticks.
struct MELODY_NOTE {
  std::uint8_t NOTE_NUM;
  std::uint8_t NOTE_LEN;
};

// The 6-byte real: byte 0 the exponent biased by 129 (0: the value 0), bytes 1-5 the
// mantissa, least significant byte first, sign in the top bit of byte 5, leading 1 implied.
struct REAL6 {
  std::uint8_t b[6];
};
double real6_value(const REAL6& r);
REAL6 real6_of(double v);

extern bool SOUND_ON;    // master switch of the tick's playing
extern bool MELODY_ON;   // a melody is loaded and running
extern bool FM_PRESENT;  // notes go to the FM synthesiser, else to the speaker
extern std::uint8_t VOICES_NUM;
extern REAL6 TEMP;  // tempo factor: 18.2 x TEMP ticks a second
extern MELODY_NOTE MELODY[MAX_CHANNEL + 1][MAX_NOTES + 1];  // entries 1 .. 256
extern std::uint16_t MELODY_END[MAX_CHANNEL + 1];
extern std::uint16_t MELODY_NOTES[MAX_CHANNEL + 1];  // the current entry (0 before the first)
extern std::uint8_t CURRENT_NOTE_LEN[MAX_CHANNEL + 1];
extern std::uint8_t CURRENT_NOTE_NUM[MAX_CHANNEL + 1];  // 255: silent
extern std::int8_t TRANSPOSE[MAX_CHANNEL + 1];
extern std::uint8_t VOLUME[MAX_CHANNEL + 1];
extern std::int8_t SHIFT[MAX_CHANNEL + 1][12];
extern std::uint16_t MY_TIME;   // seconds since the handler was hooked
extern std::uint16_t LOW_TIME;  // ticks within the current second
extern plat::timer::TickHandler OLD_1C;

extern const std::uint8_t INST[MAX_INSTR][16];
constexpr std::size_t MANGINA3_SIZE = 385;
extern const std::uint8_t MANGINA3[MANGINA3_SIZE];

void INIT_MUSIC();
void MANGIN3();
void END_MANGINA();
void FINISH_MUSIC();
// Loads a serialised melody of size bytes and starts it. Data that is shorter than it says
// is refused (false, nothing changes); more than 4 voices or 256 entries are cut.
bool INIT_MELODY(const std::uint8_t* p, std::size_t size);
void NO_MUSIC();
void SWITCH_SOUND_OFF();
void DISABLE_MUSIC();
void SET_TIMER0(double factor);
std::uint16_t timer0_divisor(double factor);  // what SET_TIMER0 writes to the timer
void SET_MY_TIMER();
void MY_TIMER();
void MUSICAL_TIMER();
void NOTE_ON(std::uint8_t channel);
void NOTE_OFF(std::uint8_t channel);
double POWER2(std::int8_t n);
void FM_INIT();
