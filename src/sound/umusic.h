// UMUSIC — the melody unit: a looping melody played by the timer tick
// Up to four voices, on the FM synthesiser or (one voice) on the PC speaker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/mixer.h"

constexpr int MAX_CHANNEL = 3;  // voices 0 .. 3
constexpr int MAX_NOTES = 256;  // entries per voice
constexpr int MAX_INSTR = 42;   // instruments in INST

// One melody entry: a note (0-127), a rest (255) or a command (128-254, NOTE_LEN its
// operand). A note or rest lasts NOTE_LEN + 1 ticks.
struct MELODY_NOTE {
  std::uint8_t NOTE_NUM;
  std::uint8_t NOTE_LEN;
};

namespace sound {

// The 6-byte real: byte 0 the exponent biased by 129 (0: the value 0), bytes 1-5 the
// mantissa, least significant byte first, sign in the top bit of byte 5, leading 1 implied.
struct Real6 {
  std::uint8_t b[6];
};
double real6_value(const Real6& r);
Real6 real6_of(double v);

// The player's state, one set for the program, shared with the timer tick: the main
// program changes it only under the audio lock.
struct MusicState {
  bool SOUND_ON = false;        // master switch of the tick's playing
  bool MELODY_ON = false;       // a melody is loaded and running
  bool FM_PRESENT = false;      // notes go to the FM synthesiser, else to the speaker
  std::uint8_t VOICES_NUM = 0;  // voices of the current melody
  Real6 TEMP = {};              // tempo factor: 18.2 x TEMP ticks a second
  MELODY_NOTE MELODY[MAX_CHANNEL + 1][MAX_NOTES + 1] = {};  // entries 1 .. 256 per voice
  std::uint16_t MELODY_END[MAX_CHANNEL + 1] = {};           // entries per voice
  std::uint16_t MELODY_NOTES[MAX_CHANNEL + 1] = {};     // the current entry (0 before the first)
  std::uint8_t CURRENT_NOTE_LEN[MAX_CHANNEL + 1] = {};  // ticks left of the current note
  std::uint8_t CURRENT_NOTE_NUM[MAX_CHANNEL + 1] = {};  // the sounding note; 255: silent
  std::int8_t TRANSPOSE[MAX_CHANNEL + 1] = {};          // semitones added to every note
  std::uint8_t VOLUME[MAX_CHANNEL + 1] = {};            // the velocity of the voice's notes
  std::int8_t SHIFT[MAX_CHANNEL + 1][12] = {};          // sharp (+1) or flat (-1) per pitch class
  std::uint16_t MY_TIME = 0;                            // seconds since the handler was hooked
  std::uint16_t LOW_TIME = 0;                           // ticks within the current second
  platform::timer::TickHandler OLD_1C = nullptr;        // the tick handler found when hooking ours
};
MusicState& music_state();

// What SET_TIMER0 writes to the timer for a tempo factor.
std::uint16_t timer0_divisor(double factor);

constexpr std::size_t kMangina3Size = 385;  // bytes of the title melody MANGINA3

}  // namespace sound

extern const std::uint8_t INST[MAX_INSTR][16];             // the FM instrument bank, 16 bytes each
extern const std::uint8_t MANGINA3[sound::kMangina3Size];  // the title melody, serialised

void INIT_MUSIC();    // switches the player on, finds the FM chip and hooks the timer tick
void MANGIN3();       // starts the title melody MANGINA3
void END_MANGINA();   // stops the title melody (NO_MUSIC)
void FINISH_MUSIC();  // unhooks the timer tick and switches the FM chip off
// Loads a serialised melody of size bytes and starts it. Data that is shorter than it says
// is refused (false, nothing changes); more than 4 voices or 256 entries are cut.
bool INIT_MELODY(const std::uint8_t* p, std::size_t size);
void NO_MUSIC();                      // stops the melody and puts the timer back to its normal rate
void SWITCH_SOUND_OFF();              // silences every voice (FM) or the speaker
void DISABLE_MUSIC();                 // silences and resets the FM chip
void SET_TIMER0(double factor);       // speeds the timer up by the tempo factor
void SET_MY_TIMER();                  // hooks MY_TIMER on the user timer tick
void MY_TIMER();                      // the tick handler: counts the time and plays the melody
void MUSICAL_TIMER();                 // advances every voice by one tick
void NOTE_ON(std::uint8_t channel);   // starts the voice's current note
void NOTE_OFF(std::uint8_t channel);  // ends the voice's current note (FM)
double POWER2(std::int8_t n);         // the frequency ratio of n semitones
void FM_INIT();                       // reads the /B and /S switches and finds the FM chip
