// The title sequence between opening the display and the first main menu.
#include "shell/shell.h"

void KOT() {}
void KVO() {}
void TITLE_SEQUENCE() {}
void STOP_MELODY() {}
