// The melody unit: the player's state, the tick handler that plays the melody voice by voice,
// the loading of a serialised melody and the switching of the timer and the FM chip.
#include "sound/umusic.h"

#include <cmath>
#include <cstring>

#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"
#include "platform/seam/core.h"
#include "platform/soundkit/sbkit.h"

namespace sound {

namespace {

MusicState own;

// The twelfth root of two: twelve multiplications by it double a frequency.
constexpr double kSemitone = 1.0594630943596712;

double tempo() {
  return real6_value(own.TEMP);
}

// The frequency of a melody note when the PC speaker plays it: note 57 is A at 440 Hz.
std::uint16_t note_hz(std::uint8_t note) {
  return static_cast<std::uint16_t>(
      std::lround(440.0 * POWER2(static_cast<std::int8_t>(note - 57))));
}

// Commands change the voice's settings and take no time of their own. The settings stay in force
// for the notes after them until another command or INIT_MELODY replaces them.
void apply_command(int v, const MELODY_NOTE& e) {
  switch (e.NOTE_NUM) {
    case 0xFE:
      own.VOLUME[v] = e.NOTE_LEN;
      break;
    case 0xFD:
      if (own.FM_PRESENT) SBFD_PROGRAM_CHANGE(static_cast<std::uint8_t>(v), e.NOTE_LEN);
      break;
    case 0xFC:
    case 0xFB:
    case 0xFA:
      // SHIFT has one entry for each of the twelve semitones of an octave, so a larger NOTE_LEN is
      // ignored rather than written past its end.
      if (e.NOTE_LEN < 12)
        own.SHIFT[v][e.NOTE_LEN] = e.NOTE_NUM == 0xFC ? 0 : e.NOTE_NUM == 0xFB ? 1 : -1;
      break;
    case 0xF9:
      own.TRANSPOSE[v] = static_cast<std::int8_t>(e.NOTE_LEN);
      break;
    default:
      break;
  }
}

}  // namespace

MusicState& music_state() {
  return own;
}

// Byte 0 is the exponent, biased by 129, and zero there means the value 0. Bytes 1 to 5 hold the
// 39-bit fraction, low byte first, with the sign in the top bit of byte 5. Bytes 130, 0, 0, 0, 0,
// 0x40 give 1.5 x 2 = 3.0.
double real6_value(const Real6& r) {
  if (r.b[0] == 0) return 0.0;
  std::uint64_t mant = 0;
  for (int i = 5; i >= 1; --i) mant = mant << 8 | r.b[i];
  mant &= (std::uint64_t{1} << 39) - 1;
  const double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(mant), -39), r.b[0] - 129);
  return r.b[5] & 0x80 ? -v : v;
}

// The inverse of real6_value. For 3.0, frexp gives 0.75 and 2, so the exponent byte is 130 and the
// fraction 0.5, which puts 0x40 in byte 5. Zero, non-finite and too small values become 0; too
// large ones become the largest value that fits, with their sign.
Real6 real6_of(double v) {
  Real6 r{};
  if (v == 0 || !std::isfinite(v)) return r;
  int e = 0;
  const double m = std::frexp(std::fabs(v), &e);  // |v| = m x 2^e, m in [0.5, 1)
  const int exponent = e + 128;
  if (exponent < 1) return r;
  if (exponent > 255) {
    r.b[0] = 255;
    r.b[5] = 0x7F;
    for (int i = 1; i < 5; ++i) r.b[i] = 0xFF;
  } else {
    auto mant = static_cast<std::uint64_t>(std::llround((m * 2 - 1) * std::ldexp(1.0, 39)));
    int ex = exponent;
    if (mant >> 39) {  // rounded up to the next power of two
      mant = 0;
      ++ex;
    }
    r.b[0] = static_cast<std::uint8_t>(std::min(ex, 255));
    for (int i = 1; i <= 5; ++i, mant >>= 8) r.b[i] = static_cast<std::uint8_t>(mant);
  }
  if (v < 0) r.b[5] |= 0x80;
  return r;
}

std::uint16_t timer0_divisor(double factor) {
  // Written as a negation so that a NaN also gets the normal rate. Factors below 1 do not slow the
  // timer.
  if (!(factor > 1.0)) return 0xFFFF;
  // 1193180 / (18.2067597467 x factor), rounded to nearest, halves away from zero: the
  // normal rate's divisor 65535 over the factor (2.0 gives 32768). A factor too large for
  // the timer gives 0, which the timer counts as 65536.
  return static_cast<std::uint16_t>(std::lround(65535.0 / factor));
}

}  // namespace sound

// The procedures below carry the unit's own names; they reach the player's state as own.
using sound::own;

// The frequency ratio of n semitones: 12 gives about 2, -12 about 0.5, and 0 exactly 1.
double POWER2(std::int8_t n) {
  double r = 1.0;
  for (int i = 0; i < std::abs(n); ++i) r *= sound::kSemitone;
  if (n > 0) return r;
  if (n < 0) return 1.0 / r;
  return 1.0;
}

