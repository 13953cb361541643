// Sound: the sound-card kit's start, and spoken feedback (the melody unit is in umusic.h).
#pragma once

#include <cstdint>

#include "platform/text.h"

extern bool SW_VOC;  // the voice driver was found and started

// The kit's defaults: no voice driver loaded, port 0x220, interrupt 7.
void SOUND_KIT_INIT();
// Finds the card and starts the voice driver.
void INIT_VOC();
// Plays the voice file when spoken feedback is wanted.
void VC(const Str& name);
// Opens, plays and closes one voice file, reporting failures on the standard output.
void OUTPUT_FILE(const Str& name);
std::uint16_t GETFILEHANDLE(const Str& name, bool& failed);
void CLOSEFILEHANDLE(std::uint16_t handle);
// Writes the driver's error codes.
void SHOW_ERROR();
// Waits for the end of playing: Esc stops, Space pauses, Enter and Tab leave a loop.
void PLAY_VOICE_IN_BKGND();
// Shuts the voice driver down at the end of the program when it was started.
void VOICE_SHUTDOWN();
