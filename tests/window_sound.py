#!/usr/bin/env python3
"""The real window's sound output while nothing sounds, and the tone after it.

The tutor runs under Xvfb with SDL's disk audio driver, which writes what the audio device
plays to a file at the device's own pace, and records the mixer's output with --wav. At
the main menu, once nothing has sounded for a while, the audio device must be closed (its
thread gone). The times-table explorer then plays its 1000 Hz tone: the device must open
again and play that tone whole, sample for sample as the mixer made it (the WAV).

  window_sound.py TUTOR ASSETS
Exit status 0 when every check passed, 1 otherwise, 77 when Xvfb or xdotool is missing.
"""
import os
import shutil
import struct
import sys
import tempfile
import time

from xwindow import Window


def runs(samples):
    """The stretches that are not silent: (start, end) index pairs."""
    out, start, zeros = [], None, 0
    for i, v in enumerate(samples):
        if v:
            if start is None:
                start = i
            zeros = 0
        elif start is not None:
            zeros += 1
            if zeros > 200:  # a square wave crosses zero; a stretch ends in real silence
                out.append((start, i - zeros + 1))
                start, zeros = None, 0
    if start is not None:
        out.append((start, len(samples) - zeros))
    return out


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is needed (scripts/deps.sh test installs it)")
            return 77
    tutor, assets = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="window-sound-")
    played, wav = os.path.join(work, "played.raw"), os.path.join(work, "mixed.wav")
    problems = []
    env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": played}
    with Window(tutor, assets, work, ["--scale", "1", "--wav", wav], env=env) as win:
        pid = win.proc.pid

        def audio_threads():
            names = []
            for t in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{t}/comm") as f:
                    names.append(f.read().strip())
            return [n for n in names if n.startswith("SDLAudio")]

        win.past_title()
        if not audio_threads():
            problems.append("no audio thread while the melody rang out")
        # Nothing sounds at the menu: the device closes a few seconds after the last note.
        end = time.monotonic() + 12
        while audio_threads() and time.monotonic() < end:
            time.sleep(0.2)
        if audio_threads():
            problems.append("the audio device still runs at the main menu, where nothing sounds")
        # The explorer's first table, then its tone.
        start = len(win.lines())
        win.keys(("4", "4", 52), ("1", "1", 49), ("1", "1", 49))
        win.wait_for(lambda l: l.endswith(" nosound"), "the tone's end", start)
        time.sleep(1)
        win.proc.terminate()
        win.proc.wait(10)
        if not any(l.endswith(" sound 1000") for l in win.lines()[start:]):
            problems.append("the explorer played no tone")
        problems += win.sanitizer_reports()
    with open(played, "rb") as f:
        dev = struct.unpack(f"<{os.path.getsize(played) // 2}h", f.read())
    with open(wav, "rb") as f:
        data = f.read()[44:]
    mixed = struct.unpack(f"<{len(data) // 2}h", data)
    dev_runs, mixed_runs = runs(dev), runs(mixed)
    if not dev_runs or not mixed_runs:
        problems.append(f"no sound: {len(dev_runs)} stretches played, {len(mixed_runs)} mixed")
    else:
        (a, b), (c, d) = dev_runs[-1], mixed_runs[-1]
        if dev[a:b] != mixed[c:d]:
            problems.append(f"the tone after the quiet menu played {b - a} samples, the mixer "
                            f"made {d - c}: its start or end was lost")
        else:
            print(f"the tone after the quiet menu: {b - a} samples "
                  f"({1000 * (b - a) / 44100:.0f} ms), played whole")
    for p in problems:
        print("FAIL:", p)
    if problems:
        print("kept", work)
    else:
        shutil.rmtree(work)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
