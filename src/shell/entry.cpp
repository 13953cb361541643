// The program's entry: the units start in order, PGM runs, the display is restored.
#include "platform/graph.h"
#include "shell/shell.h"
#include "sound/sound.h"

int PROGRAM_ENTRY() {
  // The run time, keyboard, screen and graphics units need no start here; the line editor's
  // and the melody unit's initialisations do nothing.
  SOUND_KIT_INIT();
  PGM();
  PROGRAM_SHUTDOWN();
  return 0;
}

void PROGRAM_SHUTDOWN() {
  RESTORECRTMODE();
  VOICE_SHUTDOWN();
}
