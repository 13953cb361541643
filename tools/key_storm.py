#!/usr/bin/env python3
"""Key storms: seeded random keys poured into every chapter of the tutor, headless.

Each run enters one chapter from the main menu and types random keys weighted towards what
that chapter's screens take (digits, signs, arrows, Enter, Esc, the arrow keys' letters
P/M/H/K, "+" and "-"). Esc is held back (rare, and in some runs rarer still) so that runs go
deep; after every Esc the chapter's menu key follows, which re-enters the chapter when the
Esc went back to the main menu.

A run fails when
  - the program crashes, prints a sanitizer report, or ends with a status other than
    0 (Esc at the main menu) or 3 (the key script ran out);
  - it does not end within the wall-clock limit (its clock stopped moving, or it spins);
  - its screen stops changing: screenshots taken every SHOT_EVERY keys stay the same for
    STALL_KEYS keys and STALL_MS of program time (a screen that rejects every key).
A failing run's key script is kept in the output folder with the command that replays it.

  key_storm.py TUTOR [--keys N] [--runs-per-chapter R] [--seed S] [--jobs J] [--out DIR]
"""
import argparse
import collections
import hashlib
import os
import random
import re
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

CHAPTERS = {  # name: (main-menu key, keys that chapter's screens take, with their weights)
    "mean": ("1", {"digits": 30, "Enter": 10, "calc": 12, "Bksp": 3, "arrows": 2}),
    "numline": ("2", {"digits": 30, "Enter": 10, "-": 8, "+": 4, "Bksp": 3, "arrows": 3}),
    "compare": ("3", {"digits": 10, "Enter": 10, "cmp": 30, "Bksp": 2, "arrows": 2}),
    "multiply": ("4", {"digits": 30, "Enter": 10, "letters": 10, "arrows": 8, "Bksp": 3}),
    "division": ("8", {"digits": 32, "Enter": 12, "Bksp": 3, "arrows": 6}),
    "quickgame": ("9", {"digits": 30, "Enter": 12, "Bksp": 3, "waits": 6, "arrows": 2}),
    "help": ("0", {"Enter": 20, "Space": 10, "arrows": 10, "digits": 6, "pages": 10,
                   "+": 6, "-": 6}),
}
# A chapter's screens are left for others (a menu key after Esc, a chapter that ends by
# itself), so every run also gets some of every other chapter's keys: the long-division
# marker, for one, moves only with the arrows (or their letters K and M) and takes no Esc.
EVERYWHERE = {"letters": 2, "cmp": 1, "calc": 1}

GROUPS = {
    "digits": list("0123456789"),
    "calc": list("+-*/=.,") + ["c", "C", "Del"],
    "cmp": ["<", "=", ">"],
    "letters": list("PMHKpmhkSs"),
    "arrows": ["Up", "Down", "Left", "Right"],
    "pages": ["PgUp", "PgDn", "Home", "End"],
    "Enter": ["Enter"],
    "Bksp": ["Bksp"],
    "Space": ["Space"],
    "-": ["-"],
    "+": ["+"],
}
# A little of everything else, on every screen.
NOISE = (list("abdefgijlnoqrtuvwxyzABDEFGIJLNOQRTUVWXYZ!?;:'()[]{}&%$#@^_|~")
         + ["Tab", "Ins", "F1", "F2", "F5", "F10", "א", "ש", "ת", '"\\""', '"\\\\"'])

# The screen is looked at every SHOT_EVERY keys; it has stalled when it looks the same for
# STALL_KEYS keys and STALL_MS of program time.
SHOT_EVERY = 100
STALL_KEYS = 2000
STALL_MS = 60_000


