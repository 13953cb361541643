// Spoken feedback: the recorded words after praise and error, played by the voice driver.
#include "data/globals.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/soundkit/sbkit.h"
#include "sound/sound.h"

namespace sound {

namespace {

VoiceState own;

}  // namespace

VoiceState& voice_state() {
  return own;
}

// Clears SW_VOC along with the kit's reset, so VC stays silent until INIT_VOC has succeeded again.
void kit_init() {
  platform::sbkit::reset();
  own.SW_VOC = false;
}

void voice_shutdown() {
  if (SWRM == '2' && own.SW_VOC) CTVD_TERMINATE();
}

}  // namespace sound

// The procedures below carry the spoken feedback's own names; they reach its state as own.
using sound::own;

void INIT_VOC() {
  static constexpr std::uint16_t kPorts[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
  int i = 0;
  _CT_IO_ADDX = kPorts[0];
  // Moves to the next port only while the card does not answer, so the address stays put once
  // found: with a card at 0x220, the first pass steps there and the other four change nothing.
  // Five steps reach the last entry, 0x260, which the test after the loop checks.
  for (int n = 0; n < 5; ++n)
    if (!(SBC_CHECK_CARD() & 4)) _CT_IO_ADDX = kPorts[++i];
  if ((SBC_CHECK_CARD() & 4) && SBC_SCAN_INT() != 0 && CTVD_INIT(8) == 0) {
    own.SW_VOC = true;
    CTVD_SPEAKER(0);
  }
}

void VC(const Str& name) {
  if (SWRM == '2' && own.SW_VOC) OUTPUT_FILE(name);
}

std::uint16_t GETFILEHANDLE(const Str& name, bool& failed) {
  // DOS takes the name up to its zero byte.
  Str z;
  // A name holding "A", 0, "B" opens as "A".
  for (Chr c : name) {
    if (c == 0) break;
    z.push_back(c);
  }
  const std::uint16_t h = platform::dos::open(z);
  failed = h == 0;
  return h;
}

void CLOSEFILEHANDLE(std::uint16_t handle) {
  platform::dos::close(handle);
}

void SHOW_ERROR() {
  const std::uint16_t e = CTVD_DRV_ERROR();
  WRITELN("Driver error = "_t + Str::number(e));
  if (e != 6 && e != 2) WRITELN("DOS error = "_t + Str::number(CTVD_EXT_ERROR()));
}

void PLAY_VOICE_IN_BKGND() {
  // Returns only once the status word falls to 0; even the stop key just asks the driver and loops
  // on.
  while (_CT_VOICE_STATUS != 0) {
    if (!KEYPRESSED()) continue;
    int key = READKEY();
    // An extended key arrives as 0 and then a code. Adding 256 keeps it apart from the plain keys:
    // 0, 13 becomes 269, not Enter.
    if (key == 0) key = 256 + READKEY();
    switch (key) {
      case 27:
        CTVD_STOP();
        WRITELN("     Voice Stopped ...."_t);
        break;
      case 32:
        CTVD_PAUSE();
        WRITELN("     Pause ...."_t);
        WRITELN("     Press any key to continue ...."_t);
        // Takes the second half of an extended key too, or the loop would read it as a command.
        if (READKEY() == 0) READKEY();
        CTVD_CONTINUE();
        break;
      case 13:
        CTVD_BREAK_LOOP(1);
        WRITELN("     Break-out takes place immediately ...."_t);
        break;
      case 9:
        CTVD_BREAK_LOOP(0);
        WRITELN("     Break-out takes place after the current loop finishes ...."_t);
        break;
      default:
        break;
    }
  }
}

void OUTPUT_FILE(const Str& name) {
  bool failed = false;
  const std::uint16_t handle = GETFILEHANDLE(name, failed);
  if (failed) {
    WRITELN("Open "_t + name + " error ..."_t);
    return;
  }
  CTVD_SPEAKER(1);
  if (CTVD_OUTPUT(handle) == 0) {
    PLAY_VOICE_IN_BKGND();
    if (CTVD_DRV_ERROR() != 0) SHOW_ERROR();
  } else {
    SHOW_ERROR();
  }
  CTVD_SPEAKER(0);
  // Closed only after playback has ended or failed to start, since the driver is given the handle,
  // not the data.
  CLOSEFILEHANDLE(handle);
}
