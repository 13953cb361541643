#!/usr/bin/env python3
"""The window's clock against the machine's: a stepped system clock and a stopped process.

- Steps of the system clock (libfaketime; the steady clock runs on, as when time
  synchronisation sets a school PC's clock at log-on): +1, +7, -0.5 and -0.9 s just after
  the window opens (in the one-second calibration), and as much again in the title's
  question. The pause DELAYF(300) after the answer, from the key to the main menu's first
  text, must last what it lasts headless to 2 % (and what the trace reports as the clock's
  stalls meanwhile, a busy machine's late wakeups).
- A stop: SIGSTOP for 4 s during the title's melody, then SIGCONT. The stop counts as a
  pause: the trace says `host clock gap`, the program's clock has not moved on by it (the
  key typed after it is read at the real time since the start less the stop, to half a
  second), and the melody plays on from where it was: the window's --wav is the headless
  melody sample for sample from its first note, unless the trace reports a stall of the
  clock (a busy machine), which is printed.

  window_clock.py TUTOR ASSETS
Exit status 0 when every check passed, 1 otherwise, 77 when Xvfb, xdotool or libfaketime
is missing.
"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from xwindow import Window, first_ms, headless_runs, wav_samples

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
STEPS = ("+1", "+7", "-0.5", "-0.9")
STOP_S = 4


def pause_after_answer(lines):
    """Milliseconds from the answer to the title's question (key 50) to the menu's first text,
    and of those how many the clock's stalls meanwhile made it late (the trace's `host clock
    late`: a busy machine, which the calibration has nothing to do with)."""
    events = [l.split() for l in lines if l[:1].isdigit()]
    k = next(i for i, e in enumerate(events) if e[1:3] == ["key", "50"])
    t = next(i for i in range(k + 1, len(events)) if events[i][1] == "text")
    late = sum(int(e[4]) + 1 for e in events[k:t + 1] if e[1:4] == ["host", "clock", "late"])
    return int(events[t][0]) - int(events[k][0]), late


def from_first_note(s):
    first = next((i for i, v in enumerate(s) if v), len(s))
    return s[first:]


def stepped(tutor, assets, work, want_ms, problems):
    """The windows whose system clock steps, all at once."""
    with contextlib.ExitStack() as stack:
        runs = []
        for step in STEPS:
            d = os.path.join(work, "step" + step)
            os.makedirs(d)
            stamp = os.path.join(d, "stamp")
            runs.append((step, stamp))
            write_stamp(stamp, "+0")
            env = {"LD_PRELOAD": FAKETIME, "FAKETIME_TIMESTAMP_FILE": stamp,
                   "FAKETIME_NO_CACHE": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1",
                   # A sanitizer build takes the preloaded library after its own runtime.
                   "ASAN_OPTIONS": "detect_leaks=0:verify_asan_link_order=0"}
            win = stack.enter_context(Window(tutor, assets, os.path.join(d, "w"),
                                             ["--scale", "1"], env=env))
            # The calibration ends before the program draws anything: nothing is traced yet.
            if win.lines():
                problems.append(f"step {step}: the window came after the calibration")
            write_stamp(stamp, step)
            runs[-1] += (win,)
        for step, stamp, win in runs:
            win.wait_for(lambda l: " fm on " in l, f"step {step}: the title's melody")
            win.key("Return", "Enter", [13], quiet=False)
            write_stamp(stamp, f"{2 * float(step):+}")  # as much again
            win.key("2", "2", [50], quiet=False)
            win.menu()
        for step, _, win in runs:
            got, late = pause_after_answer(win.lines())
            print(f"system clock stepped {step} s twice: DELAYF(300) lasted {got} ms "
                  f"(headless {want_ms} ms; the clock's stalls meanwhile: {late} ms)")
            if abs(got - want_ms) > want_ms * 0.02 + late:
                problems.append(f"step {step}: DELAYF(300) lasted {got} ms, not {want_ms}")
            problems.extend(win.sanitizer_reports())


def write_stamp(path, offset):
    with open(path + ".new", "w") as f:
        f.write(offset + "\n")
    os.rename(path + ".new", path)


def stopped(tutor, assets, work, problems):
    refs = {at: from_first_note(wav)
            for at, (_, wav) in headless_runs(tutor, assets, work, "wait:12000 Esc").items()}
    wav = os.path.join(work, "stop.wav")
    with Window(tutor, assets, os.path.join(work, "stop"), ["--scale", "1", "--wav", wav]) as win:
        win.wait_for(lambda l: " fm on " in l, "the title's melody")
        seen = time.monotonic()
        seen_ms = next(int(l.split()[0]) for l in win.lines() if " fm on " in l)
        os.kill(win.proc.pid, signal.SIGSTOP)
        time.sleep(STOP_S)
        os.kill(win.proc.pid, signal.SIGCONT)
        # The melody plays on for three seconds of the program's clock.
        win.wait_for(lambda l: " fm " in l and int(l.split()[0]) >= seen_ms + 3000,
                     "three seconds more of the melody")
        start = len(win.lines())
        win.key("Return", "Enter", [13], quiet=False)
        real_ms = (time.monotonic() - seen) * 1000
        read_ms = next(int(l.split()[0]) for l in win.lines()[start:] if " key 13" in l)
        win.proc.terminate()
        win.proc.wait(10)
        lines = win.lines()
        problems.extend(win.sanitizer_reports())
    gap = [l for l in lines if " host clock gap " in l]
    stalls = [l for l in lines if " host clock late " in l]
    print(f"stopped {STOP_S} s at the title: {', '.join(gap)}; "
          f"{len(stalls)} stalls of the clock {stalls[:3]}")
    gap_ms = int(gap[0].split()[-1]) if gap else 0
    if abs(gap_ms - STOP_S * 1000) > 500:
        problems.append(f"the gap taken as a pause is {gap_ms} ms, the stop {STOP_S * 1000} ms")
    # The key was read real_ms after the melody was seen to begin: the program's clock went
    # on by that less the stop (the melody's first note: the program's clock when it was seen).
    moved = read_ms - seen_ms
    print(f"from the melody's first note to the key: {real_ms:.0f} ms real, {moved} ms on the "
          "program's clock")
    if abs(moved - (real_ms - STOP_S * 1000)) > 500:
        problems.append(f"the program's clock moved {moved} ms from the melody's first note to "
                        f"the key, {real_ms:.0f} ms later, a stop of {STOP_S * 1000} ms "
                        "among them")
    got = from_first_note(wav_samples(wav))
    want = refs.get(first_ms(lines))
    if want is None:
        problems.append(f"the window drew its title at {first_ms(lines)} ms, no headless run did")
        return
    n = min(len(got), len(want))
    at = next((i for i in range(n) if got[i] != want[i]), None)
    if stalls:
        print("the clock stalled: the melody is not compared sample for sample")
    elif n < 3 * 44100 or at is not None:
        problems.append(f"the window's --wav after the stop: {n} samples compared, the first "
                        f"that differs from headless at {at}")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is needed (scripts/deps.sh test installs it)")
            return 77
    if not os.path.exists(FAKETIME):
        print("SKIP: libfaketime is needed (scripts/deps.sh test installs it)")
        return 77
    tutor, assets = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="window-clock-")
    problems = []
    ref = os.path.join(work, "headless.trace")
    subprocess.run([tutor, "--headless", "--seed", "1", "--data", assets, "--keys",
                    "Enter 2 Esc", "--trace", ref], stdout=subprocess.DEVNULL, check=False)
    with open(ref) as f:
        want_ms = pause_after_answer(f.read().splitlines())[0]
    stepped(tutor, assets, work, want_ms, problems)
    stopped(tutor, assets, work, problems)
    for p in problems:
        print("FAIL:", p)
    if problems:
        print("kept", work)
        return 1
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
