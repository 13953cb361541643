// The sound-card kit: card detection, the disk voice driver and the FM-Music functions, over
// a virtual card with an FM synthesiser (an emulated OPL2) and a voice processor. The card
// sits at port 0x220 with interrupt 7; it is there when the host plays sound and --no-card
// was not given. Every FM message and every voice action goes to the trace.
#pragma once

#include <atomic>
#include <cstdint>

// The kit's globals.
extern std::uint16_t _CT_IO_ADDX;                    // the card's base port (0x220 until set)
extern std::uint16_t _CT_INT_NUM;                    // its interrupt line (7 until scanned)
extern std::atomic<std::uint16_t> _CT_VOICE_STATUS;  // non-zero while a voice plays

// Card routines. The check answers with a bit set: 2 = FM synthesiser, 4 = voice processor.
std::uint16_t SBC_CHECK_CARD();  // at the port in _CT_IO_ADDX
std::uint16_t SBC_SCAN_CARD();   // the usual ports; leaves the one found in _CT_IO_ADDX
std::uint16_t SBC_SCAN_INT();    // sets _CT_INT_NUM; non-zero when found
std::uint16_t SBC_DSP_RESET();   // 0 when the voice processor answered

// The disk voice driver: plays a Creative Voice File from an open file handle.
std::uint16_t CTVD_INIT(std::uint16_t buffer_pages);  // 0 = started
void CTVD_SPEAKER(std::uint16_t on);
std::uint16_t CTVD_OUTPUT(std::uint16_t handle);  // 0 = playing started in the background
void CTVD_STOP();
void CTVD_PAUSE();
void CTVD_CONTINUE();
std::uint16_t CTVD_BREAK_LOOP(std::uint16_t mode);  // 1 at once, 0 after the current pass
std::uint16_t CTVD_DRV_ERROR();
std::uint16_t CTVD_EXT_ERROR();
void CTVD_TERMINATE();

// The FM-Music functions: MIDI-style messages to the synthesiser's 9 melodic channels.
std::uint16_t SBFD_INIT();
// The bank of 16-byte instruments in the standard register order; a program change to a
// number at or beyond count leaves the channel's instrument as it was.
void SBFD_INSTRUMENT(const std::uint8_t* table, int count);
void SBFD_NOTE_ON(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity);
void SBFD_NOTE_OFF(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity);
void SBFD_PROGRAM_CHANGE(std::uint8_t channel, std::uint8_t program);
void SBFD_MUSIC_OFF();
void SBFD_RESET();

namespace platform::sbkit {

// The machine's card. By default it follows the host (has_audio and no --no-card); tests
// may fit another one.
struct Card {
  bool present = true;
  std::uint16_t port = 0x220;
  std::uint16_t irq = 7;
  bool fm = true;
  bool voice = true;
  int fm_late = 0;  // so many checks report no FM before it shows
};
void fit_card(const Card& c);
void unfit_card();  // back to the host's card

// The kit's defaults: no voice driver loaded, port 0x220, interrupt 7, FM stopped.
void reset();

// The OPL2 frequency of a MIDI note (69 = A of 440 Hz): F-number and block.
void note_fnum(int note, std::uint16_t& fnum, std::uint8_t& block);
// The carrier's total level for an instrument level and a velocity (0 loudest, 63 silent).
std::uint8_t velocity_level(std::uint8_t level, std::uint8_t velocity);
// Runs the FM emulator for frames samples on a chip of its own, four notes held: a page
// runs it before the program starts, so that the engine has compiled it for speed by the
// time the first notes are rendered. The card's chip is not touched.
void warm_up(int frames);
// The last value written to an FM register (for tests).
std::uint8_t fm_register(int reg);

}  // namespace platform::sbkit
