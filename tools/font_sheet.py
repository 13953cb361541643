#!/usr/bin/env python3
"""Preview sheet for src/platform/graphics/font8x8.cpp.

Parses the glyph rows straight out of the C++ source and writes a PNG with
every glyph of both tables and some sample texts at scales 1, 2 and 4.
Needs only the Python standard library.

    python3 tools/font_sheet.py [font8x8.cpp] [out.png]
"""
import re
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SRC = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "src/platform/graphics/font8x8.cpp"
OUT = Path(sys.argv[2]) if len(sys.argv) > 2 else Path("/tmp/font_preview.png")

ENTRY = re.compile(
    r"\{\s*('(?:\\.|[^'\\])'|0x[0-9A-Fa-f]+)\s*,\s*(?:/\*.*?\*/\s*)?G\(((?:\s*\"[#.]{8}\"\s*,?){8})\)\s*\}",
    re.S)


def parse_code(tok):
    if tok.startswith("0x"):
        return int(tok, 16)
    body = tok[1:-1]
    return ord(body[1]) if body.startswith("\\") else ord(body)


def parse_block(text, name):
    start = text.index("constexpr Entry %s[] = {" % name)
    end = text.index("\n};", start)
    out = {}
    for m in ENTRY.finditer(text[start:end]):
        rows = re.findall(r'"([#.]{8})"', m.group(2))
        out[parse_code(m.group(1))] = rows
    return out


text = SRC.read_text(encoding="utf-8")
common = parse_block(text, "kCommon")
tables = {
    "heb": {**common, **parse_block(text, "kHebrewOnly")},
    "lat": {**common, **parse_block(text, "kLatinOnly")},
}
BLANK = ["." * 8] * 8

W, H = 1100, 1800
BG, INK, GRID1, GRID2, LABEL = (255, 255, 255), (0, 0, 96), (236, 240, 255), (255, 246, 220), (140, 0, 0)
px = [[BG] * W for _ in range(H)]


def rect(x, y, w, h, col):
    for yy in range(max(0, y), min(H, y + h)):
        row = px[yy]
        for xx in range(max(0, x), min(W, x + w)):
            row[xx] = col


def draw(code, x, y, s, table="lat", col=INK):
    rows = tables[table].get(code, BLANK)
    for r, line in enumerate(rows):
        for c, ch in enumerate(line):
            if ch == "#":
                rect(x + c * s, y + r * s, s, s, col)


def cp(s):
    """Text -> font codes. Hebrew letters map to CP862, accents to CP437."""
    lat = {"Ç": 0x80, "ü": 0x81, "é": 0x82, "â": 0x83, "à": 0x85, "ç": 0x87, "ê": 0x88,
           "É": 0x90, "ô": 0x93, "á": 0xA0, "í": 0xA1, "ó": 0xA2, "ú": 0xA3, "º": 0xA7,
           "ã": 0xB0, "õ": 0xB1, "÷": 0xF6}
    out = []
    for ch in s:
        if "\u05d0" <= ch <= "\u05ea":
            out.append(ord(ch) - 0x5D0 + 0x80)
        elif ch in lat:
            out.append(lat[ch])
        else:
            out.append(ord(ch))
    return out


def text_line(s, x, y, sc, table="lat", compose=True, lift=3, col=INK, cells=False):
    """Draws s; with compose, ã/õ are drawn as a/o plus '~' lifted by `lift` font pixels."""
    for i, code in enumerate(cp(s)):
        cx = x + i * 8 * sc
        if cells:
            rect(cx, y, 8 * sc, 8 * sc, GRID1 if i % 2 == 0 else GRID2)
        if compose and code in (0xB0, 0xB1):
            draw(ord("a") if code == 0xB0 else ord("o"), cx, y, sc, table, col)
            draw(ord("~"), cx, y - int(lift * sc), sc, table, col)
        else:
            draw(code, cx, y, sc, table, col)
    return y + 8 * sc


