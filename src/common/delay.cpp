// DELAYF, the calibrated pause every chapter takes, and the calibration that measures its
// divisor CZ1 at start-up.
#include "common/common.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos.h"

namespace common {

namespace {
State own;
}  // namespace

State& state() {
  return own;
}

std::uint16_t delayf_ms(std::int16_t a, std::uint16_t cz1) {
  if (cz1 == 0) cz1 = 1;
  if (a < 500) {
    // The product is a 16-bit one (at most 29441); a negative pause waits nothing.
    const auto product = static_cast<std::int16_t>(59 * a);
    if (product <= 0) return 0;
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(product) / cz1);
  }
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>((a / 100) * 59) / cz1 * 100);
}

std::uint16_t calibration_value(std::uint16_t measured) {
  std::uint16_t cz = measured;
  if (cz < 16) cz = static_cast<std::uint16_t>(cz - 4);
  if (cz == 0) cz = 1;
  return cz;
}

void calibrate() {
  // The time stamp is second x 60 + hundredths, so a delay that runs true measures 60.
  // A clock that never gives a usable reading would keep this loop going for ever; after
  // 20 passes the value of a true delay is taken.
  own.CZ1 = 9999;
  for (int pass = 0; own.CZ1 > 500; ++pass) {
    if (pass == 20) {
      own.CZ1 = 60;
      break;
    }
    GETTIME(own.HZ, own.MZ, own.SZ, own.SZ1);
    own.CZ2 = static_cast<std::uint16_t>(own.SZ * 60 + own.SZ1);
    DELAY(1000);
    GETTIME(own.HZ, own.MZ, own.SZ, own.SZ1);
    own.CZ1 = calibration_value(static_cast<std::uint16_t>(own.SZ * 60 + own.SZ1 - own.CZ2));
  }
}

}  // namespace common

void DELAYF(std::int16_t a) {
  DELAY(common::delayf_ms(a, common::own.CZ1));
}
