#!/usr/bin/env python3
"""Writes the small skin pictures and cursors of the toolkit's controls (the
step bar's pieces and arrow, the slider thumb, the button and dropper cursors).
Run it from anywhere; the files land beside it. They are plain flat pictures:
the installed skin folder may hold nicer ones of the same names."""
import os
import sys
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402


def write_bmp(name, width, height, pixel):
    picture_files.write_bmp(HERE, name, width, height, pixel)


def write_cursor(name, hotspot, shape):
    """A 32 x 32 32-bit cursor; shape(x, y) answers (r, g, b, a) or None."""
    size = 32
    xor = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        bits = 0
        for x in range(size):
            p = shape(x, y)
            if p is None:
                xor += b"\0\0\0\0"
                bits |= 1 << (31 - x)
            else:
                r, g, b, a = p
                xor += bytes((b, g, r, a))
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(directory + entry + image)


# Step bar pieces: four states stacked (normal, hot, pressed or on, disabled),
# each 48 pixels high. Button form grey-green, tab form light with a blue rim.
QUARTER = 48
BUTTON = [(214, 218, 206), (190, 205, 232), (120, 136, 190), (232, 234, 229)]
TAB = [(248, 249, 246), (236, 242, 252), (214, 224, 246), (240, 241, 238)]
RIM_BUTTON = (160, 164, 152)
RIM_TAB = (84, 96, 168)


def piece(colours, rim, part):
    def pixel(x, y):
        q = y // QUARTER
        yy = y % QUARTER
        fill = colours[q]
        if yy == 0 or yy == QUARTER - 1:
            return rim
        if part == "left" and x == 0:
            return rim
        if part == "right" and x == 5:
            return rim
        return fill
    return pixel


for form, colours, rim in (("Btn", BUTTON, RIM_BUTTON), ("Tab", TAB, RIM_TAB)):
    write_bmp("Wiz%sLeft.bmp" % form, 6, 4 * QUARTER, piece(colours, rim, "left"))
    write_bmp("Wiz%sCenter.bmp" % form, 8, 4 * QUARTER, piece(colours, rim, "centre"))
    write_bmp("Wiz%sRight.bmp" % form, 6, 4 * QUARTER, piece(colours, rim, "right"))


def arrow(x, y):
    # A chevron pointing right on the bar's background.
    mid = QUARTER // 2
    d = abs(y - mid)
    if 4 <= x <= 15 and abs((x - 4) - (12 - d)) <= 2 and d <= 12:
        return (83, 83, 102)
    return (239, 242, 233)


write_bmp("WizArrow.bmp", 20, QUARTER, arrow)


def thumb(x, y):
    # Two frames of 11 x 9: a small upward-pointing tab; the lower frame
    # (while dragging) darker.
    frame = y // 9
    yy = y % 9
    half = 5
    if yy < half and abs(x - half) > yy:
        return (239, 242, 233)
    face = (120, 136, 190) if frame == 0 else (60, 72, 140)
    if yy == 8 or x == 0 or x == 10:
        return (39, 43, 64)
    return face


write_bmp("transsldr.bmp", 11, 18, thumb)


def information(x, y):
    """A blue disc holding a white "i", on the dialogs' face."""
    u, v = x + 0.5 - 16, y + 0.5 - 16
    if u * u + v * v > 14.5 ** 2:
        return (240, 240, 240)
    if (u * u + (v + 7) ** 2 <= 2.6 ** 2) or (abs(u) <= 2 and -2 <= v <= 9) or (abs(u) <= 4.5 and 8 <= v <= 10):
        return (255, 255, 255)
    return (40, 100, 200)


write_bmp("IconInformation.bmp", 32, 32, information)


def hand(pressed):
    def shape(x, y):
        if not (8 <= x <= 20 and 2 <= y <= 26):
            return None
        edge = x in (8, 20) or y in (2, 26)
        if edge:
            return (0, 0, 0, 255)
        return (96, 96, 160, 255) if pressed else (255, 255, 255, 255)
    return shape


def dropper(x, y):
    # A diagonal stick with its tip at the lower left.
    if abs((31 - x) - y) <= 1 and x <= 26:
        return (0, 0, 0, 255)
    if abs((31 - x) - y) <= 3 and 20 <= x <= 30:
        return (0, 0, 0, 255)
    return None


write_cursor("hover.cur", (14, 2), hand(False))
write_cursor("pressed.cur", (14, 2), hand(True))
write_cursor("dropper.cur", (0, 31), dropper)