def hebrew_visual(s):
    """Logical Hebrew -> left-to-right visual order (good enough for pure Hebrew)."""
    return s[::-1]


y = 8
# Glyph sheet at scale 4: rows of 16 codes, each cell tinted so the spacing shows.
sheet = [("lat", 0x20), ("lat", 0x30), ("lat", 0x40), ("lat", 0x50), ("lat", 0x60), ("lat", 0x70),
         ("heb", 0x80), ("heb", 0x90), ("lat", 0x80), ("lat", 0x90), ("lat", 0xA0), ("lat", 0xB0),
         ("lat", 0xF0)]
S = 4
for table, base in sheet:
    text_line("%s %02X" % ("H" if table == "heb" else "L", base), 4, y + 8, 1, col=LABEL)
    for i in range(16):
        x = 60 + i * (8 * S + 2)
        rect(x, y, 8 * S, 8 * S, GRID1 if (i + base // 16) % 2 == 0 else GRID2)
        draw(base + i, x, y, S, table)
    y += 8 * S + 4
y += 8

samples_lat = ["ABC abc 0123456789",
               "(continuação) Você é ótimo! divisão ç",
               "Parabéns! Está correto. Não, tente outra vez.",
               "É Ç ü à â ô á í ó ú ã õ 1º  12 ÷ 3 = 4",
               "The quick brown fox jumps over the lazy dog.",
               "3 + 4 = 7   9 - 2 < 8   6 * 2 > 10   [x] {y} _a_ @#$%&'\"`^|\\/;:",
               ]
samples_heb = ["ממוצע", "ציר המספרים", "שלום! כל הכבוד", "דג סקרן שט בים מאוכזב ולפתע מצא חברה",
               "אף דרך זמן קפץ ארץ", "בכ דר החת וזן סם"]

def wrap(s, sc):
    """Splits s at spaces into pieces that fit the sheet width at scale sc."""
    limit = (W - 8) // (8 * sc)
    out, cur = [], ""
    for word in s.split(" "):
        cand = word if not cur else cur + " " + word
        if len(cand) > limit and cur:
            out.append(cur)
            cur = word
        else:
            cur = cand
    return out + [cur]


for sc in (2, 4):
    for s in samples_lat if sc == 2 else samples_lat[:4]:
        for piece in wrap(s, sc):
            y = text_line(piece, 4, y + 3 * sc, sc) + 2 * sc
    for s in samples_heb:
        for piece in wrap(s, sc):  # wrap in reading order, then show each line visually
            y = text_line(hebrew_visual(piece), 4, y + 3 * sc, sc, table="heb") + 2 * sc
    y += 6

# ã/õ composition checks at scale 1 and 2 (lift 3 font pixels; and 3 screen px at scale 2),
# next to the precomposed glyphs; tinted cells show the character boxes.
for sc, lift in ((1, 3), (2, 3), (2, 1.5), (4, 3)):
    y += 4 * sc
    x = 4
    text_line("ãõ divisão", x, y, sc, compose=True, lift=lift, cells=True)
    text_line("ãõ divisão", x + 12 * 8 * sc, y, sc, compose=False, cells=True)
    y += 10 * sc
# scale 1 running text
for s in samples_lat[:3]:
    y = text_line(s, 4, y + 4, 1) + 2
for s in samples_heb[:4]:
    y = text_line(hebrew_visual(s), 4, y + 4, 1, table="heb") + 2

H2 = min(H, y + 10)


def png(path, pixels, w, h):
    raw = b"".join(b"\x00" + bytes(c for p in pixels[r][:w] for c in p) for r in range(h))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


png(OUT, px, W, H2)
print("wrote", OUT, "glyphs: common %d, hebrew %d, latin %d" % (
    len(common), len(tables["heb"]) - len(common), len(tables["lat"]) - len(common)))
