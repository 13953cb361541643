// The program's entry: the units start in order, PGM runs, the display is restored.
#include "platform/graphics/graph.h"
#include "shell/shell.h"
#include "sound/sound.h"

namespace shell {

int program_entry() {
  // The run time, keyboard, screen and graphics units need no start here; the line editor's
  // and the melody unit's initialisations do nothing.
  sound::kit_init();
  PGM();
  program_shutdown();
  return 0;
}

void program_shutdown() {
  RESTORECRTMODE();
  sound::voice_shutdown();
}

}  // namespace shell
