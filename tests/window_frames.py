#!/usr/bin/env python3
"""What the pupil sees: the real window under Xvfb, driven with real X key events, shows
the frame the program drew.

Each session starts its own Xvfb and the tutor in it (a scale, a scale mode, full
screen under a window manager, or no scale on screens of the usual sizes and on a second X
screen, where the window with its frame must lie inside the screen at the largest 4:3 that
fits), walks through the screens below with xdotool and at each one grabs the X window itself (xwd -id). The program's own frame is taken in the same run
with Ctrl+F5 just before and just after the grab; when the two agree the frame stood still
meanwhile, and the grab must show it:
  - at a whole scale (windowed, or full screen with --scale-mode int), exactly: each frame
    pixel as a square of its palette colour, the rest of the window black;
  - full screen in sharp mode on a screen that is not a whole multiple: the picture fills
    the screen at 4:3, every frame pixel's centre shows its exact palette colour, and every
    other pixel lies between the colours of the frame pixels around it.
The frames of the screens that do not depend on real time are also compared with the
headless run's screenshot of the same keys, so that the window reached the screen meant.

  window_frames.py TUTOR ASSETS [--keep DIR] [--only SESSION ...] [--prefix WORDS] [--focus]
                   [--headless TUTOR]
--prefix runs the program under other words (e.g. wine), --focus types into the focused
window, --headless names the program for the headless runs (TUTOR by default).
Exit status 0 when every check passed, 1 otherwise, 77 when Xvfb, xdotool or xwd is missing.
"""
import argparse
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from xwindow import H, W, Window, read_png, write_png

# The sessions: name, Xvfb screen, the tutor's window options.
SESSIONS = [
    ("scale1", (1024, 768), ["--scale", "1"]),
    ("scale2-int", (1400, 1050), ["--scale", "2", "--scale-mode", "int"]),
    ("scale3", (2000, 1500), ["--scale", "3"]),
    ("fullscreen", (1024, 768), ["--fullscreen"]),
    ("fullscreen-int", (1280, 1024), ["--fullscreen", "--scale-mode", "int"]),
] + [
    # No scale asked for, under a window manager: the largest 4:3 that fits with its frame.
    (f"fit-{w}x{h}", (w, h), []) for w, h in
    [(1024, 768), (1280, 800), (1366, 768), (1600, 900), (1920, 1080), (3840, 2160)]
] + [
    # A scale that does not fit is reduced to what does.
    ("fit-scale3", (1366, 768), ["--scale", "3"]),
    # On a second X screen (DISPLAY=:N.1, smaller than screen 0): placed there, and full
    # screen there with Alt+Enter.
    ("second-screen", (800, 600), []),
]


def name_second(name):
    return name == "second-screen"


