#!/usr/bin/python3
"""Build the title-wall pictures assets/pc1.dat ... assets/pc36.dat.

Each picture is a 64x64 tile in the 16 display colours, drawn from a glyph of
the Noto Color Emoji font (SIL Open Font License 1.1): the glyph is rendered
large, scaled down, mapped to the nearest display colour in CIELAB, cleaned of
stray pixels, given a black outline and put on a plain background inside a
frame that all pictures share.

The stored image is what PUTIMAGE reads: width-1 and height-1 as 16-bit
little-endian words, then per pixel row four plane rows (bit values 1, 2, 4, 8
of the colour index, 8 bytes each, bit 7 = leftmost pixel), then two zero
bytes; 2054 bytes in all.

The program loads only the first 2048 bytes of a file, so the last six bytes
(the intensity plane of pixels 32-63 in the bottom row, and the trailer) come
from whatever picture was loaded before.  The frame colour therefore has its
intensity bit clear, which makes those bytes zero in every picture.

Run with the system python (python3-pil):  /usr/bin/python3 tools/make_pictures.py
The output is the same, byte for byte, on every run.
"""

import hashlib
import os
import subprocess
import sys
import unicodedata

from PIL import Image, ImageDraw, ImageFont

FONT_PATH = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
FONT_SIZE = 109  # the only size the bitmap strikes of this font come in

SIZE = 64
FRAME = 2  # frame width in pixels
FRAME_COLOUR = 1  # blue; intensity bit must stay clear (see above)
MARGIN = 2  # background pixels between the frame and the subject's box
SUBJECT_BOX = SIZE - 2 * (FRAME + MARGIN)  # largest side of the scaled glyph
OUTLINE = 0  # black
ALPHA_CUT = 110  # scaled glyph pixels at least this opaque belong to the subject
FLECK_SIZE = 3  # largest patch of one colour that counts as a fleck
FLECK_LAB = 45  # ... if its colour is this close to the colour around it

LOADED_BYTES = 2048
FILE_BYTES = 4 + SIZE * 4 * (SIZE // 8) + 2

PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]
COLOUR_NAMES = [
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red",
    "light magenta", "yellow", "white",
]
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

# (code points, name, background colour index)
SUBJECTS = [
    ("1F34E", "red apple", LCYAN),
    ("1F34C", "banana", LBLUE),
    ("1F353", "strawberry", WHITE),
    ("1F349", "watermelon slice", YELLOW),
    ("1F347", "grapes", LGREEN),
    ("1F352", "cherries", WHITE),
    ("1F34D", "pineapple", LMAGENTA),
    ("1F431", "cat face", LMAGENTA),
    ("1F436", "dog face", LGREEN),
    ("1F437", "pig face", LMAGENTA),
    ("1F438", "frog face", LBLUE),
    ("1F43C", "panda face", LGREEN),
    ("1F981", "lion face", YELLOW),
    ("1F425", "baby chick", LGREEN),
    ("1F427", "penguin", LCYAN),
    ("1F420", "tropical fish", LCYAN),
    ("1F433", "spouting whale", LBLUE),
    ("1F41E", "ladybird", LGREEN),
    ("1F995", "dinosaur", YELLOW),
    ("1F9F8", "teddy bear", LMAGENTA),
    ("1F333", "tree", LCYAN),
    ("1F388", "balloon", YELLOW),
    ("26BD", "football", LGREEN),
    ("1F381", "present", WHITE),
    ("1F366", "ice cream", LMAGENTA),
    ("1F697", "car", YELLOW),
    ("1F682", "steam engine", LCYAN),
    ("1F680", "rocket", LBLUE),
    ("2708", "aeroplane", LCYAN),
    ("26F5", "sailing boat", LCYAN),
    ("1F69C", "tractor", YELLOW),
    ("1F31E", "sun", LCYAN),
    ("2B50", "star", LBLUE),
    ("1F308", "rainbow", WHITE),
    ("2764", "heart", WHITE),
    ("1F3E0", "house", LGREEN),
]


def srgb_to_lab(rgb):
    def lin(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (lin(float(c)) for c in rgb)
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883

    def f(t):
        return t ** (1.0 / 3.0) if t > 216.0 / 24389.0 else (24389.0 / 27.0 * t + 16.0) / 116.0

    fx, fy, fz = f(x), f(y), f(z)
    return (116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz))


PALETTE_LAB = [srgb_to_lab(c) for c in PALETTE]


def nearest_colour(rgb):
    """Palette index nearest to rgb in CIELAB (ties to the lower index)."""
    l, a, b = srgb_to_lab(rgb)
    best, best_d = None, None
    for i in range(len(PALETTE)):
        pl, pa, pb = PALETTE_LAB[i]
        d = (l - pl) ** 2 + (a - pa) ** 2 + (b - pb) ** 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def render_glyph(text, font):
    """The glyph at full size, cropped to its opaque pixels, as RGBA."""
    im = Image.new("RGBA", (160, 160), (0, 0, 0, 0))
    ImageDraw.Draw(im).text((0, 0), text, font=font, embedded_color=True)
    box = im.getbbox()
    if box is None:
        raise ValueError("font has no glyph for %r" % text)
    return im.crop(box)


