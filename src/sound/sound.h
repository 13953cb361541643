// Sound: the sound-card kit, the background melody and spoken feedback.
#pragma once

#include "platform/text.h"

// The kit's defaults: no voice driver loaded, port 0x220, interrupt 7.
void SOUND_KIT_INIT();
// Spoken feedback: plays the voice file when spoken feedback is wanted.
void VC(const Str& name);
void INIT_VOC();
// Shuts the voice driver down at the end of the program when it was started.
void VOICE_SHUTDOWN();
