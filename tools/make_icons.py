#!/usr/bin/python3
"""Makes the application icons from one of the title-wall pictures: the hicolor sizes, the
web app's 192 and 512, and the web app's maskable icons (for launchers that cut their own
shape out of an icon: the whole square the picture's background, the apple within the
circle every such shape keeps, the middle 80 %).

usage: /usr/bin/python3 tools/make_icons.py   (python3-pil; writes assets/icons/NxN.png and
       assets/icons/maskable-NxN.png)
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
SIZES = [16, 24, 32, 48, 64, 128, 192, 256, 512]
MASKABLE_SIZES = [192, 512]
SAFE_ZONE = 0.8  # of the icon's side: the circle a launcher's shape never cuts into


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


def maskable(apple, size):
    """The picture's background over the whole square, the apple (the picture without its
    frame) at the largest whole scale whose every pixel lies inside the safe circle."""
    frame, background = apple.getpixel((0, 0)), apple.getpixel((32, 2))
    inner = [(x, y) for y in range(64) for x in range(64)
             if apple.getpixel((x, y)) not in (frame, background)]
    x0 = min(x for x, _ in inner)
    y0 = min(y for _, y in inner)
    x1 = max(x for x, _ in inner) + 1
    y1 = max(y for _, y in inner) + 1
    radius = SAFE_ZONE * size / 2
    scale = 1
    while True:
        n = scale + 1
        left = (size - (x1 - x0) * n) // 2
        top = (size - (y1 - y0) * n) // 2
        # The pixel's corner furthest from the centre decides.
        far = max(max(abs(left + (x - x0 + dx) * n - size / 2) for dx in (0, 1)) ** 2 +
                  max(abs(top + (y - y0 + dy) * n - size / 2) for dy in (0, 1)) ** 2
                  for x, y in inner)
        if far > radius ** 2:
            break
        scale = n
    img = Image.new("RGB", (size, size), background)
    body = apple.crop((x0, y0, x1, y1))
    body = body.resize(((x1 - x0) * scale, (y1 - y0) * scale), Image.NEAREST)
    img.paste(body, ((size - body.width) // 2, (size - body.height) // 2))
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
    for size in MASKABLE_SIZES:
        maskable(apple, size).save(os.path.join(out, "maskable-%dx%d.png" % (size, size)),
                                   optimize=True)


if __name__ == "__main__":
    main()
