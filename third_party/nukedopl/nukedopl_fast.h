//
// An exact fast path for the Nuked OPL3 emulator (nukedopl.c and nukedopl.h beside this
// file, which are AdPlug's copy, untouched).
//
// Copyright (C) 2013-2016 Alexey Khokholov (Nuke.YKT): the emulator whose routines this
// extends. The fast path: Copyright (C) 2026 the Calcivo 2 developers.
//
// This library is free software; you can redistribute it and/or
// modify it under the terms of the GNU Lesser General Public
// License as published by the Free Software Foundation; either
// version 2.1 of the License, or (at your option) any later version.
//
// This library is distributed in the hope that it will be useful,
// but WITHOUT ANY WARRANTY; without even the implied warranty of
// MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
// Lesser General Public License for more details (COPYING beside this file).
//
// The chip is the emulator's own opl3_chip with a little bookkeeping beside it. Its left
// output is, sample for sample, what OPL3_Generate and OPL3_GenerateResampled put in buf[0];
// the right output is not computed. A chip written and run only through these functions:
//
//   opl3_fast f;
//   opl3_fast_reset(&f, 44100);
//   opl3_fast_write_buffered(&f, 0xB0, 0x31);
//   Bit16s left = opl3_fast_generate_resampled(&f);
//
// What it skips: a slot whose envelope is off puts out 0, or -1 where its waveform is
// negative, so it needs no envelope or waveform work; a channel whose two slots are off,
// whose phase stands still and whose output and feedback have settled changes no more, and
// rests until a register is written. Rhythm mode, OPL3 mode, a second bank that sounds and a
// channel wired to another (left over from OPL3 mode) go through OPL3_Generate itself.
//

#ifndef NUKEDOPL_FAST_H
#define NUKEDOPL_FAST_H

#include <inttypes.h>

#ifdef __cplusplus
extern "C" {
#endif

#include "nukedopl.h"

typedef struct _opl3_fast {
    opl3_chip chip;
    Bit32u awake_slots;  // the first bank's slots (bit n: chip.slot[n]) computed each sample
    Bit32u awake;        // their channels (bit n: chip.channel[n])
    Bit32s rest_mix;     // what the resting channels add to the left output
    Bit8u fast;          // 1 while the fast path covers the chip's state
    Bit8u stale;         // a register was written: sort the channels again
    Bit16u since_sort;   // samples the original routine ran since the channels were sorted
} opl3_fast;

void opl3_fast_reset(opl3_fast *f, Bit32u samplerate);
// OPL3_WriteReg and OPL3_WriteRegBuffered.
void opl3_fast_write(opl3_fast *f, Bit16u reg, Bit8u v);
void opl3_fast_write_buffered(opl3_fast *f, Bit16u reg, Bit8u v);
// One sample at the chip's rate (49716 Hz): OPL3_Generate's buf[0].
Bit16s opl3_fast_generate(opl3_fast *f);
// One sample at the rate given to opl3_fast_reset: OPL3_GenerateResampled's buf[0].
Bit16s opl3_fast_generate_resampled(opl3_fast *f);

#ifdef __cplusplus
}
#endif

#endif
