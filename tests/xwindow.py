"""The real window under Xvfb, for the tests and the benchmarks: a private X server (with a
window manager when asked), the tutor in it with its trace on standard error, real X key
events from xdotool, the program's own frame (Ctrl+F5) and the X window itself (xwd).
Only the standard library: pictures are read and written here."""
import os
import shutil
import struct
import subprocess
import time
import zlib

W, H = 640, 480


def read_png(path):
    """A palette PNG as (width, height, palette-index rows, palette)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, pal = 8, b"", []
    width = height = 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype == 3, "an 8-bit palette PNG is expected"
        elif kind == b"PLTE":
            pal = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(width)
    for y in range(height):
        f = raw[y * (width + 1)]
        line = bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        for x in range(width):
            a = line[x - 1] if x else 0
            b = prev[x]
            c = prev[x - 1] if x else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows, pal


def write_png(path, width, height, rgb):
    """Writes RGB bytes as a PNG (for looking at the grabs)."""
    raw = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def read_xwd(data):
    """An xwd dump of a TrueColor window as (width, height, RGB bytes)."""
    hdr = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = hdr[:6]
    byte_order, bpp, bpl = hdr[7], hdr[11], hdr[12]
    masks, ncolors = hdr[14:17], hdr[19]
    if bpp != 32 or depth not in (24, 32):
        raise ValueError(f"xwd: {bpp} bits per pixel, depth {depth}")
    img = data[header_size + 12 * ncolors:]
    rgb = bytearray(width * height * 3)
    shift = {0xFF0000: 2, 0xFF00: 1, 0xFF: 0} if byte_order == 0 else {0xFF0000: 1, 0xFF00: 2, 0xFF: 3}
    for y in range(height):
        row = img[y * bpl:y * bpl + width * 4]
        out = slice(y * width * 3, (y + 1) * width * 3)
        line = bytearray(width * 3)
        for ch, mask in enumerate(masks):
            line[ch::3] = row[shift[mask]::4]
        rgb[out] = line
    return width, height, bytes(rgb)


def wav_samples(path):
    """The 16-bit samples of a WAV file the program wrote (its header is 44 bytes)."""
    with open(path, "rb") as f:
        data = f.read()[44:]
    return struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])


def first_ms(lines):
    """The time of a trace's first line: the title's, after the calibration's passes."""
    return next((int(l.split(None, 1)[0]) for l in lines if l[:1].isdigit()), None)


def headless_runs(tutor, assets, work, keys):
    """The headless runs a window's sound is compared with, by the moment of their first
    trace line: {first_ms: (trace lines, samples)}. One from the virtual clock's 10:00:00,
    one whose calibration second runs into a new minute, as a window started at hh:mm:59 has
    it (a second pass: the title and its melody a second later, on other samples of the FM
    chip's counters)."""
    runs = {}
    for passes, clock in ((1, "2026-03-05T10:00:00"), (2, "2026-03-05T10:00:59")):
        wav = os.path.join(work, f"headless{passes}.wav")
        trace = os.path.join(work, f"headless{passes}.trace")
        subprocess.run([tutor, "--headless", "--seed", "1", "--data", assets, "--clock", clock,
                        "--keys", keys, "--wav", wav, "--trace", trace],
                       stdout=subprocess.DEVNULL, check=False)
        with open(trace) as f:
            lines = f.read().splitlines()
        runs[first_ms(lines)] = (lines, wav_samples(wav))
    return runs


