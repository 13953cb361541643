// Sound: the sound-card kit's start, and spoken feedback (the melody unit is in umusic.h).
#pragma once

#include <cstdint>

#include "platform/seam/text.h"

void INIT_VOC();                    // finds the card's voice processor and starts the voice driver
void VC(const Str& name);           // plays the voice file when spoken feedback is wanted
void OUTPUT_FILE(const Str& name);  // opens, plays and closes one voice file
// The DOS handle of a file, the name taken up to its first zero byte; failed when it
// cannot be opened.
std::uint16_t GETFILEHANDLE(const Str& name, bool& failed);
void CLOSEFILEHANDLE(std::uint16_t handle);
void SHOW_ERROR();  // writes the voice driver's error codes on the standard output
// Waits for the end of playing: Esc stops, Space pauses.
// Enter and Tab leave a voice's loop.
void PLAY_VOICE_IN_BKGND();

namespace sound {

// The spoken feedback's own state.
struct VoiceState {
  bool SW_VOC = false;  // the voice driver was found and started
};
VoiceState& voice_state();

// The kit's defaults: no voice driver loaded, port 0x220, interrupt 7.
void kit_init();
// Shuts the voice driver down at the end of the program when it was started.
void voice_shutdown();

}  // namespace sound