def scale_glyph(glyph):
    """Scale so the longer side is SUBJECT_BOX, filtering with premultiplied alpha."""
    w, h = glyph.size
    k = SUBJECT_BOX / max(w, h)
    size = (max(1, round(w * k)), max(1, round(h * k)))
    return glyph.convert("RGBa").resize(size, Image.LANCZOS).convert("RGBA")


def neighbours8(x, y):
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if dx or dy:
                yield x + dx, y + dy


def clean_mask(mask):
    """Drop lone subject pixels and fill lone holes (8-neighbourhood)."""
    n = SIZE
    out = [row[:] for row in mask]
    for y in range(1, n - 1):
        for x in range(1, n - 1):
            on = sum(mask[v][u] for u, v in neighbours8(x, y))
            if mask[y][x] and on <= 1:
                out[y][x] = False
            elif not mask[y][x] and on >= 7:
                out[y][x] = True
    return out


def lab_distance(i, j):
    return sum((p - q) ** 2 for p, q in zip(PALETTE_LAB[i], PALETTE_LAB[j])) ** 0.5


def clean_colours(pix, mask):
    """Merge flecks of shading into the colour around them.

    A fleck is a patch of at most FLECK_SIZE same-coloured subject pixels
    (8-connected).  It is repainted with the colour most common among the
    subject pixels bordering it, but only when that colour is close to its
    own (FLECK_LAB in CIELAB): quantising a smooth gradient leaves flecks of
    the neighbouring shade, which go, while small features such as eyes and
    highlights differ strongly from their surroundings and stay.  Flecks on
    the subject's rim go whatever their colour; they come from the glyph's
    darker edge shading and would only fray the outline.
    """
    n = SIZE
    seen = [[False] * n for _ in range(n)]
    out = [row[:] for row in pix]
    for y0 in range(n):
        for x0 in range(n):
            if seen[y0][x0] or not mask[y0][x0]:
                continue
            c = pix[y0][x0]
            patch, todo = [], [(x0, y0)]
            seen[y0][x0] = True
            while todo:
                x, y = todo.pop()
                patch.append((x, y))
                for u, v in neighbours8(x, y):
                    if 0 <= u < n and 0 <= v < n and not seen[v][u] \
                            and mask[v][u] and pix[v][u] == c:
                        seen[v][u] = True
                        todo.append((u, v))
            if len(patch) > FLECK_SIZE:
                continue
            inside = set(patch)
            counts = {}
            for x, y in patch:
                for u, v in neighbours8(x, y):
                    if (u, v) not in inside and 0 <= u < n and 0 <= v < n and mask[v][u]:
                        counts[pix[v][u]] = counts.get(pix[v][u], 0) + 1
            if not counts:
                continue
            best = max(sorted(counts), key=lambda k: counts[k])
            on_edge = any(not mask[v][u] for x, y in patch for u, v in neighbours8(x, y))
            if on_edge or lab_distance(c, best) <= FLECK_LAB:
                for x, y in patch:
                    out[y][x] = best
    return out


def make_tile(text, background, font):
    """The 64x64 picture as a list of rows of colour indices."""
    small = scale_glyph(render_glyph(text, font))
    sw, sh = small.size
    ox = (SIZE - sw) // 2
    oy = (SIZE - sh) // 2
    n = SIZE
    mask = [[False] * n for _ in range(n)]
    rgb = [[None] * n for _ in range(n)]
    data = small.load()
    for y in range(sh):
        for x in range(sw):
            r, g, b, a = data[x, y]
            if a >= ALPHA_CUT:
                mask[oy + y][ox + x] = True
                rgb[oy + y][ox + x] = (r, g, b)
    mask = clean_mask(mask)

    cache = {}
    pix = [[background] * n for _ in range(n)]
    for y in range(n):
        for x in range(n):
            if mask[y][x]:
                c = rgb[y][x]
                if c is None:  # hole filled by clean_mask: copy a neighbour
                    c = next(rgb[v][u] for u, v in neighbours8(x, y) if rgb[v][u])
                    rgb[y][x] = c
                if c not in cache:
                    cache[c] = nearest_colour(c)
                pix[y][x] = cache[c]
    pix = clean_colours(pix, mask)

    # Outline: background pixels touching the subject (8-neighbourhood).
    for y in range(1, n - 1):
        for x in range(1, n - 1):
            if not mask[y][x] and any(mask[v][u] for u, v in neighbours8(x, y)):
                pix[y][x] = OUTLINE

    for y in range(n):
        for x in range(n):
            if x < FRAME or y < FRAME or x >= n - FRAME or y >= n - FRAME:
                pix[y][x] = FRAME_COLOUR
    return pix


