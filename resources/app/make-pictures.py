#!/usr/bin/env python3
"""Makes the program's icon: "lumarchive.ico" (16, 32 and 48 pixels, 32-bit
with alpha) for the resource library and "lumarchive-48.png" and
"lumarchive-256.png" for the desktop entry. A rounded card in the theme's
greens holding a small landscape photo. Run it again after changing the
drawing; the results are kept in the repository."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402

BORDER = (76, 120, 0)
LIGHT = (208, 242, 121)
DARK = (124, 196, 28)
WHITE = (255, 255, 255)
SKY_TOP = (120, 178, 235)
SKY_BOTTOM = (200, 228, 250)
SUN = (255, 196, 48)
FAR_HILL = (96, 150, 60)
NEAR_HILL = (52, 100, 30)


def sample(x, y):
    """Colour and coverage (0 or 1) of the point (x, y) in [0, 1]^2."""
    if not picture_files.inside_rounded(x, y, 0.04, 0.04, 0.96, 0.96, 0.18):
        return (0, 0, 0), 0.0
    if not picture_files.inside_rounded(x, y, 0.08, 0.08, 0.92, 0.92, 0.14):
        return BORDER, 1.0
    card = picture_files.mix(LIGHT, DARK, (y - 0.08) / 0.84)
    if not picture_files.inside_rounded(x, y, 0.2, 0.22, 0.8, 0.78, 0.03):
        return card, 1.0
    if not (0.25 <= x <= 0.75 and 0.27 <= y <= 0.73):
        return WHITE, 1.0
    color = picture_files.mix(SKY_TOP, SKY_BOTTOM, (y - 0.27) / 0.46)
    if (x - 0.62) ** 2 + (y - 0.39) ** 2 <= 0.065 ** 2:
        color = SUN
    if y >= 0.73 - 0.24 * max(0.0, 1 - abs(x - 0.58) / 0.26):
        color = FAR_HILL
    if y >= 0.73 - 0.3 * max(0.0, 1 - abs(x - 0.36) / 0.2):
        color = NEAR_HILL
    return color, 1.0


def render(size, samples=4):
    return picture_files.supersample(size, size, lambda x, y: sample(x / size, y / size), samples)


def ico_entry(pixels):
    """A 32-bit BMP icon image: header, bottom-up BGRA rows, then the AND mask."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes(v for p in row for v in (p[2], p[1], p[0], p[3])) for row in reversed(pixels))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + rows + bytes(mask)


def ico(images):
    entries = [ico_entry(p) for p in images]
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    directory = b""
    for pixels, data in zip(images, entries):
        size = len(pixels)
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return head + directory + b"".join(entries)


def main():
    images = [render(size) for size in (16, 32, 48)]
    with open(os.path.join(HERE, "lumarchive.ico"), "wb") as f:
        f.write(ico(images))
    with open(os.path.join(HERE, "lumarchive-48.png"), "wb") as f:
        f.write(picture_files.png_bytes(images[2]))
    with open(os.path.join(HERE, "lumarchive-256.png"), "wb") as f:
        f.write(picture_files.png_bytes(render(256, 2)))


if __name__ == "__main__":
    main()
