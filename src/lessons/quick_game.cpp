// The chapter of the quick game (not built yet: the menu key does nothing).
#include "lessons/lessons.h"

void PART9() {}