void SET_TIMER0(double factor) {
  const std::uint16_t d = sound::timer0_divisor(factor);
  platform::AudioLock lock;
  // 0x36 selects timer channel 0 with its divisor sent low byte first, so the two writes to port
  // 0x40 must follow in this order.
  platform::timer::port_out(0x43, 0x36);
  platform::timer::port_out(0x40, static_cast<std::uint8_t>(d & 0xFF));
  platform::timer::port_out(0x40, static_cast<std::uint8_t>(d >> 8));
}

void SET_MY_TIMER() {
  platform::AudioLock lock;
  // The old handler is kept for FINISH_MUSIC to put back. A second call without that in between
  // would save MY_TIMER itself as the old handler.
  own.OLD_1C = platform::timer::get_tick_handler();
  platform::timer::set_tick_handler(MY_TIMER);
  own.LOW_TIME = 0;
  own.MY_TIME = 0;
}

void MY_TIMER() {
  ++own.LOW_TIME;
  // The tick rate grows with the tempo, and so does this limit, so MY_TIME advances about once a
  // second: 18 ticks at tempo 1.0, 36 at 2.0.
  if (own.LOW_TIME >= std::lround(18.2 * sound::tempo())) {
    own.LOW_TIME = 0;
    ++own.MY_TIME;
  }
  if (own.MELODY_ON && own.SOUND_ON) MUSICAL_TIMER();
}

void NOTE_ON(std::uint8_t v) {
  if (own.FM_PRESENT) {
    SBFD_NOTE_ON(v, own.CURRENT_NOTE_NUM[v], own.VOLUME[v]);
  } else {
    // Every note starts sounding at once (the odd notes only would otherwise start here,
    // the even ones a tick late).
    SOUND(sound::note_hz(own.CURRENT_NOTE_NUM[v]));
  }
}

void NOTE_OFF(std::uint8_t v) {
  SBFD_NOTE_OFF(v, own.CURRENT_NOTE_NUM[v], own.VOLUME[v]);
}

void MUSICAL_TIMER() {
  for (int v = 0; v < own.VOICES_NUM && v <= MAX_CHANNEL; ++v) {
    if (own.MELODY_END[v] == 0) continue;  // a voice without entries keeps silent
    if (own.CURRENT_NOTE_LEN[v] != 0) {
      --own.CURRENT_NOTE_LEN[v];
      if (!own.FM_PRESENT && own.CURRENT_NOTE_NUM[v] != 255)
        SOUND(sound::note_hz(own.CURRENT_NOTE_NUM[v]));
      continue;
    }
    if (own.FM_PRESENT && own.MELODY_NOTES[v] != 0 && own.CURRENT_NOTE_NUM[v] != 255)
      NOTE_OFF(static_cast<std::uint8_t>(v));
    if (++own.MELODY_NOTES[v] > own.MELODY_END[v]) own.MELODY_NOTES[v] = 1;
    // A run of commands; it stops at the voice's end, which then rests for this tick.
    while (own.MELODY_NOTES[v] <= own.MELODY_END[v] &&
           own.MELODY[v][own.MELODY_NOTES[v]].NOTE_NUM >= 128 &&
           own.MELODY[v][own.MELODY_NOTES[v]].NOTE_NUM <= 254) {
      sound::apply_command(v, own.MELODY[v][own.MELODY_NOTES[v]]);
      ++own.MELODY_NOTES[v];
    }
    if (own.MELODY_NOTES[v] > own.MELODY_END[v]) {
      own.CURRENT_NOTE_LEN[v] = 0;
      own.CURRENT_NOTE_NUM[v] = 255;
      if (!own.FM_PRESENT) NOSOUND();
      continue;
    }
    const MELODY_NOTE& e = own.MELODY[v][own.MELODY_NOTES[v]];
    own.CURRENT_NOTE_LEN[v] = e.NOTE_LEN;
    if (e.NOTE_NUM == 255) {
      own.CURRENT_NOTE_NUM[v] = 255;
      if (!own.FM_PRESENT) NOSOUND();
    } else {
      const auto b = static_cast<std::uint8_t>(e.NOTE_NUM + own.TRANSPOSE[v]);
      own.CURRENT_NOTE_NUM[v] = static_cast<std::uint8_t>(b + own.SHIFT[v][b % 12]);
      NOTE_ON(static_cast<std::uint8_t>(v));
    }
  }
}

