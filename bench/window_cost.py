#!/usr/bin/env python3
"""What the real window costs: per screen, the CPU of the whole window process (share of
one core, from /proc over 10 s), its peak resident memory and its thread count, under Xvfb
at scale 2, driven with real X key events. Once with SDL's dummy audio driver and once
through PulseAudio (a private server with a null sink, which keeps a real clock as a
desktop's output does).

  bench/window_cost.py [TUTOR] [--gl] [--threads] [--drivers dummy pulseaudio]

--gl measures the other way of drawing the window: SDL's texture framebuffer behind a GL
renderer (SDL_FRAMEBUFFER_ACCELERATION=1), which on a machine without a GPU is Mesa's
software rasteriser. --threads adds each thread's share of the CPU.
Targets: title (FM melody) under 3 %, main menu under 0.5 %, at most 30 MB and 4 threads.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

here = os.path.dirname(os.path.realpath(__file__))
top = os.path.dirname(here)
sys.path.insert(0, os.path.join(top, "tests"))
from xwindow import Window, private_pulse, thread_names  # noqa: E402

HZ = os.sysconf("SC_CLK_TCK")
SECONDS = 10


def cpu_ticks(pid, task=None):
    path = f"/proc/{pid}/task/{task}/stat" if task else f"/proc/{pid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0



def measure(pid):
    """CPU share, the most threads seen and each thread's share, over SECONDS."""
    t0, names0 = cpu_ticks(pid), thread_names(pid)
    per0 = {t: cpu_ticks(pid, t) for t in names0}
    most = len(names0)
    end = time.monotonic() + SECONDS
    while time.monotonic() < end:
        time.sleep(0.25)
        most = max(most, status(pid, "Threads"))
    names = thread_names(pid)
    per = {}
    for t, name in names.items():
        try:
            per[name] = per.get(name, 0) + cpu_ticks(pid, t) - per0.get(t, 0)
        except OSError:
            pass
    share = 100 * (cpu_ticks(pid) - t0) / HZ / SECONDS
    return share, most, {n: 100 * v / HZ / SECONDS for n, v in per.items()}


def session(tutor, work, env, show_threads, scale):
    rows = []
    screen = (max(700 * scale, 1024), max(525 * scale, 768))
    with Window(tutor, os.path.join(top, "assets"), work, ["--scale", str(scale)], screen,
                env=env) as win:
        pid = win.proc.pid

        def record(name):
            share, most, per = measure(pid)
            rows.append((name, share, status(pid, "VmHWM") / 1024, most, per))
            line = f"  {name:<28} {share:5.2f} % of a core   {rows[-1][2]:5.1f} MB peak   {most} threads"
            if show_threads:
                line += "   (" + ", ".join(f"{n} {v:.2f}" for n, v in sorted(per.items())) + ")"
            print(line, flush=True)

        win.wait_for(lambda l: ' text 10 471 1 8x8 1 "' in l, "the title prompt")
        time.sleep(1)
        record("title (FM melody)")
        win.keys(("Return", "Enter", 13), ("2", "2", 50))
        win.menu()
        time.sleep(6)  # the melody's last notes ring out; the idle audio device closes
        record("main menu")
        win.keys(("1", "1", 49), ("Return", "Enter", 13), ("Return", "Enter", 13),
                 ("1", "1", 49), ("2", "2", 50), ("plus", "+", 43), ("3", "3", 51),
                 ("equal", "=", 61))
        record("calculator (1 2 + 3 =)")
        start = len(win.lines())
        win.keys(("Escape", "Esc", 27), ("3", "3", 51), ("Return", "Enter", 13),
                 ("Escape", "Esc", 27))
        win.menu(start)
        win.keys(("4", "4", 52), ("1", "1", 49), ("1", "1", 49), ("Up", "Up", [0, 72]),
                 ("Up", "Up", [0, 72]))
        record("times-table explorer")
        start = len(win.lines())
        win.keys(("Escape", "Esc", 27), ("Escape", "Esc", 27))
        win.menu(start)
        win.keys(("9", "9", 57), ("1", "1", 49), ("Return", "Enter", 13), ("5", "5", 53),
                 ("1", "1", 49), ("Return", "Enter", 13))
        record("quick game")
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tutor", nargs="?", default=os.path.join(top, "build", "tutor"))
    ap.add_argument("--gl", action="store_true", help="the texture framebuffer behind GL")
    ap.add_argument("--threads", action="store_true", help="each thread's share too")
    ap.add_argument("--drivers", nargs="*", default=["dummy", "pulseaudio"])
    ap.add_argument("--scale", type=int, default=2, choices=(1, 2, 3), help="the window's scale")
    a = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"{tool} is needed (scripts/deps.sh test installs it)")
            return 1
    tutor = os.path.realpath(a.tutor)
    work = tempfile.mkdtemp(prefix="window-cost-")
    try:
        for driver in a.drivers:
            env = {"SDL_AUDIODRIVER": driver}
            if a.gl:
                env["SDL_FRAMEBUFFER_ACCELERATION"] = "1"
            pulse = None
            if driver == "pulseaudio":
                pulse, server = private_pulse(os.path.join(work, "pulse"), sink="bench")
                if not pulse:
                    print("pulseaudio: no server could be started; skipped")
                    continue
                env["PULSE_SERVER"] = server
            drawing = "GL texture framebuffer" if a.gl else "window surface (X shared memory)"
            print(f"real window, scale {a.scale}, {drawing}, audio driver {driver}:", flush=True)
            try:
                session(tutor, os.path.join(work, driver), env, a.threads, a.scale)
            finally:
                if pulse:
                    pulse.terminate()
                    pulse.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
