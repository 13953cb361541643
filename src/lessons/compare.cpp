// The chapter of comparing expressions (not built yet: the menu key does nothing).
#include "lessons/lessons.h"

void CHAPTER_COMPARE() {}