// The data holds the voice count, six tempo bytes, a 16-bit entry count per voice, low byte first,
// then each voice's two-byte entries. With three voices the entries start at byte 13. All sizes
// are checked before the player's state is touched, so a refused melody leaves it as it was.
bool INIT_MELODY(const std::uint8_t* p, std::size_t size) {
  if (!p || size < 7) return false;
  const int declared = p[0];
  const int voices = std::min(declared, MAX_CHANNEL + 1);
  std::size_t at = 7 + 2 * static_cast<std::size_t>(declared);
  if (voices == 0 || size < at) return false;
  std::uint16_t ends[MAX_CHANNEL + 1] = {};
  std::size_t starts[MAX_CHANNEL + 1] = {};
  for (int i = 0; i < declared; ++i) {
    const auto n = static_cast<std::uint16_t>(p[7 + 2 * i] | p[8 + 2 * i] << 8);
    if (i < voices) {
      starts[i] = at;
      ends[i] = static_cast<std::uint16_t>(std::min<int>(n, MAX_NOTES));
    }
    // Advances by the full declared count, even when voices or entries beyond the limits are
    // dropped; otherwise the next voice would start at the wrong place.
    at += 2 * static_cast<std::size_t>(n);
  }
  if (size < at) return false;

  platform::AudioLock lock;
  own.VOICES_NUM = static_cast<std::uint8_t>(voices);
  std::memcpy(own.TEMP.b, p + 1, 6);
  if (!(sound::real6_value(own.TEMP) > 0)) own.TEMP = sound::real6_of(1.0);
  for (int i = 0; i < voices; ++i) {
    own.MELODY_END[i] = ends[i];
    for (int e = 0; e < ends[i]; ++e)
      own.MELODY[i][e + 1] = {p[starts[i] + 2 * e], p[starts[i] + 2 * e + 1]};
  }
  // The speaker plays a single voice, so only the first is kept without FM. FM_INIT must therefore
  // have run before a melody is loaded.
  if (!own.FM_PRESENT) own.VOICES_NUM = 1;
  for (int v = 0; v <= MAX_CHANNEL; ++v) {
    own.VOLUME[v] = 64;
    own.MELODY_NOTES[v] = 0;
    own.CURRENT_NOTE_LEN[v] = 0;
    own.CURRENT_NOTE_NUM[v] = 0;
    own.TRANSPOSE[v] = 0;
    for (auto& s : own.SHIFT[v]) s = 0;
  }
  SET_TIMER0(sound::real6_value(own.TEMP));
  own.MELODY_ON = true;
  return true;
}

void SWITCH_SOUND_OFF() {
  if (own.FM_PRESENT) {
    for (std::uint8_t c = 0; c <= MAX_CHANNEL; ++c) NOTE_OFF(c);
  } else {
    NOSOUND();
  }
}

void NO_MUSIC() {
  platform::AudioLock lock;
  // Cleared under the lock before silencing, so that no later tick starts a note again.
  own.MELODY_ON = false;
  SWITCH_SOUND_OFF();
  own.TEMP = sound::real6_of(1.0);
  SET_TIMER0(1.0);
}

void DISABLE_MUSIC() {
  platform::AudioLock lock;
  SWITCH_SOUND_OFF();
  if (own.FM_PRESENT) {
    SBFD_MUSIC_OFF();
    SBFD_RESET();
    SET_TIMER0(1.0);
    SBC_DSP_RESET();
  }
}

void FM_INIT() {
  const Str arg = PARAMSTR(1);
  std::uint16_t result;
  if (PARAMCOUNT() >= 1 && arg.size() >= 2 && arg[0] == '/' && (arg[1] == 'B' || arg[1] == 'b')) {
    // "/B2x0": the port 0x2x0 for x = 1 .. 6, else 0x220.
    const bool ok =
        arg.size() >= 5 && arg[2] == '2' && arg[4] == '0' && arg[3] >= '1' && arg[3] <= '6';
    _CT_IO_ADDX = ok ? static_cast<std::uint16_t>(0x210 + 16 * (arg[3] - '1')) : 0x220;
    result = SBC_CHECK_CARD();
  } else {
    result = SBC_SCAN_CARD();
  }
  if (result == 0) {
    own.FM_PRESENT = false;
  } else {
    own.FM_PRESENT = (result & 2) != 0;
    // The card may answer before its FM part shows, so the check is repeated for up to 64 x 10 ms.
    for (int i = 0; !own.FM_PRESENT && i < 64; ++i) {
      DELAY(10);
      own.FM_PRESENT = (SBC_CHECK_CARD() & 2) != 0;
    }
  }
  // Comes after detection so that /S forces the speaker even when FM was found.
  if (PARAMCOUNT() >= 1 && (arg == "/S"_t || arg == "/s"_t)) own.FM_PRESENT = false;
  if (own.FM_PRESENT) {
    SBFD_INIT();
    SBFD_INSTRUMENT(&INST[0][0], MAX_INSTR);
  }
}

void INIT_MUSIC() {
  own.SOUND_ON = true;
  own.MELODY_ON = false;
  FM_INIT();
  own.TEMP = sound::real6_of(1.0);
  SET_TIMER0(1.0);
  SET_MY_TIMER();
}

void MANGIN3() {
  INIT_MELODY(MANGINA3, sound::kMangina3Size);
}

void END_MANGINA() {
  NO_MUSIC();
}

void FINISH_MUSIC() {
  {
    platform::AudioLock lock;
    platform::timer::set_tick_handler(own.OLD_1C);
  }
  DISABLE_MUSIC();
}
