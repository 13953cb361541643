//
// An exact fast path for the Nuked OPL3 emulator: see nukedopl_fast.h.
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
// The emulator is compiled here, as one unit with the fast path, so that the fast path
// runs the emulator's own slot, envelope and phase routines (its static functions) wherever
// something sounds; nukedopl.c itself is left as AdPlug ships it.
//
// Why the shortcuts are exact:
// - A slot whose envelope is off has eg_rout 0x1ff (only the release ends in off, and it
//   sets 0x1ff), so its eg_out is at least 0x1ff and every waveform's level is at least
//   0xff8: OPL3_EnvelopeCalcExp then shifts its 12 bits out entirely. What is left is the
//   waveform's sign: -1 in the negative half of waveforms 0, 6 and 7 and in the second
//   quarter of waveform 4, else 0. Its eg_inc and eg_out are not needed until a key-on
//   starts the envelope again, and OPL3_EnvelopeCalc sets both before they are read.
// - A channel wired to itself (its modulator fed by its own feedback, its carrier by its
//   modulator, its outputs its own slots'), whose slots are off, whose phase increment is 0
//   (an F-number too small to move it, and no vibrato on one of 128 or more) and whose
//   output, previous output and feedback are what one more sample would make of them,
//   is a fixed point of OPL3_Generate: it adds the same to the mix every sample until a
//   register is written.
// - The left output is mixed after slots 0-14 are computed and before 15-17 are (the
//   carriers of channels 6-8 are heard a sample late), the second bank from the sample
//   before; kept in that order here. The right output is never read and is not computed.
//

#include "nukedopl.c"
#include "nukedopl_fast.h"

// A fault planted on purpose, for the differential test to show that it finds one:
// 1: an off slot puts out 0 whatever its waveform's sign; 2: a channel is taken to rest
// while its phase still moves; 3: the carriers of channels 6-8 are heard in the sample
// they are computed in. 0 (always, but in that test) plants nothing.
#ifndef NUKEDOPL_FAST_PLANT
#define NUKEDOPL_FAST_PLANT 0
#endif

// What a slot whose envelope is off puts out at a phase.
static Bit16s opl3_fast_off_out(Bit8u wf, Bit16u phase)
{
    if (NUKEDOPL_FAST_PLANT == 1)
    {
        return 0;
    }
    switch (wf)
    {
    case 0:
    case 6:
    case 7:
        return (phase & 0x200) ? -1 : 0;
    case 4:
        return ((phase & 0x300) == 0x100) ? -1 : 0;
    default:
        return 0;
    }
}

static Bit16u opl3_fast_slot_phase(const opl3_slot *slot)
{
    return (Bit16u)((Bit16u)(slot->pg_phase >> 9) + *slot->mod);
}

// One slot's sample, as OPL3_Generate computes it.
static void opl3_fast_slot(opl3_slot *slot)
{
    OPL3_SlotCalcFB(slot);
    OPL3_PhaseGenerate(slot);
    if (slot->eg_gen == envelope_gen_num_off)
    {
        slot->out = opl3_fast_off_out(slot->reg_wf, opl3_fast_slot_phase(slot));
        return;
    }
    OPL3_EnvelopeCalc(slot);
    OPL3_SlotGenerate(slot);
}

static int opl3_fast_phase_moves(const opl3_slot *slot)
{
    Bit16u f_num = slot->channel->f_num;
    if (NUKEDOPL_FAST_PLANT == 2)
    {
        return 0;
    }
    if (slot->reg_vib && ((f_num >> 7) & 7))
    {
        return 1;
    }
    return ((((Bit32u)f_num << slot->channel->block) >> 1) * mt[slot->reg_mult]) >> 1 != 0;
}

// True when one more sample leaves the slot as it is (its input resting too).
static int opl3_fast_slot_rests(const opl3_slot *slot)
{
    Bit16s fbmod = 0;
    if (slot->eg_gen != envelope_gen_num_off || opl3_fast_phase_moves(slot))
    {
        return 0;
    }
    if (slot->out != opl3_fast_off_out(slot->reg_wf, opl3_fast_slot_phase(slot)))
    {
        return 0;
    }
    if (slot->channel->fb != 0x00)
    {
        fbmod = (slot->prout + slot->out) >> (0x09 - slot->channel->fb);
    }
    return slot->prout == slot->out && slot->fbmod == fbmod;
}

