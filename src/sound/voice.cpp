// Spoken feedback (not built yet: silent).
#include "sound/sound.h"

void SOUND_KIT_INIT() {}
void VC(const Str&) {}
void INIT_VOC() {}
void VOICE_SHUTDOWN() {}
