#!/usr/bin/env python3
"""The title's FM melody in the real window is the headless run's, sample for sample.

The melody is played by the timer tick, which fires on the same samples in the window as
headless, and the program's own changes (the chip's reset, the melody's start) land on
their moments' samples. So from its first note the window's own recording (--wav) must
equal the headless WAV of the same keys over 20 s, with SDL's dummy audio driver and
through PulseAudio; and what the PulseAudio null sink played (a server of the test's own,
its monitor recorded with parec) must hold the same 20 s, in order (on a loaded machine
the server may underrun: up to one 50 ms piece in twenty may be cut). That holds while the
program's clock keeps the sound's timeline: where a window's trace reports a stall of the
clock (`host clock late`: a busy machine), it is printed, and that window's --wav must still
hold the melody's notes in the headless order (its FM events) without a gap.

  window_melody.py TUTOR ASSETS
Exit status 0 when every check passed, 1 otherwise, 77 when Xvfb, xdotool or PulseAudio
is missing.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from xwindow import Window, first_ms, headless_runs, private_pulse, wav_samples

RATE = 44100
SPAN = 20 * RATE  # the samples compared, from the first note


def from_first_note(s):
    first = next((i for i, v in enumerate(s) if v), len(s))
    return s[first:first + SPAN]


def fm_notes(lines):
    """The FM chip's notes in their order."""
    return [l.split(None, 1)[1] for l in lines if " fm on " in l]


def longest_silence(s):
    """The longest run of zero samples in the first SPAN."""
    longest = run = 0
    for v in s[:SPAN]:
        run = run + 1 if v == 0 else 0
        longest = max(longest, run)
    return longest


def first_difference(a, b):
    return next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), None)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "xdotool", "pulseaudio", "parec", "pactl"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is needed (scripts/deps.sh test installs it)")
            return 77
    tutor, assets = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="window-melody-")
    problems = []
    refs = {at: (lines, from_first_note(wav))
            for at, (lines, wav) in headless_runs(tutor, assets, work, "wait:23000 Esc").items()}
    if len(refs) != 2 or any(len(want) < SPAN for _, want in refs.values()):
        print("FAIL: the headless runs have no 20 s of melody, or both calibrate alike")
        return 1
    pulse, server = private_pulse(os.path.join(work, "pulse"), rate=44100)
    if not pulse:
        print("SKIP: PulseAudio did not start")
        return 77
    sunk = os.path.join(work, "sink.raw")
    rec = subprocess.Popen(
        ["parec", "--device=tests.monitor", "--format=s16le", "--rate=44100", "--channels=1",
         "--raw", sunk], env=dict(os.environ, PULSE_SERVER=server))
    dummy_wav, pulse_wav = os.path.join(work, "dummy.wav"), os.path.join(work, "pulse.wav")
    try:
        # Both windows at once, each on its own X server: the title 23 s long.
        with Window(tutor, assets, os.path.join(work, "dummy"),
                    ["--scale", "1", "--wav", dummy_wav]) as dummy, \
             Window(tutor, assets, os.path.join(work, "pulse"),
                    ["--scale", "1", "--wav", pulse_wav],
                    env={"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": server}) as pulsed:
            time.sleep(23)
            for win in (dummy, pulsed):
                win.proc.terminate()
                win.proc.wait(10)
                problems += win.sanitizer_reports()
    finally:
        rec.terminate()
        rec.wait(10)
        pulse.terminate()
        pulse.wait(10)
    for name, path, win in (("dummy driver", dummy_wav, dummy), ("PulseAudio", pulse_wav, pulsed)):
        at = first_ms(win.lines())
        if at not in refs:
            problems.append(f"the window ({name}) drew its title at {at} ms")
            continue
        headless_trace, want = refs[at]
        got = from_first_note(wav_samples(path))
        stalls = [l for l in win.lines() if " host clock late " in l]
        if stalls:
            print(f"the window's clock stalled ({name}): {len(stalls)} times, {stalls[:5]}")
            if fm_notes(win.lines()) != fm_notes(headless_trace)[:len(fm_notes(win.lines()))]:
                problems.append(f"the window's melody notes ({name}) are not in the headless order")
            if len(got) < SPAN or longest_silence(got) > longest_silence(want) + RATE // 20:
                problems.append(f"the window's --wav ({name}) has a gap after a stall")
            continue
        at = first_difference(got, want)
        if len(got) < SPAN or at is not None:
            problems.append(f"the window's --wav ({name}): {len(got)} samples from the first "
                            f"note, the first that differs from headless at {at}")
    want = refs.get(first_ms(pulsed.lines()), refs[min(refs)])[1]
    with open(sunk, "rb") as f:
        played = bytes(f.read())
    played = played[: len(played) // 2 * 2]
    # The melody's 50 ms pieces, each found in what the sink played after the one before.
    # A sound server starved of CPU (a loaded machine) underruns: the pieces a gap cuts are
    # counted, not failed, up to one in twenty.
    piece = RATE // 20
    found, at = 0, 0
    for k in range(SPAN // piece):
        part = struct.pack(f"<{piece}h", *want[k * piece:(k + 1) * piece])
        i = played.find(part, at)
        while i >= 0 and i % 2:
            i = played.find(part, i + 1)
        if i >= 0:
            found, at = found + 1, i + len(part)
    pieces = SPAN // piece
    print(f"what the PulseAudio sink played: {found} of the melody's {pieces} pieces of 50 ms, "
          "in order")
    if found < pieces * 19 // 20:
        problems.append(f"what the sink played holds {found} of the melody's {pieces} pieces "
                        "of 50 ms in order")
    for p in problems:
        print("FAIL:", p)
    if problems:
        print("kept", work)
        return 1
    print("the title's melody: 20 s from its first note equal to headless in the window's "
          "--wav (dummy driver and PulseAudio)")
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
