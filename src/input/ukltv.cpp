// The line input editor (being written).
#include "input/ukltv.h"

#include "platform/crt.h"

const CHARSET HEB;
const CHARSET ENG;
const CHARSET NUM;
CHARSET TERM;
namespace UKLTV {
Str STRALL;
}

void INPUTSTRE(Str& TXT, int, int, int, CHARSET, Chr& KEY) {
  // Until the editor is in place: the typed digits up to Enter.
  TXT = Str();
  for (;;) {
    const Chr c = READKEY();
    if (c == 13 || c == 27) break;
    if (c != ' ') TXT.push_back(c);
  }
  (void)KEY;
}
