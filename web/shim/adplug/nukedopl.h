// The web build's stand-in for the FM synthesiser's emulator, which comes only as a native
// library. The web build behaves as a machine without the sound card (the melody plays on
// the PC speaker), so the chip is never heard; this silent one only lets the kit compile.
#pragma once

#include <cstdint>

typedef std::uint32_t Bit32u;
typedef std::uint16_t Bit16u;
typedef std::int16_t Bit16s;
typedef std::uint8_t Bit8u;

struct opl3_chip {
  int unused;
};

inline void OPL3_Reset(opl3_chip*, Bit32u) {}
inline void OPL3_WriteRegBuffered(opl3_chip*, Bit16u, Bit8u) {}
inline void OPL3_GenerateResampled(opl3_chip*, Bit16s* out) {
  out[0] = out[1] = 0;
}
