#!/usr/bin/env python3
"""The window goes on while its sound server stalls, and sounds again once a new server is
there.

The real window through a PulseAudio server of the test's own; the server is stopped
(SIGSTOP) at moments where the program calls into it: before the window starts, at the
title while the melody plays, at the main menu just before the idle audio device closes,
at the menu with the device closed (the next tone opens it), and during a tone. While it
stays stopped, every key typed must be read within 2 s, and the window must close (as a
window manager asks) within 2 s, with no sanitizer report; a window started with the
server stopped shows its title within 3 s, with at most one line on standard error.
Then the server is killed during a tone and a new one started: the next tones must be heard
on the new server's sink.

  window_stall.py TUTOR ASSETS
Exit status 0 when every check passed, 1 otherwise, 77 when Xvfb, xdotool or PulseAudio
is missing.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

from window_sound import runs
from xwindow import Window, private_pulse

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = ' text 10 471 1 8x8 1 "'
MENU = ' text 10 459 14 8x8 2 "<esc>'
QUICK_GAME = [("9", 57), ("1", 49), ("Return", 13), ("5", 53), ("1", 49), ("Return", 13)]


class Run:
    """One window through a server of its own; what went wrong goes into problems."""

    def __init__(self, tutor, assets, work, name):
        self.name, self.work, self.problems = name, work, []
        self.tutor, self.assets = tutor, assets
        self.pulse, self.server = private_pulse(os.path.join(work, "pulse"), rate=44100)

    def window(self):
        return Window(self.tutor, self.assets, os.path.join(self.work, "window"),
                      ["--scale", "1"],
                      env={"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": self.server})

    def fail(self, what):
        self.problems.append(f"{self.name}: {what}")

    def stop(self):
        self.pulse.send_signal(signal.SIGSTOP)

    def key(self, win, sym, code, within=2.0):
        """Types a key; it must be read within `within` seconds."""
        n = len(win.lines())
        began = time.monotonic()
        win.type(sym)
        end = began + within
        while time.monotonic() < end:
            if any(l.split()[1:3] == ["key", str(code)] for l in win.lines()[n:]):
                return True
            time.sleep(0.02)
        self.fail(f"{sym} not read within {within} s")
        return False

    def wait_line(self, win, text, what, within, start=0):
        end = time.monotonic() + within
        while time.monotonic() < end:
            if any(text in l for l in win.lines()[start:]):
                return True
            time.sleep(0.02)
        self.fail(f"{what} not within {within} s")
        return False

    def close(self, win):
        """Closes the window as a window manager does: it must end within 2 s."""
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "close_window.py"), win.wid],
                       env=win.env, capture_output=True, timeout=10)
        try:
            win.proc.wait(2)
        except subprocess.TimeoutExpired:
            self.fail("the window did not close within 2 s")
        self.problems += [f"{self.name}: {r}" for r in win.sanitizer_reports()]

    def past_title(self, win):
        self.wait_line(win, TITLE, "the title prompt", 20)
        time.sleep(0.3)
        self.key(win, "Return", 13)
        self.key(win, "2", 50)
        self.wait_line(win, MENU, "the main menu", 5)

    def end(self):
        if not self.pulse:
            return
        self.pulse.send_signal(signal.SIGCONT)
        self.pulse.terminate()
        self.pulse.wait(10)


def stalled_at_start(r):
    r.stop()
    began = time.monotonic()
    with r.window() as win:
        r.wait_line(win, TITLE, "the title prompt", 3 - (time.monotonic() - began))
        time.sleep(0.3)
        for sym, code in [("Return", 13), ("2", 50)] + QUICK_GAME:
            r.key(win, sym, code)
        r.close(win)
        said = [l for l in win.lines() if l.startswith("tutor:") or "ALSA" in l]
        if len(said) > 1:
            r.fail(f"{len(said)} lines on standard error: {said}")


def stalled_at_title(r):
    with r.window() as win:
        r.wait_line(win, TITLE, "the title prompt", 20)
        r.stop()
        for sym, code in [("Return", 13), ("2", 50)] + QUICK_GAME:
            r.key(win, sym, code)
        r.close(win)


def stalled_before_idle_close(r):
    with r.window() as win:
        r.past_title(win)
        r.stop()
        time.sleep(3.5)  # the device's idle close comes meanwhile
        for sym, code in QUICK_GAME + [("0", 48), ("0", 48), ("Escape", 27)]:
            r.key(win, sym, code)
        r.close(win)


def stalled_while_closed(r):
    with r.window() as win:
        r.past_title(win)
        time.sleep(4)  # nothing sounds: the device closes
        r.stop()
        for sym, code in QUICK_GAME + [("0", 48), ("0", 48)]:
            r.key(win, sym, code)
        time.sleep(1)
        r.key(win, "Escape", 27)
        r.close(win)


def into_a_tone(r, win):
    """Past the title into the quick game, until a wrong answer's tone sounds."""
    r.past_title(win)
    for sym, code in QUICK_GAME:
        r.key(win, sym, code)
    time.sleep(1)
    n = len(win.lines())
    win.type("0")
    win.type("0")
    r.wait_line(win, " sound 120", "a wrong answer's tone", 5, n)


