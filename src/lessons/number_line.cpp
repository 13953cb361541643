// The chapter of the number line (not built yet: the menu key does nothing).
#include "lessons/lessons.h"

void CHAPTER_NUMBER_LINE() {}
