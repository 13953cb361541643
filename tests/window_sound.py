#!/usr/bin/env python3
"""The real window's sound output while nothing sounds, the tone after it, and short tones.

The tutor runs under Xvfb with SDL's disk audio driver, which writes what the audio device
plays to a file at the device's own pace, and records the mixer's output with --wav. At
the main menu, once nothing has sounded for a while, the audio device must be closed (its
thread gone). The times-table explorer then plays its 1000 Hz tone: the device must open
again and play that tone whole, sample for sample as the mixer made it (the WAV).

A wrong answer in the times-table drill plays seven 24 ms tones 73 ms apart. The audio
device asks for its sound in blocks of 11.6 ms; each tone must still sound as long, and
begin as long after the one before, as the program's clock says (its trace), to 2.5 ms at
the device's pace.

  window_sound.py TUTOR ASSETS
Exit status 0 when every check passed, 1 otherwise, 77 when Xvfb or xdotool is missing.
"""
import os
import shutil
import struct
import sys
import tempfile
import time

from xwindow import Window, thread_names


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


def traced_tones(lines):
    """(start ms, end ms) of each speaker tone in the trace."""
    tones, on = [], None
    for l in lines:
        f = l.split()
        if f[1:2] == ["sound"] and on is None:
            on = int(f[0])
        elif f[1:2] == ["nosound"] and on is not None:
            tones.append((on, int(f[0])))
            on = None
    return tones


def short_tones(tutor, assets, work):
    """The checks of the wrong answer's tones; a list of what failed."""
    wav = os.path.join(work, "bad.wav")
    env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": os.path.join(work, "bad.raw")}
    with Window(tutor, assets, os.path.join(work, "bad"), ["--scale", "1", "--wav", wav],
                env=env) as win:
        win.past_title()
        start = len(win.lines())
        # The drill; 99 is no product of the tables.
        win.keys(("4", "4", 52), ("1", "1", 49), ("2", "2", 50))
        win.keys(("9", '"9"', 57), ("9", '"9"', 57), settle=0.2)
        win.keys(("Return", "Enter", 13))
        end = time.monotonic() + 10
        while len(traced_tones(win.lines()[start:])) < 7 and time.monotonic() < end:
            time.sleep(0.1)
        time.sleep(0.5)
        win.proc.terminate()
        win.proc.wait(10)
        traced = traced_tones(win.lines()[start:])
        problems = win.sanitizer_reports()
    with open(wav, "rb") as f:
        data = f.read()[44:]
    mixed = runs(struct.unpack(f"<{len(data) // 2}h", data))
    # Nothing else sounds after the menu: the last tones sounded are the last traced. The
    # wrong answer's are the short ones (the equation's tone follows them).
    n = min(len(traced), len(mixed))
    pairs = [(m, t) for m, t in zip(mixed[-n:] if n else [], traced[-n:] if n else [])
             if t[1] - t[0] < 40][-7:]
    if len(pairs) < 7:
        return problems + [f"the wrong answer's tones: {len(traced)} traced, {len(mixed)} sounded"]
    ms = lambda n: 1000 * n / 44100
    # SDL's disk driver takes its blocks a few per cent faster than real time: the tones
    # keep the program's lengths at the device's pace.
    pace = ms(pairs[6][0][0] - pairs[0][0][0]) / (pairs[6][1][0] - pairs[0][1][0])
    lengths = [(ms(b - a), (t1 - t0) * pace) for (a, b), (t0, t1) in pairs]
    gaps = [(ms(pairs[i + 1][0][0] - pairs[i][0][0]), (pairs[i + 1][1][0] - pairs[i][1][0]) * pace)
            for i in range(6)]
    print(f"the wrong answer's tones at the device's pace ({pace:.3f}), sounded/held ms: lengths",
          " ".join(f"{a:.1f}/{b:.1f}" for a, b in lengths), "; onsets apart",
          " ".join(f"{a:.1f}/{b:.1f}" for a, b in gaps))
    if not 0.9 < pace < 1.1 or any(abs(a - b) > 2.5 for a, b in lengths + gaps):
        problems.append("a short tone did not sound as long, or as far from the one before, "
                        "as the program held it")
    return problems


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
            return [n for n in thread_names(pid).values() if n.startswith("SDLAudio")]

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
    problems += short_tones(tutor, assets, work)
    for p in problems:
        print("FAIL:", p)
    if problems:
        print("kept", work)
    else:
        shutil.rmtree(work)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
