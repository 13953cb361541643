#!/usr/bin/env python3
"""What the real window costs: per screen, the CPU of the whole window process (share of
one core, from /proc over 10 s), its wake-ups a second (context switches of all its
threads), its peak resident memory and its thread count, under Xvfb at scale 2, driven
with real X key events. Once with SDL's dummy audio driver and once through PulseAudio (a
private server with a null sink, which keeps a real clock as a desktop's output does); then
the sound server's CPU and wake-ups over the same seconds are given too ("+ server"), and
the two together, since the server works for the program. PipeWire's pulse server
(pipewire-pulse) the same way when it is installed.

  bench/window_cost.py [TUTOR ...] [--gl] [--threads] [--drivers dummy pulseaudio pipewire]

With several builds (the one before a change and the one after), each is measured in turn
in the same sitting.

--gl measures the other way of drawing the window: SDL's texture framebuffer behind a GL
renderer (SDL_FRAMEBUFFER_ACCELERATION=1), which on a machine without a GPU is Mesa's
software rasteriser. --threads adds each thread's share of the CPU.
Targets: title (FM melody) under 3 %, main menu under 0.5 %, at most 30 MB and 4 threads.
"""
import argparse
import os
import shutil
import subprocess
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



def switches(pid):
    """Context switches of all the process's threads so far, {thread id: count} (a thread
    that ended meanwhile is left out)."""
    out = {}
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{t}/status") as f:
                out[t] = sum(int(l.split()[1]) for l in f if "ctxt_switches" in l)
        except OSError:
            pass
    return out


def wakeups(before, after):
    """Wake-ups between two switches() readings; a thread that began meanwhile counts whole."""
    return sum(n - before.get(t, 0) for t, n in after.items())


def measure(pid, server=None):
    """CPU share, wake-ups a second, the most threads seen, each thread's share, and the
    server's CPU share and wake-ups a second, over SECONDS."""
    t0, names0, w0 = cpu_ticks(pid), thread_names(pid), switches(pid)
    s0 = (cpu_ticks(server), switches(server)) if server else None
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
    woke = wakeups(w0, switches(pid)) / SECONDS
    srv = None
    if server:
        srv = (100 * (cpu_ticks(server) - s0[0]) / HZ / SECONDS,
               wakeups(s0[1], switches(server)) / SECONDS)
    return share, woke, most, {n: 100 * v / HZ / SECONDS for n, v in per.items()}, srv


SCREENS = ("title (FM melody)", "main menu", "line editor (cursor blinking)",
           "calculator (display blinking)", "calculator after =", "times-table explorer",
           "quick game")


def session(tutor, work, env, show_threads, scale, server=None, label=""):
    """Each screen's figures, {screen: (CPU %, wake-ups/s, MB, threads, server or None)}."""
    rows = {}
    screen = (max(700 * scale, 1024), max(525 * scale, 768))
    with Window(tutor, os.path.join(top, "assets"), work, ["--scale", str(scale)], screen,
                env=env) as win:
        pid = win.proc.pid

        def record(name):
            share, woke, most, per, srv = measure(pid, server)
            rows[name] = (share, woke, status(pid, "VmHWM") / 1024, most, srv)
            line = (f"  {label}{name:<30} {share:5.2f} % of a core {woke:6.0f}/s "
                    f"{rows[name][2]:5.1f} MB peak  {most} threads")
            if srv:
                line += (f"   + server {srv[0]:5.2f} % {srv[1]:5.0f}/s"
                         f"   together {share + srv[0]:5.2f} %")
            if show_threads:
                line += "   (" + ", ".join(f"{n} {v:.2f}" for n, v in sorted(per.items())) + ")"
            print(line, flush=True)

        win.wait_for(lambda l: ' text 10 471 1 8x8 1 "' in l, "the title prompt")
        time.sleep(1)
        record(SCREENS[0])
        win.keys(("Return", "Enter", 13), ("2", "2", 50))
        win.menu()
        time.sleep(6)  # the melody's last notes ring out; the idle audio device closes
        record(SCREENS[1])
        # The comparisons' line editor, its cursor blinking until a key comes.
        start = len(win.lines())
        win.keys(("2", "2", 50))
        win.keys(("2", "2", 50), settle=1)
        record(SCREENS[2])
        win.keys(("Escape", "Esc", 27))
        for _ in range(3):
            if any(' text 10 459 14 8x8 2 "<esc>' in l for l in win.lines()[start:]):
                break
            win.keys(("Escape", "Esc", 27))
        win.menu(start)
        win.keys(("1", "1", 49), ("Return", "Enter", 13), ("Return", "Enter", 13))
        time.sleep(4)  # the device closes after the keys' tones
        record(SCREENS[3])
        win.keys(("1", "1", 49), ("2", "2", 50), ("plus", "+", 43), ("3", "3", 51),
                 ("equal", "=", 61))
        time.sleep(4)
        record(SCREENS[4])
        start = len(win.lines())
        win.keys(("Escape", "Esc", 27), ("3", "3", 51), ("Return", "Enter", 13),
                 ("Escape", "Esc", 27))
        win.menu(start)
        win.keys(("4", "4", 52), ("1", "1", 49), ("1", "1", 49), ("Up", "Up", [0, 72]),
                 ("Up", "Up", [0, 72]))
        time.sleep(4)
        record(SCREENS[5])
        start = len(win.lines())
        win.keys(("Escape", "Esc", 27), ("Escape", "Esc", 27))
        win.menu(start)
        win.keys(("9", "9", 57), ("1", "1", 49), ("Return", "Enter", 13), ("5", "5", 53),
                 ("1", "1", 49), ("Return", "Enter", 13))
        record(SCREENS[6])
    return rows