def stalled_in_tone(r):
    with r.window() as win:
        into_a_tone(r, win)
        r.stop()
        time.sleep(2.5)
        r.key(win, "Escape", 27)
        r.close(win)


def server_restarted(r):
    """The server killed during a tone, a new one in its place: tones are heard on it."""
    with r.window() as win:
        into_a_tone(r, win)
        r.pulse.kill()
        r.pulse.wait()
        r.pulse, server = private_pulse(os.path.join(r.work, "pulse"), rate=44100)
        if server != r.server:
            r.fail("the new server did not start")
            return
        sunk = os.path.join(r.work, "sink.raw")
        rec = subprocess.Popen(
            ["parec", "--device=tests.monitor", "--format=s16le", "--rate=44100",
             "--channels=1", "--raw", sunk], env=dict(os.environ, PULSE_SERVER=server))
        try:
            # The lost device is asked for again every few seconds; answers wrong until a
            # tone is heard, 12 s at most.
            heard, end = 0, time.monotonic() + 12
            while not heard and time.monotonic() < end:
                win.type("0")
                time.sleep(1.5)
                with open(sunk, "rb") as f:
                    data = f.read()
                heard = len(runs(struct.unpack(f"<{len(data) // 2}h",
                                               data[: len(data) // 2 * 2])))
            if not heard:
                r.fail("no tone heard on the new server within 12 s")
        finally:
            rec.terminate()
            rec.wait(10)
        r.close(win)


CASES = [stalled_at_start, stalled_at_title, stalled_before_idle_close, stalled_while_closed,
         stalled_in_tone, server_restarted]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "xdotool", "pulseaudio", "parec", "pactl"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is needed (scripts/deps.sh test installs it)")
            return 77
    tutor, assets = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="window-stall-")
    runs_ = [Run(tutor, assets, os.path.join(work, c.__name__), c.__name__) for c in CASES]
    if any(not r.pulse for r in runs_):
        print("SKIP: PulseAudio did not start")
        return 77

    def go(case, r):
        try:
            case(r)
        except Exception as e:  # noqa: BLE001 - reported as the case's failure
            r.fail(str(e))
        finally:
            r.end()

    threads = [threading.Thread(target=go, args=(c, r)) for c, r in zip(CASES, runs_)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    problems = [p for r in runs_ for p in r.problems]
    for p in problems:
        print("FAIL:", p)
    if problems:
        print("kept", work)
        return 1
    print(f"{len(CASES)} stalls and restarts of the sound server: keys read and the window "
          "closed within 2 s")
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