def start_xvfb(args):
    """Xvfb with ARGS, once it takes clients: (process, display name). The server picks a
    free display number, or, with TUTOR_TEST_DISPLAY_BASE set, takes the first free one from
    that number up (for a machine shared with others' X servers)."""
    base = os.environ.get("TUTOR_TEST_DISPLAY_BASE")
    for number in range(int(base), int(base) + 100) if base else [None]:
        r, w = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb"] + ([f":{number}"] if number is not None else []) +
            ["-displayfd", str(w), "-nolisten", "tcp"] + args,
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        said = b""
        while not said.endswith(b"\n"):
            c = os.read(r, 1)  # the number, written when the server is ready; none if it ends
            if not c:
                break
            said += c
        os.close(r)
        if said.endswith(b"\n"):
            display = ":" + said.decode().strip()
            # Just after it says so, a loaded server may still refuse a client now and then
            # (openbox then ended with "Failed to open the display"): ready once one connects.
            end = time.monotonic() + 30
            while shutil.which("xprop") and subprocess.run(
                    ["xprop", "-display", display, "-root", "WM_NAME"],
                    capture_output=True).returncode != 0:
                if time.monotonic() > end or xvfb.poll() is not None:
                    raise RuntimeError(f"Xvfb on {display} takes no clients")
                time.sleep(0.05)
            return xvfb, display
        xvfb.wait()  # that number is taken: the next one
    raise RuntimeError("Xvfb did not start")


