// The chapter of the help pages (not built yet: the menu key does nothing).
#include "lessons/lessons.h"

void HELP() {}
