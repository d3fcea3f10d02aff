#!/usr/bin/env python3
"""Writes the crop canvas's corner and move cursors (black arrows with a white
rim) and the orientation buttons' six-state strips beside this script. The
installed user-interface folder may hold nicer strips of the same names."""
import os
import sys
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402
SIZE = 32
C = 15  # the hot spot, the middle of the cursor


def write_cursor(name, inside):
    """inside(x, y) answers 2 for black, 1 for the white rim, 0 for clear."""
    xor = bytearray()
    mask = bytearray()
    for y in range(SIZE - 1, -1, -1):
        bits = 0
        for x in range(SIZE):
            kind = inside(x, y)
            if kind == 0:
                xor += b"\0\0\0\0"
                bits |= 1 << (31 - x)
            else:
                v = 0 if kind == 2 else 255
                xor += bytes((v, v, v, 255))
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, C, C, len(image), 6 + 16)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(directory + entry + image)


def with_rim(core):
    def shape(x, y):
        if core(x, y):
            return 2
        if any(core(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
            return 1
        return 0
    return shape


def diagonal(flip):
    def core(x, y):
        u = x - C
        v = (y - C) if not flip else (C - y)
        if abs(u - v) <= 1 and abs(u) <= 9:
            return True
        # arrow heads at both ends
        for s in (1, -1):
            a, b = s * u, s * v
            if 5 <= a <= 10 and 5 <= b <= 10 and (a == 10 or b == 10):
                return True
        return False
    return with_rim(core)


def move(x, y):
    u, v = x - C, y - C
    if (abs(u) <= 0 and abs(v) <= 10) or (abs(v) <= 0 and abs(u) <= 10):
        return True
    for a, b in ((u, v), (v, u)):
        if abs(a) >= 7 and abs(a) <= 10 and abs(b) <= 10 - abs(a):
            return True
    return False


write_cursor("size_nwse.cur", diagonal(False))
write_cursor("size_nesw.cur", diagonal(True))
write_cursor("move.cur", with_rim(move))


def write_bmp(name, width, height, pixel):
    picture_files.write_bmp(HERE, name, width, height, pixel)


# From the top: normal, hot, pressed, on, on-pressed, disabled; 36 x 24 each.
BW, BH = 36, 24
FACES = [(236, 236, 240), (214, 226, 248), (176, 192, 226), (196, 210, 240), (160, 178, 220), (236, 236, 240)]
RIM = (120, 124, 140)
GLYPHS = [(40, 40, 60)] * 5 + [(170, 170, 176)]


def strip(box_w, box_h):
    def pixel(x, y):
        state, yy = divmod(y, BH)
        if x in (0, BW - 1) or yy in (0, BH - 1):
            return RIM
        left, top = (BW - box_w) // 2, (BH - box_h) // 2
        inside_x = left <= x < left + box_w
        inside_y = top <= yy < top + box_h
        edge = x in (left, left + box_w - 1) or yy in (top, top + box_h - 1)
        if inside_x and inside_y and edge:
            return GLYPHS[state]
        return FACES[state]
    return pixel


write_bmp("TrimHorz.bmp", BW, BH * 6, strip(20, 14))
write_bmp("TrimVert.bmp", BW, BH * 6, strip(12, 18))