static int opl3_fast_channel_rests(const opl3_channel *channel)
{
    return opl3_fast_slot_rests(channel->slots[0]) && opl3_fast_slot_rests(channel->slots[1]);
}

// True when the channel's slots take their input and give their output only within it.
static int opl3_fast_wired_alone(const opl3_chip *chip, const opl3_channel *channel)
{
    const opl3_slot *mod = channel->slots[0];
    const opl3_slot *car = channel->slots[1];
    Bit8u jj;
    for (jj = 0; jj < 4; jj++)
    {
        if (channel->out[jj] != &mod->out && channel->out[jj] != &car->out
            && channel->out[jj] != &chip->zeromod)
        {
            return 0;
        }
    }
    return (mod->mod == &mod->fbmod || mod->mod == &chip->zeromod)
        && (car->mod == &mod->out || car->mod == &chip->zeromod);
}

// What a channel adds to the left output, as OPL3_Generate mixes it.
static Bit32s opl3_fast_channel_mix(const opl3_channel *channel)
{
    Bit16s accm = 0;
    Bit8u jj;
    for (jj = 0; jj < 4; jj++)
    {
        accm += *channel->out[jj];
    }
    return (Bit16s)(accm & channel->cha);
}

static void opl3_fast_rest(opl3_fast *f, Bit8u channum)
{
    f->awake &= ~(1u << channum);
    f->awake_slots &= ~(1u << ch_slot[channum] | 1u << (ch_slot[channum] + 3));
    f->rest_mix += opl3_fast_channel_mix(&f->chip.channel[channum]);
}

// Sorts the channels into those that compute and those that rest, and tells whether the
// fast path covers the chip as it is.
static void opl3_fast_sort(opl3_fast *f)
{
    opl3_chip *chip = &f->chip;
    Bit8u channum;
    f->stale = 0;
    f->since_sort = 0;
    f->fast = 0;
    if (chip->newm || (chip->rhy & 0x20))
    {
        return;
    }
    f->awake = 0;
    f->awake_slots = 0;
    f->rest_mix = 0;
    for (channum = 0; channum < 18; channum++)
    {
        opl3_channel *channel = &chip->channel[channum];
        if (!opl3_fast_wired_alone(chip, channel))
        {
            return;
        }
        if (opl3_fast_channel_rests(channel))
        {
            f->rest_mix += opl3_fast_channel_mix(channel);
        }
        else if (channum >= 9)
        {
            return;
        }
        else
        {
            f->awake |= 1u << channum;
            f->awake_slots |= 1u << ch_slot[channum] | 1u << (ch_slot[channum] + 3);
        }
    }
    f->fast = 1;
}

void opl3_fast_reset(opl3_fast *f, Bit32u samplerate)
{
    OPL3_Reset(&f->chip, samplerate);
    f->stale = 1;
}

void opl3_fast_write(opl3_fast *f, Bit16u reg, Bit8u v)
{
    OPL3_WriteReg(&f->chip, reg, v);
    f->stale = 1;
}

void opl3_fast_write_buffered(opl3_fast *f, Bit16u reg, Bit8u v)
{
    // A full queue writes its oldest entry at once.
    if (f->chip.writebuf[f->chip.writebuf_last].reg & 0x200)
    {
        f->stale = 1;
    }
    OPL3_WriteRegBuffered(&f->chip, reg, v);
}

