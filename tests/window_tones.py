#!/usr/bin/env python3
"""Every tone the program sounds is heard, through a sound server, across the audio
device's idle closes and reopenings.

The quick game in the real window through a PulseAudio server of the test's own (a null
sink, its monitor recorded with parec), one server and window per session, the sessions at
once. Each session answers wrong (0) at random moments 0.5-8 s apart, so that the device
closes in the longer gaps (3 s after the last sound) and opens again at the next tone.
Every tone of the trace must be on the sink's monitor, as long as the trace says (to
30 ms), and the device must have opened more than once in each session. A loaded machine
starves the server now and then: a gap of less than 25 ms inside a sound is its underrun,
counted and not failed (the sound is still heard at its length, the gap in it).

  window_tones.py TUTOR ASSETS [--sessions N] [--answers N] [--seed N]
Exit status 0 when every tone was heard, 1 otherwise, 77 when Xvfb, xdotool or PulseAudio
is missing.
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

from window_sound import runs, traced_tones
from xwindow import Window, private_pulse, thread_names

RATE = 44100
DROPOUT = RATE * 25 // 1000


def sink_tones(path):
    """The sounds recorded from the sink so far, (start, end) sample pairs, and how many
    dropouts they hold: a gap shorter than DROPOUT inside a sound is the server's underrun
    on a loaded machine (the sound goes on after it), not the end of the sound. The last
    sound counts only once a third of a second of silence follows it."""
    with open(path, "rb") as f:
        data = f.read()
    n = len(data) // 2
    out, dropouts = [], 0
    for a, b in runs(struct.unpack(f"<{n}h", data[: n * 2])):
        if out and a - out[-1][1] < DROPOUT:
            out[-1] = (out[-1][0], b)
            dropouts += 1
        else:
            out.append((a, b))
    if out and out[-1][1] > n - RATE // 3:
        out.pop()
    return out, dropouts


def session(tutor, assets, work, answers, rng):
    """One session: (tones traced, tones heard at their length, device openings, problems)."""
    pulse, server = private_pulse(os.path.join(work, "pulse"), rate=RATE)
    if not pulse:
        return None
    sunk = os.path.join(work, "sink.raw")
    problems, openings = [], set()
    env = {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": server}
    rec = None
    try:
        with Window(tutor, assets, os.path.join(work, "window"), ["--scale", "1"],
                    env=env) as win:
            win.past_title()
            win.keys(("9", "9", 57), ("1", "1", 49), ("Return", "Enter", 13), ("5", "5", 53),
                     ("1", "1", 49), ("Return", "Enter", 13))
            rec = subprocess.Popen(
                ["parec", "--device=tests.monitor", "--format=s16le", f"--rate={RATE}",
                 "--channels=1", "--raw", sunk], env=dict(os.environ, PULSE_SERVER=server))
            start = len(win.lines())
            # The device's openings: each one a new SDL audio thread.
            done = threading.Event()

            def watch():
                while not done.is_set():
                    openings.update(t for t, n in thread_names(win.proc.pid).items()
                                    if n.startswith("SDLAudio"))
                    time.sleep(0.02)

            watcher = threading.Thread(target=watch)
            watcher.start()
            try:
                for _ in range(answers):
                    time.sleep(rng.uniform(0.5, 8.0))
                    n = len(win.lines())
                    win.type("0")
                    # A two-digit answer takes two keys.
                    win.wait_for(lambda l: l.split()[1:3] == ["key", "48"], "the key", n)
                    time.sleep(0.05)
                    if not any(l.split()[1:3] == ["sound", "120"] for l in win.lines()[n:]):
                        win.type("0")
                # The last tone played out (a null sink may begin a new stream late).
                time.sleep(0.6)
                tones = traced_tones(win.lines()[start:])
                end = time.monotonic() + 10
                while len(sink_tones(sunk)[0]) < len(tones) and time.monotonic() < end:
                    time.sleep(0.5)
                time.sleep(0.5)
            finally:
                done.set()
                watcher.join()
            win.proc.terminate()
            win.proc.wait(10)
            problems += win.sanitizer_reports()
    finally:
        if rec:
            rec.terminate()
            rec.wait(10)
        pulse.terminate()
        pulse.wait(10)
    sounds, dropouts = sink_tones(sunk)
    heard = [(b - a) * 1000 / RATE for a, b in sounds]
    traced = [b - a for a, b in tones]
    # Each traced tone matched with one heard as long (in order: lengths are all alike).
    left = list(heard)
    matched = 0
    for length in traced:
        hit = next((h for h in left if abs(h - length) <= 30), None)
        if hit is not None:
            left.remove(hit)
            matched += 1
    return len(traced), matched, len(openings), problems, heard, dropouts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tutor")
    ap.add_argument("assets")
    ap.add_argument("--sessions", type=int, default=3)
    ap.add_argument("--answers", type=int, default=8)
    ap.add_argument("--seed", type=int, default=None)
    a = ap.parse_args()
    for tool in ("Xvfb", "xdotool", "pulseaudio", "parec", "pactl"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is needed (scripts/deps.sh test installs it)")
            return 77
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    tutor, assets = os.path.realpath(a.tutor), os.path.realpath(a.assets)
    work = tempfile.mkdtemp(prefix="window-tones-")
    results = [None] * a.sessions

    def run(i):
        try:
            results[i] = session(tutor, assets, os.path.join(work, str(i)), a.answers,
                                 random.Random(seed + i))
        except Exception as e:  # noqa: BLE001 - reported as the session's failure
            results[i] = (0, 0, 0, [f"session {i}: {e}"], [], 0)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(a.sessions)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if any(r is None for r in results):
        print("SKIP: PulseAudio did not start")
        shutil.rmtree(work)
        return 77
    problems = []
    traced = heard = 0
    cut = 0
    for i, (n, m, opened, probs, lengths, dropouts) in enumerate(results):
        traced, heard, cut = traced + n, heard + m, cut + dropouts
        print(f"session {i}: {n} tones traced, {m} heard at their length, the device opened "
              f"{opened} times, {dropouts} dropouts of the server")
        problems += probs
        if m != n:
            problems.append(f"session {i}: {n - m} of {n} tones not heard at their length "
                            f"(heard: {', '.join(f'{h:.0f}' for h in lengths)} ms)")
        if n and opened < 2:
            problems.append(f"session {i}: the device opened {opened} times, not closed and "
                            "opened again")
        if n < a.answers // 2:
            problems.append(f"session {i}: only {n} tones traced")
    print(f"all: {traced} tones traced, {heard} heard, {cut} dropouts (seed {seed})")
    for p in problems:
        print("FAIL:", p)
    if problems:
        print("kept", work)
        return 1
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