def largest_fit(room_w, room_h):
    """The largest 4:3 window of whole pixels in a room: width, height."""
    w = max(min(room_w, room_h * 4 // 3) // 4 * 4, W // 2)
    return w, w // 4 * 3


def nearest(rows, pal, s):
    """The frame scaled by s, nearest neighbour, as RGB rows."""
    out = []
    for r in rows:
        line = b"".join(bytes(pal[i]) * s for i in r)
        out.extend([line] * s)
    return out


def fit(sw, sh):
    """Where the picture lies in a window of sw x sh: x, y, width, height (4:3, centred)."""
    if sw * 3 >= sh * 4:
        w, h = (sh * 4 + 1) // 3, sh
    else:
        w, h = sw, (sw * 3 + 2) // 4
    return (sw - w) // 2, (sh - h) // 2, w, h


def compare_whole(grab, rows, pal, scale):
    """The grab against the frame at a whole scale, centred on black. Returns problems."""
    gw, gh, rgb = grab
    s = scale if scale else max(1, min(gw // W, gh // H))
    ox, oy = (gw - W * s) // 2, (gh - H * s) // 2
    want = nearest(rows, pal, s)
    bad_rows = []
    black = b"\0\0\0"
    for y in range(gh):
        line = rgb[y * gw * 3:(y + 1) * gw * 3]
        if oy <= y < oy + H * s:
            expect = black * ox + want[y - oy] + black * (gw - ox - W * s)
        else:
            expect = black * gw
        if line != expect:
            bad_rows.append(y)
    if not bad_rows:
        return []
    y = bad_rows[0]
    line = rgb[y * gw * 3:(y + 1) * gw * 3]
    fy = (y - oy) // s
    xs = [x for x in range(gw) if line[3 * x:3 * x + 3] != (
        bytes(pal[rows[fy][(x - ox) // s]]) if 0 <= fy < H and ox <= x < ox + W * s else black)]
    return [f"{len(bad_rows)} of {gh} rows differ from the frame at scale {s}; first row {y}, "
            f"{len(xs)} pixels, from x = {xs[0] if xs else '?'}"]


def compare_sharp(grab, rows, pal):
    """Full screen, sharp scaling: centres exact, blending only between neighbours."""
    gw, gh, rgb = grab
    ox, oy, dw, dh = fit(gw, gh)
    problems = []
    colour = [bytes(p) for p in pal]
    # Outside the picture the screen is black.
    outside = sum(1 for y in range(gh) if not oy <= y < oy + dh and any(rgb[y * gw * 3:(y + 1) * gw * 3]))
    outside += sum(1 for y in range(oy, oy + dh) if any(rgb[y * gw * 3:(y * gw + ox) * 3]) or
                   any(rgb[(y * gw + ox + dw) * 3:(y + 1) * gw * 3]))
    if outside:
        problems.append(f"{outside} rows have colour outside the picture")
    # Every frame pixel's centre shows its exact colour.
    cx = [ox + int((x + 0.5) * dw / W) for x in range(W)]
    wrong = []
    for y in range(H):
        base = (oy + int((y + 0.5) * dh / H)) * gw * 3
        r = rows[y]
        for x in range(W):
            p = base + 3 * cx[x]
            if rgb[p:p + 3] != colour[r[x]]:
                wrong.append((x, y))
    if wrong:
        problems.append(f"{len(wrong)} frame pixels' centres do not show their colour, "
                        f"first at {wrong[0]}")
    # Every other pixel lies between the colours of the frame pixels around its place: where
    # those are all one colour, it is that colour. Rows that show the nearest frame pixel
    # everywhere pass at once; only the pixels that differ from it are looked at closer.
    def around(v, n):
        lo = min(max(int(v // 1), 0), n - 1)
        return lo, min(lo + 1, n - 1)

    near_x = [min(int((gx + 0.5) * W / dw), W - 1) for gx in range(dw)]
    span_x = [around((gx + 0.5) * W / dw - 0.5, W) for gx in range(dw)]
    stray = []
    for gy in range(oy, oy + dh):
        line = rgb[(gy * gw + ox) * 3:(gy * gw + ox + dw) * 3]
        v = (gy - oy + 0.5) * H / dh
        r = rows[min(int(v), H - 1)]
        near = b"".join(colour[r[x]] for x in near_x)
        if line == near:
            continue
        y0, y1 = around(v - 0.5, H)
        for gx in range(dw):
            p = 3 * gx
            if line[p:p + 3] == near[p:p + 3]:
                continue
            x0, x1 = span_x[gx]
            cs = {rows[y0][x0], rows[y0][x1], rows[y1][x0], rows[y1][x1]}
            if any(not min(pal[c][ch] for c in cs) <= line[p + ch] <= max(pal[c][ch] for c in cs)
                   for ch in range(3)):
                stray.append((ox + gx, gy))
    if stray:
        problems.append(f"{len(stray)} pixels are not between their neighbours' colours, "
                        f"first at {stray[0]}")
    return problems


def check(job):
    """One grab against its frame: (session, label, problems)."""
    name, label, grab, path, sharp, scale, keep = job
    _, _, rows, pal = read_png(path)
    pal = [tuple(p) for p in pal]
    probs = compare_sharp(grab, rows, pal) if sharp else compare_whole(grab, rows, pal, scale)
    if keep:
        os.makedirs(keep, exist_ok=True)
        write_png(os.path.join(keep, f"{name}-{label}.png"), *grab)
    return name, label, probs


class Session:
    def __init__(self, name, screen, args, tutor, assets, work, keep, prefix=(), focus=False):
        self.name, self.screen, self.args = name, screen, args
        self.prefix, self.focus = prefix, focus
        self.tutor, self.assets, self.keep = tutor, assets, keep
        self.dir = os.path.join(work, name)
        self.problems = []
        self.looked = []  # (label, the window's frame as PNG bytes, key script or None)
        self.jobs = []  # the grabs to check
        self.full = "--fullscreen" in args
        self.fits = not self.full and "--scale" not in args or name == "fit-scale3"

    def run(self):
        try:
            with Window(self.tutor, self.assets, self.dir, self.args, self.screen,
                        wm=self.full or self.fits, prefix=self.prefix, focus=self.focus,
                        first_screen=(1024, 768) if name_second(self.name) else None) as self.win:
                try:
                    self.script()
                finally:
                    self.output = self.win.output()
                    self.problems += self.win.sanitizer_reports()
        except Exception as e:  # noqa: BLE001 - any failure is the session's result
            self.problems.append(f"{type(e).__name__}: {e}")

    def look(self, label, timed=False):
        """Grabs the window between two captures of the frame and checks what it shows.
        timed: the screen depends on real time, so no headless run has the same frame."""
        win = self.win
        end = time.monotonic() + 30  # a slow machine may draw for long: only a hang ends it
        while True:
            a, path = win.capture()
            time.sleep(0.05)
            g = win.grab()
            b, _ = win.capture()
            if a == b:
                break
            if time.monotonic() > end:
                self.problems.append(f"{label}: the frame never stood still for a grab")
                return
            time.sleep(0.2)
        self.looked.append((label, a, None if timed else " ".join(win.tokens)))
        sharp = "int" not in self.args
        scale = None
        if self.full:
            if (g[0], g[1]) != self.screen:
                self.problems.append(f"{label}: the full-screen window is {g[0]} x {g[1]}")
                return
            if sharp and g[0] * H == g[1] * W and g[0] % W == 0:
                sharp = False  # a whole multiple: sharp scaling is nearest neighbour there
        elif self.fits:
            problems = self.placement(g)
            if problems:
                self.problems += [f"{label}: {p}" for p in problems]
                return
            sharp = g[0] % W != 0
        else:
            scale = int(self.args[self.args.index("--scale") + 1])
            sharp = False  # the window is a whole multiple of the frame
            if (g[0], g[1]) != (W * scale, H * scale):
                self.problems.append(f"{label}: the window is {g[0]} x {g[1]}")
                return
        # Compared once every session has ended, so that no session waits for another's.
        self.jobs.append((self.name, label, g, path, sharp, scale, self.keep))

    def placement(self, grab):
        """The window and its frame on the screen, at the largest 4:3 that fits there."""
        (x, y, w, h), (left, right, top, bottom) = self.win.placed()
        sw, sh = self.screen
        problems = []
        if (grab[0], grab[1]) != (w, h):
            problems.append(f"the grab is {grab[0]} x {grab[1]}, the window {w} x {h}")
        if x - left < 0 or y - top < 0 or x + w + right > sw or y + h + bottom > sh:
            problems.append(f"the window at {x}, {y}, {w} x {h} with its frame {left}, {right}, "
                            f"{top}, {bottom} is not inside the {sw} x {sh} screen")
        want = largest_fit(sw - left - right, sh - top - bottom)
        if (w, h) != want:
            problems.append(f"the window is {w} x {h}, not the largest 4:3 that fits, "
                            f"{want[0]} x {want[1]}")
        return problems

    def calculator(self):
        """From the menu to the mean's practice and its calculator after 1 2 + 3 =."""
        win = self.win
        win.keys(("1", "1", 49), ("Return", "Enter", 13))
        win.key("Return", "Enter", [13])
        win.keys(("1", "1", 49), ("2", "2", 50), ("plus", "+", 43), ("3", "3", 51),
                 ("equal", "=", 61))
        self.look("calculator")

    def script(self):
        win = self.win
        win.past_title()
        self.look("menu")
        if name_second(self.name):
            start = len(win.lines())
            win.type("alt+Return")
            win.wait_for(lambda l: l.endswith("host fullscreen on"), "Alt+Enter", start)
            win.quiet()
            self.full = True
            self.look("menu-fullscreen")
            return
        if self.fits:
            # The size and the scaling are what these sessions check: the calculator's
            # screen is enough besides the menu.
            self.calculator()
            return
        # The mean: its practice, the calculator after 1 2 + 3 =, the answer field.
        self.calculator()
        win.key("Escape", "Esc", [27])
        win.key("3", "3", [51])
        self.look("line-editor")
        start = len(win.lines())
        win.key("Return", "Enter", [13])  # a wrong answer: the correct one shown
        win.key("Escape", "Esc", [27])
        win.menu(start)
        # The times-table explorer after two arrow moves.
        win.keys(("4", "4", 52), ("1", "1", 49), ("1", "1", 49), ("Up", "Up", [0, 72]))
        win.key("Up", "Up", [0, 72])
        self.look("explorer")
        start = len(win.lines())
        win.keys(("Escape", "Esc", 27), ("Escape", "Esc", 27))
        win.menu(start)
        # The quick game while it runs.
        win.keys(("9", "9", 57), ("1", "1", 49), ("Return", "Enter", 13), ("5", "5", 53),
                 ("1", "1", 49), ("Return", "Enter", 13))
        self.look("quick-game", timed=True)
        win.key("Escape", "Esc", [27])
        start = len(win.lines())
        win.key("x", "x", [120])
        win.menu(start)
        # The long-division practice's marker (after the game, whose draws depend on time).
        win.keys(("8", "8", 56), ("5", "5", 53))
        start = len(win.lines())
        win.key("2", "2", [50], quiet=False)  # the marker is drawn over and over
        win.wait_for(lambda l: " 86 15 8x8 " in l and l.endswith(' "\'"'), "the marker", start)
        time.sleep(0.3)
        self.look("division-marker", timed=True)


def headless_frame(tutor, assets, script, work, cache):
    """The headless run's screenshot when the key script has been read: PNG bytes."""
    if script not in cache:
        shot = os.path.join(work, f"headless-{len(cache)}.png")
        subprocess.run([tutor, "--headless", "--seed", "1", "--data", assets, "--keys",
                        f"{script} shot:{shot}"], cwd=work, capture_output=True, timeout=60)
        cache[script] = open(shot, "rb").read() if os.path.exists(shot) else b""
    return cache[script]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tutor")
    ap.add_argument("assets")
    ap.add_argument("--keep", help="keep the grabs as PNG files in this folder")
    ap.add_argument("--only", nargs="*", help="only these sessions")
    ap.add_argument("--prefix", default="", help="words the program runs under, e.g. wine")
    ap.add_argument("--focus", action="store_true", help="type into the focused window")
    ap.add_argument("--headless", help="the program for the headless runs")
    a = ap.parse_args()
    for tool in ("Xvfb", "xdotool", "xwd"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is needed (scripts/deps.sh test installs it)")
            return 77
    chosen = [s for s in SESSIONS if not a.only or s[0] in a.only]
    if not shutil.which("openbox") or not shutil.which("xprop"):
        print("full-screen sessions skipped: openbox and xprop are needed (scripts/deps.sh test "
              "installs them)")
        chosen = [s for s in chosen if "--fullscreen" not in s[2] and not s[0].startswith("fit")]
    tutor, assets = os.path.realpath(a.tutor), os.path.realpath(a.assets)
    work = tempfile.mkdtemp(prefix="window-frames-")
    sessions = [Session(n, s, args, tutor, assets, work, a.keep, a.prefix.split(), a.focus)
                for n, s, args in chosen]
    threads = [threading.Thread(target=s.run) for s in sessions]
    t0 = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    by_name = {s.name: s for s in sessions}
    with multiprocessing.Pool(min(len(sessions) * 2, os.cpu_count() or 1)) as pool:
        for name, label, probs in pool.imap_unordered(check, [j for s in sessions for j in s.jobs]):
            by_name[name].problems += [f"{label}: {p}" for p in probs]
    cache = {}
    fail = False
    for s in sessions:
        for label, frame, script in s.looked:
            if script is not None and frame != headless_frame(
                    os.path.realpath(a.headless or tutor), assets, script, work, cache):
                s.problems.append(f"{label}: the frame differs from the headless run's "
                                  f"screenshot of the keys {script!r}")
        if s.problems:
            fail = True
            print(f"FAIL {s.name}:")
            for p in s.problems:
                print("   ", p)
            if getattr(s, "output", "").strip():
                print("    program output:", s.output[-2000:])
        else:
            print(f"ok   {s.name}: {', '.join(label for label, _, _ in s.looked)}")
    print(f"{len(sessions)} sessions in {time.monotonic() - t0:.1f} s")
    if fail:
        print("kept", work)
    else:
        shutil.rmtree(work)
    return 1 if fail else 0


if __name__ == "__main__":
    sys.exit(main())
