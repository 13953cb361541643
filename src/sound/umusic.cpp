#include "sound/umusic.h"

#include <cmath>
#include <cstring>

#include "platform/core.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/sbkit.h"

bool SOUND_ON = false;
bool MELODY_ON = false;
bool FM_PRESENT = false;
std::uint8_t VOICES_NUM = 0;
REAL6 TEMP = {};
MELODY_NOTE MELODY[MAX_CHANNEL + 1][MAX_NOTES + 1] = {};
std::uint16_t MELODY_END[MAX_CHANNEL + 1] = {};
std::uint16_t MELODY_NOTES[MAX_CHANNEL + 1] = {};
std::uint8_t CURRENT_NOTE_LEN[MAX_CHANNEL + 1] = {};
std::uint8_t CURRENT_NOTE_NUM[MAX_CHANNEL + 1] = {};
std::int8_t TRANSPOSE[MAX_CHANNEL + 1] = {};
std::uint8_t VOLUME[MAX_CHANNEL + 1] = {};
std::int8_t SHIFT[MAX_CHANNEL + 1][12] = {};
std::uint16_t MY_TIME = 0;
std::uint16_t LOW_TIME = 0;
plat::timer::TickHandler OLD_1C = nullptr;

namespace {

constexpr double kSemitone = 1.0594630943596712;

// The player's state is shared with the timer tick: the main program changes it only
// under the audio lock, which stands in for disabling interrupts.
struct Lock {
  Lock() : on(plat::has_host()) {
    if (on) plat::host().lock_audio();
  }
  ~Lock() {
    if (on) plat::host().unlock_audio();
  }
  bool on;
};

double tempo() {
  return real6_value(TEMP);
}

std::uint16_t speaker_hz(std::uint8_t note) {
  return static_cast<std::uint16_t>(
      std::lround(440.0 * POWER2(static_cast<std::int8_t>(note - 57))));
}

void apply_command(int v, const MELODY_NOTE& e) {
  switch (e.NOTE_NUM) {
    case 0xFE:
      VOLUME[v] = e.NOTE_LEN;
      break;
    case 0xFD:
      if (FM_PRESENT) SBFD_PROGRAM_CHANGE(static_cast<std::uint8_t>(v), e.NOTE_LEN);
      break;
    case 0xFC:
    case 0xFB:
    case 0xFA:
      if (e.NOTE_LEN < 12)
        SHIFT[v][e.NOTE_LEN] = e.NOTE_NUM == 0xFC ? 0 : e.NOTE_NUM == 0xFB ? 1 : -1;
      break;
    case 0xF9:
      TRANSPOSE[v] = static_cast<std::int8_t>(e.NOTE_LEN);
      break;
    default:
      break;
  }
}

}  // namespace

double real6_value(const REAL6& r) {
  if (r.b[0] == 0) return 0.0;
  std::uint64_t mant = 0;
  for (int i = 5; i >= 1; --i) mant = mant << 8 | r.b[i];
  mant &= (std::uint64_t{1} << 39) - 1;
  const double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(mant), -39), r.b[0] - 129);
  return r.b[5] & 0x80 ? -v : v;
}