def encode(pix):
    """The stored-image bytes of a tile."""
    h = len(pix)
    w = len(pix[0])
    out = bytearray()
    out += (w - 1).to_bytes(2, "little") + (h - 1).to_bytes(2, "little")
    for row in pix:
        for plane in range(4):
            bit = 1 << plane
            for x0 in range(0, w, 8):
                byte = 0
                for i in range(8):
                    if row[x0 + i] & bit:
                        byte |= 0x80 >> i
                out.append(byte)
    out += b"\0\0"
    return bytes(out)


def check_tile(pix, blob):
    assert len(blob) == FILE_BYTES, len(blob)
    assert blob[:4] == bytes((SIZE - 1, 0, SIZE - 1, 0))
    # The bytes the program does not load must be zero, so that the carried-over
    # bytes of the previous picture equal the picture's own.
    assert blob[LOADED_BYTES:] == bytes(FILE_BYTES - LOADED_BYTES), blob[LOADED_BYTES:]
    for y in range(SIZE):
        for x in range(SIZE):
            if x < FRAME or y < FRAME or x >= SIZE - FRAME or y >= SIZE - FRAME:
                assert pix[y][x] == FRAME_COLOUR


def font_package_version():
    try:
        out = subprocess.run(
            ["dpkg-query", "-W", "-f", "${Version}", "fonts-noto-color-emoji"],
            capture_output=True, text=True, check=True)
        return out.stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def write_record(path):
    """assets/PICTURES.md: where every picture comes from and under what licence."""
    with open(FONT_PATH, "rb") as f:
        font_sha = hashlib.sha256(f.read()).hexdigest()
    lines = [
        "# Title-wall pictures",
        "",
        "`pc1.dat` ... `pc%d.dat` are made by `tools/make_pictures.py`; do not edit them" % len(SUBJECTS),
        "by hand, change the generator and run it again "
        "(`/usr/bin/python3 tools/make_pictures.py`).",
        "`tools/show_pictures.py` draws them all into one PNG for checking;",
        "`picture_wall` (built from `tools/picture_wall.cpp`) draws them through the",
        "program's own loading and `PUTIMAGE` and checks every frame, bottom row included",
        "(`build/tools/picture_wall --headless --data assets --screenshot wall.png`).",
        "",
        "## Source and licence",
        "",
        "Every picture is a glyph of **Noto Color Emoji**, taken from Debian's",
        "`fonts-noto-color-emoji` package (version %s," % font_package_version(),
        "`%s`, SHA-256 `%s`)," % (FONT_PATH, font_sha),
        "rendered at its %d px bitmap size, scaled down to fit a %dx%d tile," % (FONT_SIZE, SIZE, SIZE),
        "reduced to the 16 display colours, cleaned up, outlined in black and put",
        "on a plain background inside a %d-pixel %s frame." % (FRAME, COLOUR_NAMES[FRAME_COLOUR]),
        "",
        "- Copyright 2013-2017 Google Inc. (Noto Emoji project,",
        "  https://github.com/googlefonts/noto-emoji).",
        "- The font is licensed under the **SIL Open Font License, Version 1.1**",
        "  (https://openfontlicense.org; full text in",
        "  `/usr/share/doc/fonts-noto-color-emoji/copyright`). The OFL allows",
        "  images made with the font to be shipped with any software; its",
        "  conditions on the font itself do not extend to such documents.",
        "  The same artwork is also published upstream under the Apache License 2.0.",
        "- No other artwork is used.",
        "",
        "## Pictures",
        "",
        "| File | Subject | Code point | Unicode name | Background |",
        "|------|---------|------------|--------------|------------|",
    ]
    for i, (cps, name, background) in enumerate(SUBJECTS, 1):
        points = " ".join("U+%s" % cp for cp in cps.split())
        uname = " ".join(unicodedata.name(chr(int(cp, 16))) for cp in cps.split())
        lines.append("| pc%d.dat | %s | %s | %s | %s |"
                     % (i, name, points, uname, COLOUR_NAMES[background]))
    lines.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    assets = os.path.join(root, "assets")
    font = ImageFont.truetype(FONT_PATH, FONT_SIZE)
    codes = [s[0] for s in SUBJECTS]
    assert len(set(codes)) == len(codes), "subjects repeat"
    assert FRAME >= 2 and FRAME_COLOUR < 8, "frame must have its intensity bit clear"
    os.makedirs(assets, exist_ok=True)
    for i, (cps, name, background) in enumerate(SUBJECTS, 1):
        assert background != FRAME_COLOUR, name
        text = "".join(chr(int(cp, 16)) for cp in cps.split())
        pix = make_tile(text, background, font)
        blob = encode(pix)
        check_tile(pix, blob)
        with open(os.path.join(assets, "pc%d.dat" % i), "wb") as f:
            f.write(blob)
    write_record(os.path.join(assets, "PICTURES.md"))
    print("wrote %d pictures and PICTURES.md to %s" % (len(SUBJECTS), assets))


if __name__ == "__main__":
    sys.exit(main())