def pipewire_server(work):
    """A PipeWire pulse server of the caller's own with a null sink: (processes,
    PULSE_SERVER), or (None, None) when it is not installed or does not start."""
    if not (shutil.which("pipewire") and shutil.which("pipewire-pulse")):
        return None, None
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, XDG_RUNTIME_DIR=work, HOME=work, PIPEWIRE_RUNTIME_DIR=work)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    procs = [subprocess.Popen(["pipewire"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)]
    time.sleep(0.5)
    procs.append(subprocess.Popen(["pipewire-pulse"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL))
    server = "unix:" + os.path.join(work, "pulse", "native")
    penv = dict(os.environ, PULSE_SERVER=server)
    for _ in range(50):
        if subprocess.run(["pactl", "info"], env=penv, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=bench"],
                           env=penv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["pactl", "set-default-sink", "bench"], env=penv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return procs, server
        time.sleep(0.1)
    for p in procs:
        p.terminate()
        p.wait()
    return None, None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tutors", nargs="*", default=[os.path.join(top, "build", "tutor")])
    ap.add_argument("--gl", action="store_true", help="the texture framebuffer behind GL")
    ap.add_argument("--threads", action="store_true", help="each thread's share too")
    ap.add_argument("--drivers", nargs="*", default=["dummy", "pulseaudio", "pipewire"])
    ap.add_argument("--scale", type=int, default=2, choices=(1, 2, 3), help="the window's scale")
    a = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"{tool} is needed (scripts/deps.sh test installs it)")
            return 1
    tutors = [os.path.realpath(t) for t in a.tutors]
    work = tempfile.mkdtemp(prefix="window-cost-")
    try:
        for driver in a.drivers:
            env = {"SDL_AUDIODRIVER": "pulseaudio" if driver == "pipewire" else driver}
            if a.gl:
                env["SDL_FRAMEBUFFER_ACCELERATION"] = "1"
            procs, server_pid = [], None
            if driver == "pulseaudio":
                pulse, server = private_pulse(os.path.join(work, "pulse"), sink="bench")
                if not pulse:
                    print("pulseaudio: no server could be started; skipped")
                    continue
                procs, server_pid = [pulse], pulse.pid
                env["PULSE_SERVER"] = server
            elif driver == "pipewire":
                procs, server = pipewire_server(os.path.join(work, "pipewire"))
                if not procs:
                    print("pipewire: pipewire-pulse is not installed or did not start; skipped")
                    continue
                server_pid = procs[1].pid
                env["PULSE_SERVER"] = server
            drawing = "GL texture framebuffer" if a.gl else "window surface (X shared memory)"
            print(f"real window, scale {a.scale}, {drawing}, audio driver {driver}:", flush=True)
            try:
                for i, tutor in enumerate(tutors):
                    label = f"[{i + 1}] " if len(tutors) > 1 else ""
                    if label:
                        print(f"  {label}{tutor}", flush=True)
                    session(tutor, os.path.join(work, f"{driver}-{i}"), env, a.threads,
                            a.scale, server_pid, label)
            finally:
                for p in procs:
                    p.terminate()
                    p.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