def make_script(chapter, nkeys, rng, title_keys, pace_ms=0, guard=False):
    """A key script of about nkeys keys for one chapter, and the number of keys in it.
    pace_ms > 0 puts a pause of up to that many milliseconds before every key; guard makes
    an Esc come as "k k Esc k" (k the chapter's menu key), so that a screen which went back
    to the main menu by itself does not end the program there."""
    menu_key, weights = CHAPTERS[chapter]
    esc_weight = rng.choice([0.3, 1.0, 2.5])  # some runs hold Esc back much longer
    weights = dict(EVERYWHERE, **weights)
    groups = list(weights) + ["noise", "Esc"]
    gweights = list(weights.values()) + [4, esc_weight]
    # The title prompt, then spoken feedback yes (1) or no (2).
    out = list(title_keys) + ([rng.choice("12")] if title_keys else []) + [menu_key]
    n = len(out)
    while n < nkeys:
        g = rng.choices(groups, gweights)[0]
        if g == "waits":  # timed screens: let their clock run
            out.append("wait:%d" % rng.choice([200, 500, 1000, 3000]))
            continue
        if pace_ms:
            out.append("wait:%d" % rng.randint(pace_ms // 8, pace_ms))
        if g == "Esc":
            out += ([menu_key, menu_key] if guard else []) + ["Esc", menu_key]
            n += 4 if guard else 2
            continue
        out.append(rng.choice(NOISE if g == "noise" else GROUPS[g]))
        n += 1
        if n % SHOT_EVERY == 0:
            out.append("shot:s%d.png" % n)
        r = rng.random()
        if r < 0.05:
            out.append("wait:%d" % rng.randint(50, 1500))
        elif r < 0.07:  # a burst typed ahead
            burst = [rng.choice(GROUPS["digits"] + ["Enter"]) for _ in range(rng.randint(2, 5))]
            out.append("ahead( %s )" % " ".join(burst))
            n += len(burst)
    lines = [" ".join(out[i:i + 20]) for i in range(0, len(out), 20)]
    return "# key storm: %s\n%s\n" % (chapter, "\n".join(lines)), n


def check_trace(path, folder):
    """Keys read, program time, and the first stall found (or None)."""
    keys = 0
    last_ms = 0
    prev_zero = False
    last_look = None
    change_ms, change_keys = 0, 0
    stall = None
    with open(path, "rb") as f:
        for raw in f:
            parts = raw.split(b" ", 2)
            if len(parts) < 2 or not parts[0].isdigit():
                continue
            ms, word = int(parts[0]), parts[1].strip()
            last_ms = ms
            if word == b"key":
                code = parts[2].strip() if len(parts) > 2 else b""
                if not prev_zero:
                    keys += 1
                prev_zero = code == b"0" and not prev_zero
            elif word == b"shot" and len(parts) > 2:
                name = os.path.join(folder, parts[2].strip().strip(b'"').decode())
                if not os.path.exists(name):  # a run stopped while writing it
                    continue
                with open(name, "rb") as shot:
                    look = hashlib.sha1(shot.read()).digest()
                os.unlink(name)
                if look != last_look:
                    last_look, change_ms, change_keys = look, ms, keys
                elif (stall is None and keys - change_keys >= STALL_KEYS
                      and ms - change_ms >= STALL_MS):
                    stall = (change_ms, ms, keys - change_keys)
    return keys, last_ms, stall


def title_keys(tutor, data):
    """The keys that pass the title sequence, when the build has one."""
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace")
        subprocess.run([tutor, "--headless", "--seed", "1", "--data", data, "--keys", "",
                        "--trace", trace], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, cwd=tmp)
        with open(trace, "rb") as f:
            has_title = b'"K V O"' in f.read()
    return ["Enter"] if has_title else []


def run_segment(args, chapter, seed, script, tmp):
    """Runs one key script; returns keys read, program ms, and the problem found or None."""
    keys_file = os.path.join(tmp, "storm.keys")
    trace = os.path.join(tmp, "trace")
    with open(keys_file, "w", encoding="utf-8") as f:
        f.write(script)
    cmd = [args.tutor, "--headless", "--seed", str(seed), "--data", args.data,
           "--keys-file", keys_file, "--trace", trace]
    problem = None
    try:
        p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           timeout=args.timeout, cwd=tmp)
        err = p.stderr.decode("utf-8", "replace")
        if "Sanitizer" in err or "runtime error:" in err:
            problem = "sanitizer report:\n" + err[-4000:]
        elif p.returncode not in (0, 3):
            problem = "exit status %d\n%s" % (p.returncode, err[-2000:])
        ended_early = p.returncode == 0
    except subprocess.TimeoutExpired:
        problem = "no end within %d s of wall-clock time (hang)" % args.timeout
        ended_early = False
    keys, ms, stall = check_trace(trace, tmp) if os.path.exists(trace) else (0, 0, None)
    if problem is None and stall:
        problem = "screen unchanged from %d ms to %d ms of program time over %d keys" % stall
    if problem:
        os.makedirs(args.out, exist_ok=True)
        name = os.path.join(args.out, "%s-seed%d.keys" % (chapter, seed))
        with open(name, "w", encoding="utf-8") as f:
            f.write(re.sub(r" ?shot:s\d+\.png", "", script))
        problem += "\n  replay: %s --headless --seed %d --data %s --keys-file %s --trace -" % (
            args.tutor, seed, args.data, name)
    return keys, ms, problem, ended_early


def one_run(args, chapter, index, prefix):
    """Storms one chapter with args.keys keys. A run that leaves through Esc at the main
    menu before its keys are used up is followed by another with the keys left."""
    rng = random.Random("%d:%s:%d" % (args.seed, chapter, index))
    keys = ms = 0
    problem = None
    t0 = time.time()
    with tempfile.TemporaryDirectory() as tmp:
        for _ in range(200):
            if keys >= args.keys * 0.98 or problem:
                break
            script, _ = make_script(chapter, args.keys - keys, rng, prefix)
            seed = rng.randrange(1, 2**31)
            k, m, problem, early = run_segment(args, chapter, seed, script, tmp)
            keys += k
            ms += m
            if not early:
                break
    return chapter, keys, ms, time.time() - t0, problem


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("tutor")
    ap.add_argument("--data", default=os.path.join(os.path.dirname(__file__), "..", "assets"))
    ap.add_argument("--keys", type=int, default=2000, help="keys per run")
    ap.add_argument("--runs-per-chapter", type=int, default=1)
    ap.add_argument("--chapters", default=",".join(CHAPTERS))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--timeout", type=int, default=300, help="wall-clock seconds per run")
    ap.add_argument("--out", default="storm-failures")
    args = ap.parse_args()
    args.tutor = os.path.abspath(args.tutor)
    args.data = os.path.abspath(args.data)
    args.out = os.path.abspath(args.out)
    prefix = title_keys(args.tutor, args.data)
    chapters = args.chapters.split(",")
    work = [(c, i) for i in range(args.runs_per_chapter) for c in chapters]
    totals = collections.defaultdict(lambda: [0, 0, 0.0, 0])
    failures = []
    t0 = time.time()
    with ThreadPoolExecutor(args.jobs) as pool:
        for chapter, keys, ms, wall, problem in pool.map(lambda w: one_run(args, *w, prefix),
                                                         work):
            t = totals[chapter]
            t[0] += keys
            t[1] += ms
            t[2] += wall
            t[3] += 1
            if problem:
                failures.append("%s: %s" % (chapter, problem))
                print("FAIL", chapter, problem, flush=True)
    print("%-10s %6s %10s %12s %10s" % ("chapter", "runs", "keys", "program h", "wall s"))
    for c in chapters:
        k, ms, wall, runs = totals[c]
        print("%-10s %6d %10d %12.2f %10.1f" % (c, runs, k, ms / 3.6e6, wall))
    print("all: %d keys in %.1f s, %d failing runs" % (sum(t[0] for t in totals.values()),
                                                        time.time() - t0, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
