// The chapter of the arithmetic mean (not built yet: the menu key does nothing).
#include "lessons/lessons.h"

void CHAPTER_MEAN() {}
