#!/usr/bin/env python3
"""What the title's melody and the main menu cost in instructions, the figures of the
estimate for a Raspberry Pi in docs/performance.md:
  - the real window under Xvfb (scale 2, SDL's dummy audio, which takes the sound at the
    pace of real time) under callgrind: the instructions of all the program's threads in
    user space over SECONDS at the title while the melody plays, and over SECONDS at the
    main menu, per second;
  - the headless title rendering its melody into --wav for 2 s and for 6 s: the difference
    is the instructions of 4 s of melody, counted by callgrind for this machine's program
    and, for the arm64 program, by qemu-aarch64-static running one instruction per
    translated block and logging each block it runs (qemu's instruction count).
  arm64_cost.py TUTOR ARM_TUTOR SYSROOT ASSETS [--seconds S] [--no-qemu]
TUTOR is this machine's program (build/tutor), ARM_TUTOR the arm64 one (build-arm64/tutor)
with its libraries in SYSROOT (build-arm64/sysroot). Takes some minutes: qemu's log has a
line per instruction.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xwindow import Window  # noqa: E402


def callgrind_total(path):
    """The instruction count of a callgrind output file."""
    with open(path) as f:
        for line in f:
            if line.startswith(("totals:", "summary:")):
                return int(line.split()[1])
    raise RuntimeError(f"no total in {path}")


def window_rates(tutor, assets, work, seconds):
    """Instructions per second at the title (melody) and at the main menu, in the window."""
    out = os.path.join(work, "cg")
    prefix = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
    rates = {}
    with Window(tutor, assets, os.path.join(work, "window"), ["--scale", "2"],
                prefix=prefix) as win:
        def measure(label):
            for _ in range(2):  # a dump before and one after: the second holds the span
                subprocess.run(["callgrind_control", "-d", str(win.proc.pid)],
                               capture_output=True, check=True, timeout=60)
                if _ == 0:
                    t0 = time.monotonic()
                    time.sleep(seconds)
            span = time.monotonic() - t0
            last = max(glob.glob(out + ".*"), key=lambda p: int(p.rsplit(".", 1)[1]))
            rates[label] = callgrind_total(last) / span

        win.wait_for(lambda l: " fm on " in l, "the melody",
                     timeout=60)
        measure("title (FM melody)")
        win.past_title()
        measure("main menu")
    return rates


def headless_counts(tutor, arm_tutor, sysroot, assets, work, qemu):
    """Instructions of 4 s of the title's melody rendered headless: {arch: count}."""
    counts = {}
    for arch in ["x86-64"] + (["arm64"] if qemu else []):
        n = {}
        for ms in (2000, 6000):
            args = ["--headless", "--seed", "1", "--data", assets, "--keys",
                    f"wait:{ms} Enter 2 Esc", "--wav", os.path.join(work, f"{arch}-{ms}.wav")]
            if arch == "x86-64":
                cg = os.path.join(work, f"headless-{ms}.cg")
                subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={cg}",
                                tutor] + args, capture_output=True, check=True)
                n[ms] = callgrind_total(cg)
            else:
                q = subprocess.Popen(["qemu-aarch64-static", "-singlestep", "-d", "nochain,exec",
                                      "-D", "/dev/stdout", "-L", sysroot, arm_tutor] + args,
                                     stdout=subprocess.PIPE)
                n[ms] = sum(1 for line in q.stdout if line.startswith(b"Trace "))
                if q.wait() != 0:
                    raise RuntimeError(f"qemu: exit status {q.returncode}")
        counts[arch] = n[6000] - n[2000]
    return counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tutor")
    ap.add_argument("arm_tutor")
    ap.add_argument("sysroot")
    ap.add_argument("assets")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--no-qemu", action="store_true", help="leave out qemu's count")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="arm64-cost-")
    assets = os.path.realpath(a.assets)
    try:
        for label, rate in window_rates(os.path.realpath(a.tutor), assets, work,
                                        a.seconds).items():
            print(f"window, x86-64, {label}: {rate / 1e6:.1f} million instructions per second")
        for arch, n in headless_counts(os.path.realpath(a.tutor), os.path.realpath(a.arm_tutor),
                                       os.path.realpath(a.sysroot), assets, work,
                                       not a.no_qemu).items():
            print(f"headless, {arch}, the title's melody: {n / 4e6:.1f} million instructions "
                  "per second of melody")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