REAL6 real6_of(double v) {
  REAL6 r{};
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

double POWER2(std::int8_t n) {
  double r = 1.0;
  for (int i = 0; i < std::abs(n); ++i) r *= kSemitone;
  if (n > 0) return r;
  if (n < 0) return 1.0 / r;
  return 1.0;
}

std::uint16_t timer0_divisor(double factor) {
  if (!(factor > 1.0)) return 0xFFFF;
  // 1193180 / (18.2067597467 x factor), rounded to nearest, halves away from zero: the
  // normal rate's divisor 65535 over the factor (2.0 gives 32768). A factor too large for
  // the timer gives 0, which the timer counts as 65536.
  return static_cast<std::uint16_t>(std::lround(65535.0 / factor));
}

void SET_TIMER0(double factor) {
  const std::uint16_t d = timer0_divisor(factor);
  Lock lock;
  plat::timer::port_out(0x43, 0x36);
  plat::timer::port_out(0x40, static_cast<std::uint8_t>(d & 0xFF));
  plat::timer::port_out(0x40, static_cast<std::uint8_t>(d >> 8));
}

void SET_MY_TIMER() {
  Lock lock;
  OLD_1C = plat::timer::get_tick_handler();
  plat::timer::set_tick_handler(MY_TIMER);
  LOW_TIME = 0;
  MY_TIME = 0;
}

void MY_TIMER() {
  ++LOW_TIME;
  if (LOW_TIME >= std::lround(18.2 * tempo())) {
    LOW_TIME = 0;
    ++MY_TIME;
  }
  if (MELODY_ON && SOUND_ON) MUSICAL_TIMER();
}

void NOTE_ON(std::uint8_t v) {
  if (FM_PRESENT) {
    SBFD_NOTE_ON(v, CURRENT_NOTE_NUM[v], VOLUME[v]);
  } else {
    // Every note starts sounding at once (the odd notes only would otherwise start here,
    // the even ones a tick late).
    SOUND(speaker_hz(CURRENT_NOTE_NUM[v]));
  }
}

void NOTE_OFF(std::uint8_t v) {
  SBFD_NOTE_OFF(v, CURRENT_NOTE_NUM[v], VOLUME[v]);
}

void MUSICAL_TIMER() {
  for (int v = 0; v < VOICES_NUM && v <= MAX_CHANNEL; ++v) {
    if (MELODY_END[v] == 0) continue;  // a voice without entries keeps silent
    if (CURRENT_NOTE_LEN[v] != 0) {
      --CURRENT_NOTE_LEN[v];
      if (!FM_PRESENT && CURRENT_NOTE_NUM[v] != 255) SOUND(speaker_hz(CURRENT_NOTE_NUM[v]));
      continue;
    }
    if (FM_PRESENT && MELODY_NOTES[v] != 0 && CURRENT_NOTE_NUM[v] != 255)
      NOTE_OFF(static_cast<std::uint8_t>(v));
    if (++MELODY_NOTES[v] > MELODY_END[v]) MELODY_NOTES[v] = 1;
    // A run of commands; it stops at the voice's end, which then rests for this tick.
    while (MELODY_NOTES[v] <= MELODY_END[v] && MELODY[v][MELODY_NOTES[v]].NOTE_NUM >= 128 &&
           MELODY[v][MELODY_NOTES[v]].NOTE_NUM <= 254) {
      apply_command(v, MELODY[v][MELODY_NOTES[v]]);
      ++MELODY_NOTES[v];
    }
    if (MELODY_NOTES[v] > MELODY_END[v]) {
      CURRENT_NOTE_LEN[v] = 0;
      CURRENT_NOTE_NUM[v] = 255;
      if (!FM_PRESENT) NOSOUND();
      continue;
    }
    const MELODY_NOTE& e = MELODY[v][MELODY_NOTES[v]];
    CURRENT_NOTE_LEN[v] = e.NOTE_LEN;
    if (e.NOTE_NUM == 255) {
      CURRENT_NOTE_NUM[v] = 255;
      if (!FM_PRESENT) NOSOUND();
    } else {
      const auto b = static_cast<std::uint8_t>(e.NOTE_NUM + TRANSPOSE[v]);
      CURRENT_NOTE_NUM[v] = static_cast<std::uint8_t>(b + SHIFT[v][b % 12]);
      NOTE_ON(static_cast<std::uint8_t>(v));
    }
  }
}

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
    at += 2 * static_cast<std::size_t>(n);
  }
  if (size < at) return false;

  Lock lock;
  VOICES_NUM = static_cast<std::uint8_t>(voices);
  std::memcpy(TEMP.b, p + 1, 6);
  if (!(real6_value(TEMP) > 0)) TEMP = real6_of(1.0);
  for (int i = 0; i < voices; ++i) {
    MELODY_END[i] = ends[i];
    for (int e = 0; e < ends[i]; ++e)
      MELODY[i][e + 1] = {p[starts[i] + 2 * e], p[starts[i] + 2 * e + 1]};
  }
  if (!FM_PRESENT) VOICES_NUM = 1;
  for (int v = 0; v <= MAX_CHANNEL; ++v) {
    VOLUME[v] = 64;
    MELODY_NOTES[v] = 0;
    CURRENT_NOTE_LEN[v] = 0;
    CURRENT_NOTE_NUM[v] = 0;
    TRANSPOSE[v] = 0;
    for (auto& s : SHIFT[v]) s = 0;
  }
  SET_TIMER0(real6_value(TEMP));
  MELODY_ON = true;
  return true;
}

void SWITCH_SOUND_OFF() {
  if (FM_PRESENT) {
    for (std::uint8_t c = 0; c <= MAX_CHANNEL; ++c) NOTE_OFF(c);
  } else {
    NOSOUND();
  }
}

void NO_MUSIC() {
  Lock lock;
  MELODY_ON = false;
  SWITCH_SOUND_OFF();
  TEMP = real6_of(1.0);
  SET_TIMER0(1.0);
}

void DISABLE_MUSIC() {
  Lock lock;
  SWITCH_SOUND_OFF();
  if (FM_PRESENT) {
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
    FM_PRESENT = false;
  } else {
    FM_PRESENT = (result & 2) != 0;
    for (int i = 0; !FM_PRESENT && i < 64; ++i) {
      DELAY(10);
      FM_PRESENT = (SBC_CHECK_CARD() & 2) != 0;
    }
  }
  if (PARAMCOUNT() >= 1 && (arg == "/S"_t || arg == "/s"_t)) FM_PRESENT = false;
  if (FM_PRESENT) {
    SBFD_INIT();
    SBFD_INSTRUMENT(&INST[0][0], MAX_INSTR);
  }
}

void INIT_MUSIC() {
  SOUND_ON = true;
  MELODY_ON = false;
  FM_INIT();
  TEMP = real6_of(1.0);
  SET_TIMER0(1.0);
  SET_MY_TIMER();
}

void MANGIN3() {
  INIT_MELODY(MANGINA3, MANGINA3_SIZE);
}

void END_MANGINA() {
  NO_MUSIC();
}

void FINISH_MUSIC() {
  {
    Lock lock;
    plat::timer::set_tick_handler(OLD_1C);
  }
  DISABLE_MUSIC();
}
