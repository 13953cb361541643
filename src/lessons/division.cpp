// The chapter of long division (not built yet: the menu key does nothing).
#include "lessons/lessons.h"

void CHAPTER_DIVISION() {}