Bit16s opl3_fast_generate(opl3_fast *f)
{
    opl3_chip *chip = &f->chip;
    Bit32u slots;
    Bit32u awake;
    Bit32s mix;
    Bit16s out;

    if (f->stale)
    {
        opl3_fast_sort(f);
    }
    if (!f->fast)
    {
        // The original routine. What it writes from the queue, or a second bank that comes
        // to rest, may let the fast path take over again.
        Bit16s buf[2];
        Bit32u cur = chip->writebuf_cur;
        OPL3_Generate(chip, buf);
        if (chip->writebuf_cur != cur || ++f->since_sort >= 512)
        {
            f->stale = 1;
        }
        return buf[0];
    }

    slots = f->awake_slots & 0x7fff;
    while (slots)
    {
        Bit32u ii = (Bit32u)__builtin_ctz(slots);
        slots &= slots - 1;
        opl3_fast_slot(&chip->slot[ii]);
    }
    if (NUKEDOPL_FAST_PLANT == 3)
    {
        slots = f->awake_slots & 0x38000;
        while (slots)
        {
            Bit32u ii = (Bit32u)__builtin_ctz(slots);
            slots &= slots - 1;
            opl3_fast_slot(&chip->slot[ii]);
        }
    }

    mix = f->rest_mix;
    awake = f->awake;
    while (awake)
    {
        Bit32u channum = (Bit32u)__builtin_ctz(awake);
        awake &= awake - 1;
        mix += opl3_fast_channel_mix(&chip->channel[channum]);
    }
    chip->mixbuff[0] = mix;

    slots = NUKEDOPL_FAST_PLANT == 3 ? 0 : f->awake_slots & 0x38000;
    while (slots)
    {
        Bit32u ii = (Bit32u)__builtin_ctz(slots);
        slots &= slots - 1;
        opl3_fast_slot(&chip->slot[ii]);
    }

    out = OPL3_ClipSample(mix);

    // The rest of OPL3_Generate as it is: the noise, tremolo and vibrato, the timer and the
    // writes whose time has come.
    OPL3_NoiseGenerate(chip);

    if ((chip->timer & 0x3f) == 0x3f)
    {
        chip->tremolopos = (chip->tremolopos + 1) % 210;
    }
    if (chip->tremolopos < 105)
    {
        chip->tremolo = chip->tremolopos >> chip->tremoloshift;
    }
    else
    {
        chip->tremolo = (210 - chip->tremolopos) >> chip->tremoloshift;
    }

    if ((chip->timer & 0x3ff) == 0x3ff)
    {
        chip->vibpos = (chip->vibpos + 1) & 7;
    }

    chip->timer++;

    while (chip->writebuf[chip->writebuf_cur].time <= chip->writebuf_samplecnt)
    {
        if (!(chip->writebuf[chip->writebuf_cur].reg & 0x200))
        {
            break;
        }
        chip->writebuf[chip->writebuf_cur].reg &= 0x1ff;
        OPL3_WriteReg(chip, chip->writebuf[chip->writebuf_cur].reg,
                      chip->writebuf[chip->writebuf_cur].data);
        chip->writebuf_cur = (chip->writebuf_cur + 1) % OPL_WRITEBUF_SIZE;
        f->stale = 1;
    }
    chip->writebuf_samplecnt++;

    // A channel whose notes have rung out with its F-number at 0 comes to rest.
    if (!f->stale)
    {
        awake = f->awake;
        while (awake)
        {
            Bit8u channum = (Bit8u)__builtin_ctz(awake);
            opl3_channel *channel = &chip->channel[channum];
            awake &= awake - 1;
            if (channel->slots[0]->eg_gen == envelope_gen_num_off
                && channel->slots[1]->eg_gen == envelope_gen_num_off
                && opl3_fast_channel_rests(channel))
            {
                opl3_fast_rest(f, channum);
            }
        }
    }
    return out;
}

Bit16s opl3_fast_generate_resampled(opl3_fast *f)
{
    opl3_chip *chip = &f->chip;
    Bit16s out;
    while (chip->samplecnt >= chip->rateratio)
    {
        chip->oldsamples[0] = chip->samples[0];
        chip->samples[0] = opl3_fast_generate(f);
        chip->samplecnt -= chip->rateratio;
    }
    out = (Bit16s)((chip->oldsamples[0] * (chip->rateratio - chip->samplecnt)
                  + chip->samples[0] * chip->samplecnt) / chip->rateratio);
    chip->samplecnt += 1 << RSM_FRAC;
    return out;
}
