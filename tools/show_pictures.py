#!/usr/bin/python3
"""Draw assets/pc1.dat ... pc36.dat in a 9 x 4 grid, as the title wall loads them.

Like the program, this reads only the first 2048 bytes of each file; the last
six bytes of the image (the intensity plane of pixels 32-63 of the bottom row,
and the trailer) are those of the previous file (zeros before the first).
Stray pixels in a bottom row show up here the way they would on screen, and
any picture whose carried bytes differ from its own is reported (exit status 1).

usage: /usr/bin/python3 tools/show_pictures.py [OUT.png] [--scale N] [--count N]
"""

import argparse
import os
import sys

from PIL import Image

PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]
LOADED_BYTES = 2048
BUFFER_BYTES = 2054


def decode(buf):
    """Rows of colour indices from a stored image."""
    w = int.from_bytes(buf[0:2], "little") + 1
    h = int.from_bytes(buf[2:4], "little") + 1
    stride = (w + 7) // 8
    need = 4 + h * 4 * stride
    if len(buf) < need:
        raise ValueError("image %dx%d needs %d bytes, have %d" % (w, h, need, len(buf)))
    rows = []
    pos = 4
    for _ in range(h):
        row = [0] * w
        for plane in range(4):
            for x in range(w):
                if buf[pos + x // 8] & (0x80 >> (x % 8)):
                    row[x] |= 1 << plane
            pos += stride
        rows.append(row)
    return rows


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("out", nargs="?", default="/tmp/pictures_grid.png")
    ap.add_argument("--scale", type=int, default=3)
    ap.add_argument("--count", type=int, default=36)
    ap.add_argument("--dir", default=os.path.join(root, "assets"))
    args = ap.parse_args()

    cols, gap, s = 9, 8, args.scale
    rows_n = (args.count + cols - 1) // cols
    tile = 64 * s
    grid = Image.new("RGB", (cols * (tile + gap) + gap, rows_n * (tile + gap) + gap), (0, 0, 0))
    buf = bytearray(BUFFER_BYTES)
    carried = bytes(BUFFER_BYTES - LOADED_BYTES)  # nothing loaded before the first
    bad = 0
    for i in range(args.count):
        name = "pc%d.dat" % (i + 1)
        with open(os.path.join(args.dir, name), "rb") as f:
            whole = f.read()
        head = whole[:LOADED_BYTES]
        buf[:len(head)] = head
        buf[LOADED_BYTES:] = carried
        pix = decode(buf)
        own = whole[LOADED_BYTES:BUFFER_BYTES]
        if carried != own:
            bad += 1
            print("%s: bytes %d-%d shown as %s, the file has %s"
                  % (name, LOADED_BYTES, BUFFER_BYTES - 1, carried.hex(), own.hex()))
        carried = own.ljust(BUFFER_BYTES - LOADED_BYTES, b"\0")
        im = Image.new("RGB", (len(pix[0]), len(pix)))
        im.putdata([PALETTE[c] for row in pix for c in row])
        im = im.resize((im.width * s, im.height * s), Image.NEAREST)
        grid.paste(im, (gap + (i % cols) * (tile + gap), gap + (i // cols) * (tile + gap)))
    grid.save(args.out)
    print("wrote", args.out)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