class Window:
    """The tutor in a window of its own X server. Use as a context manager."""

    def __init__(self, tutor, assets, workdir, args=(), screen=(1024, 768), env=None,
                 wm=False, prefix=(), focus=False, first_screen=None):
        """prefix: words the program runs under (e.g. wine); focus: give the window the
        input focus and type through XTEST rather than send events to it (Wine reads
        a sent event's key by the keyboard's current state, so that shift+equal comes
        as =); first_screen: the X server has this screen 0 (width, height) and the
        program opens on its screen 1, of the size screen."""
        self.tutor, self.assets, self.dir = tutor, assets, workdir
        self.prefix, self.focus = list(prefix), focus
        self.args, self.screen, self.extra_env, self.want_wm = list(args), screen, env or {}, wm
        self.first_screen = first_screen
        os.makedirs(workdir, exist_ok=True)
        self.trace = os.path.join(workdir, "trace")
        self.captures = os.path.join(workdir, "captures")
        self.shots = 0
        self.tokens = []  # the keys typed so far, as a key script with their waits
        self.last_key_ms = 0
        self.procs = []

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start(self):
        sw, sh = self.screen
        screens = ["-screen", "0", f"{sw}x{sh}x24"]
        if self.first_screen:
            fw, fh = self.first_screen
            screens = ["-screen", "0", f"{fw}x{fh}x24", "-screen", "1", f"{sw}x{sh}x24"]
        xvfb, display = start_xvfb(screens)
        self.procs.append(xvfb)
        self.env = dict(os.environ, DISPLAY=display + (".1" if self.first_screen else ""),
                        SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update(self.extra_env)
        self.env = {k: v for k, v in self.env.items() if v is not None}  # None: unset
        if self.want_wm:
            # Full screen is the window manager's business: a desktop's, here openbox.
            # openbox now and then ends at once with status 1 and no word when several start
            # together on a loaded machine (each on a server of its own): it is started once
            # more then, and the test says so. A second such end fails the session.
            for attempt in (1, 2):
                self.procs.append(subprocess.Popen(
                    ["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                    stderr=open(os.path.join(self.dir, "wm"), "w")))
                try:
                    self._wait_for_wm()
                    break
                except RuntimeError as e:
                    if attempt == 2 or self.procs[-1].returncode is None:
                        raise
                    print(f"note: {e}; openbox started again", flush=True)
                    self.procs.pop()
        self._start_program()
        # Now and then, with many servers starting at once on a loaded machine, the program
        # finds nothing at a display that had just taken a client: it is started once more
        # then, and the test says so. A second such start fails the session.
        again = True
        end = time.monotonic() + 60  # a loaded machine may take long to start it: only a hang
        while True:
            if self.proc.poll() is not None:
                with open(self.trace, errors="replace") as f:
                    said = f.read()
                if again and self.proc.returncode == 1 and "cannot open the display" in said:
                    print(f"note: {said.strip()[-100:]}; the program started again", flush=True)
                    again = False
                    self.procs.remove(self.proc)
                    self._start_program()
                    continue
                raise RuntimeError(f"the program ended ({self.proc.returncode}) before its "
                                   f"window appeared: {self.output()[-300:]} {said[-300:]}")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Arithmetic"],
                                   env=self.env, capture_output=True, text=True).stdout.split()
            if found:
                self.wid = found[0]
                break
            if time.monotonic() > end:
                raise RuntimeError("no window appeared")
            time.sleep(0.1)

    def _start_program(self):
        # The trace goes to standard error, which is not buffered: each event can be read
        # as soon as it happens.
        self.out = open(os.path.join(self.dir, "out"), "w")
        self.err = open(self.trace, "w")
        self.proc = subprocess.Popen(
            self.prefix + [self.tutor, "--seed", "1", "--data", self.assets, "--trace", "-",
             "--captures", self.captures] + self.args,
            cwd=self.dir, env=self.env, stdout=self.out, stderr=self.err)
        self.procs.insert(0, self.proc)

    def _wait_for_wm(self):
        """Waits until the window manager has taken the screen: it names its own window on
        the root window."""
        end = time.monotonic() + 60
        while "window id" not in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                capture_output=True, text=True).stdout:
            wm = self.procs[-1]
            if wm.poll() is not None or time.monotonic() > end:
                with open(os.path.join(self.dir, "wm"), errors="replace") as f:
                    said = f.read().strip()[-300:]
                raise RuntimeError("the window manager " + (
                    f"ended ({wm.returncode})" if wm.returncode is not None else
                    "did not start in 60 s") + (f": {said}" if said else ""))
            time.sleep(0.05)

    def close(self):
        # A program under Wine is asked to close as a window manager asks (a signal would
        # end it without its files written).
        if self.prefix and getattr(self, "wid", None) and self.proc.poll() is None:
            try:
                subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(
                    os.path.abspath(__file__)), "close_window.py"), self.wid], env=self.env,
                    capture_output=True, timeout=10)
                self.proc.wait(10)
            except (subprocess.TimeoutExpired, OSError):
                pass
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []

    def sanitizer_reports(self):
        """Lines of AddressSanitizer or UndefinedBehaviorSanitizer reports on standard error."""
        return [l for l in self.lines()
                if "Sanitizer" in l or ": runtime error:" in l]

    def output(self):
        with open(os.path.join(self.dir, "out"), errors="replace") as f:
            return f.read()

    def xdo(self, *args, timeout=10):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout, check=True).stdout

    def lines(self):
        try:
            with open(self.trace, errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, pred, what, start=0, timeout=60):
        """Waits until a trace line from line start on satisfies pred."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.proc.poll() is not None:
                raise RuntimeError(f"the program ended ({self.proc.returncode}) waiting for {what}")
            if any(pred(l) for l in self.lines()[start:]):
                return
            time.sleep(0.02)
        raise RuntimeError(f"timed out waiting for {what}")

    def key(self, sym, token, codes, settle=0.0, quiet=True):
        """Types one key (an xdotool key name), waits until the program has read its codes
        and then until it has drawn what follows (the trace quiet for a while); token is
        the same key in a key script. quiet=False: no waiting for the trace to be quiet
        (for screens that draw all the time)."""
        start = len(self.lines())
        self.type(sym)
        end = time.monotonic() + 60
        while True:
            if time.monotonic() > end or self.proc.poll() is not None:
                raise RuntimeError(f"the program did not read {sym}")
            read = [l.split() for l in self.lines()[start:] if l.split()[1:2] == ["key"]]
            if len(read) >= len(codes):
                if [k[2] for k in read[:len(codes)]] != [str(c) for c in codes]:
                    raise RuntimeError(f"{sym} gave the codes {read}, not {codes}")
                break
            time.sleep(0.01)
        # The script gives the key as long after the one before as the window read it.
        at = int(read[0][0])
        if self.tokens:
            self.tokens.append(f"wait:{at - self.last_key_ms}")
        self.tokens.append(token)
        self.last_key_ms = int(read[-1][0])
        time.sleep(settle)
        if quiet:
            self.quiet()

    def type(self, sym):
        """Presses and releases one key (an xdotool key name) in the window."""
        if self.focus:
            self.xdo("windowfocus", "--sync", self.wid)
            self.xdo("key", sym)
        else:
            self.xdo("key", "--window", self.wid, sym)

    def quiet(self, gap=0.6, timeout=10):
        """Waits until no trace line has come for gap seconds."""
        end = time.monotonic() + timeout
        n = len(self.lines())
        since = time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.05)
            m = len(self.lines())
            if m != n:
                n, since = m, time.monotonic()
            elif time.monotonic() - since >= gap:
                return

    def keys(self, *steps, settle=0.0):
        """key() for each (sym, token, code) in turn."""
        for sym, token, code in steps:
            self.key(sym, token, code if isinstance(code, list) else [code], settle)

    def capture(self):
        """The program's own frame now (Ctrl+F5), as the PNG file's bytes and its path."""
        self.shots += 1
        path = os.path.join(self.captures, f"tutor-{self.shots:04d}.png")
        start = len(self.lines())
        self.type("ctrl+F5")
        # On Windows the file's name is joined to the folder's with a backslash.
        quoted = "".join(chr(c) if 0x20 <= c <= 0x7E and c not in b'"\\' else
                         ("\\" + chr(c) if c in b'"\\' else f"\\x{c:02x}")
                         for c in path.encode())  # as the trace writes it
        self.wait_for(lambda l: l.replace("\\\\", "/").endswith(f'shot "{quoted}"'),
                      "the Ctrl+F5 screenshot", start)
        with open(path, "rb") as f:
            return f.read(), path

    def placed(self):
        """Where the window manager shows the window: its inside's x, y, width, height on
        the screen and its frame's left, right, top and bottom (_NET_FRAME_EXTENTS; zeros
        without a window manager)."""
        info = subprocess.run(["xwininfo", "-id", self.wid], env=self.env, capture_output=True,
                              text=True, timeout=10, check=True).stdout
        field = {k.strip(): v.strip() for k, _, v in
                 (l.partition(":") for l in info.splitlines() if ":" in l)}
        inside = tuple(int(field[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                               "Width", "Height"))
        prop = subprocess.run(["xprop", "-id", self.wid, "_NET_FRAME_EXTENTS"], env=self.env,
                              capture_output=True, text=True, timeout=10).stdout
        frame = tuple(int(v) for v in prop.partition("=")[2].split(",")) if "=" in prop else (0,) * 4
        return inside, frame

    def grab(self):
        """The X window as it is on the screen: (width, height, RGB bytes)."""
        data = subprocess.run(["xwd", "-silent", "-id", self.wid], env=self.env,
                              capture_output=True, timeout=20, check=True).stdout
        return read_xwd(data)

    def menu(self, start=0):
        """Waits until the main menu is drawn (after trace line start)."""
        self.wait_for(lambda l: ' text 10 459 14 8x8 2 "<esc>' in l, "the main menu", start)
        time.sleep(0.3)

    def past_title(self):
        """Answers the title prompt (Enter) and the spoken-feedback question (2: no)."""
        self.wait_for(lambda l: ' text 10 471 1 8x8 1 "' in l, "the title prompt")
        time.sleep(0.3)
        self.keys(("Return", "Enter", 13), ("2", "2", 50))
        self.menu()


def private_pulse(work, sink="tests", rate=None):
    """A PulseAudio server of the caller's own in the folder work, with one null sink named
    sink (16-bit mono at rate, or the server's default format): (process, PULSE_SERVER), or
    (None, None) when no server starts. Its monitor is the source "SINK.monitor"."""
    if not shutil.which("pulseaudio"):
        return None, None
    os.makedirs(work, exist_ok=True)
    sock = os.path.join(work, "native")
    env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=work,
               PULSE_RUNTIME_PATH=os.path.join(work, "run"))
    null_sink = f"module-null-sink sink_name={sink}"
    if rate:
        null_sink += f" format=s16le rate={rate} channels=1"
    proc = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
         "--system=false", "-L", null_sink,
         "-L", f"module-native-protocol-unix socket={sock} auth-anonymous=1"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = "unix:" + sock
    for _ in range(50):
        if subprocess.run(["pactl", "info"], env=dict(os.environ, PULSE_SERVER=server),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return proc, server
        time.sleep(0.1)
    proc.terminate()
    proc.wait()
    return None, None


def thread_names(pid):
    """The process's threads, {thread id: name}; a thread that ends while it is read is left
    out (the audio thread does, as the device closes)."""
    out = {}
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{t}/comm") as f:
                out[t] = f.read().strip()
        except OSError:
            pass
    return out
