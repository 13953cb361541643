#!/usr/bin/env python3
"""Soak: one headless run of many hours of the program's time, watched from outside.

The run waits at the title prompt for MELODY hours while the melody plays, answers yes to
spoken feedback (so every praise and error speaks its word), then spends CHAPTER hours in
the chapters, one after another, typing storm keys at a child's pace. Meanwhile the
process's resident memory (VmRSS) is sampled; the soak fails when it grows by more than
LIMIT kB from the first sample taken after the warm-up (the title's first minute and the
first chapter seen once), or when the run does not reach the end of its keys.

  soak.py TUTOR [--melody-hours 3] [--chapter-hours 8] [--limit-kb 1024] [--seed 1]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import key_storm  # noqa: E402

PACE_MS = 4000  # up to 4 s before each key, 2.25 s on average


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("tutor")
    ap.add_argument("--data", default=os.path.join(os.path.dirname(__file__), "..", "assets"))
    ap.add_argument("--melody-hours", type=float, default=3)
    ap.add_argument("--chapter-hours", type=float, default=8)
    ap.add_argument("--limit-kb", type=int, default=1024)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--every", type=float, default=1.0, help="seconds between samples")
    args = ap.parse_args()
    args.tutor = os.path.abspath(args.tutor)
    rng = random.Random(args.seed)

    chapters = list(key_storm.CHAPTERS)
    keys_per_chapter = int(args.chapter_hours * 3.6e6 / (PACE_MS * 9 / 16) / len(chapters))
    parts = ["wait:%d Enter 1" % int(args.melody_hours * 3.6e6)]
    for c in chapters:
        script, _ = key_storm.make_script(c, keys_per_chapter, rng, [], PACE_MS, guard=True)
        parts.append(script)
    script = "\n".join(parts)

    with tempfile.TemporaryDirectory() as tmp:
        keys_file = os.path.join(tmp, "soak.keys")
        trace = os.path.join(tmp, "trace")
        with open(keys_file, "w", encoding="utf-8") as f:
            f.write(script)
        t0 = time.time()
        p = subprocess.Popen([args.tutor, "--headless", "--seed", str(args.seed), "--data",
                              os.path.abspath(args.data), "--keys-file", keys_file, "--trace",
                              trace], cwd=tmp, stdout=subprocess.DEVNULL)
        samples = []  # (wall s, kB)
        while p.poll() is None:
            try:
                kb = rss_kb(p.pid)
            except OSError:
                break
            if kb:
                samples.append((time.time() - t0, kb))
            time.sleep(args.every)
        code = p.wait()
        wall = time.time() - t0
        last_ms = 0
        fm = voice = keys = 0
        with open(trace, "rb") as f:
            for raw in f:
                parts = raw.split(b" ", 2)
                if len(parts) < 2 or not parts[0].isdigit():
                    continue
                last_ms = int(parts[0])
                w = parts[1].strip()
                fm += w == b"fm"
                voice += w == b"voice" and parts[2].startswith(b"start")
                keys += w == b"key"
    hours = last_ms / 3.6e6
    # Warm-up: the first tenth of the samples (the title with its pictures and melody; the
    # program's buffers and the sound emulators have all been touched by then).
    base = samples[max(1, len(samples) // 10)][1] if len(samples) > 2 else 0
    peak = max(kb for _, kb in samples) if samples else 0
    end = samples[-1][1] if samples else 0
    print("program time %.2f h in %.0f s of wall-clock time, exit %d" % (hours, wall, code))
    print("%d keys read, %d FM messages, %d voice words started" % (keys, fm, voice))
    print("VmRSS after warm-up %d kB, peak %d kB, at the end %d kB: growth %+d kB"
          % (base, peak, end, end - base))
    for i in range(0, len(samples), max(1, len(samples) // 12)):
        print("  %7.0f s  %7d kB" % samples[i])
    ok = code == 3 and peak - base <= args.limit_kb
    if code != 3:
        print("FAIL: the run ended (status %d) before its keys were used" % code)
    if peak - base > args.limit_kb:
        print("FAIL: memory grew by %d kB (limit %d kB)" % (peak - base, args.limit_kb))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
