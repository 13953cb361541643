#!/usr/bin/python3
"""Makes the application icons in the hicolor sizes from one of the title-wall pictures.

usage: /usr/bin/python3 tools/make_icons.py   (writes assets/icons/NxN.png)
"""

import os

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")
PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]
SIZES = [16, 24, 32, 48, 64, 128, 256]


def picture(number):
    """A 64 x 64 picture from its stored image (four bit planes a row)."""
    with open(os.path.join(ASSETS, "pc%d.dat" % number), "rb") as f:
        data = f.read()
    img = Image.new("RGB", (64, 64))
    for y in range(64):
        row = data[4 + y * 32: 4 + (y + 1) * 32]
        for x in range(64):
            c = 0
            for plane in range(4):
                if row[plane * 8 + x // 8] & (0x80 >> (x % 8)):
                    c |= 1 << plane
            img.putpixel((x, y), PALETTE[c])
    return img


def main():
    apple = picture(1)
    out = os.path.join(ASSETS, "icons")
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        # Whole multiples keep the pixels crisp; the small sizes are filtered down.
        if size >= 64:
            img = apple.resize((size, size), Image.NEAREST)
        else:
            img = apple.resize((size, size), Image.LANCZOS)
        img.save(os.path.join(out, "%dx%d.png" % (size, size)), optimize=True)


if __name__ == "__main__":
    main()
