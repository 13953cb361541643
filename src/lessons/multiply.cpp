// The chapter of multiplication (not built yet: the menu key does nothing).
#include "lessons/lessons.h"

void CHAPTER_MULTIPLY() {}
