#!/usr/bin/env python3
"""Writes the plain pictures of the decoration scene's tool buttons beside this
script: redo, zoom in, zoom out and the order menu (the save and undo buttons
share the review's pictures). Six frames top to bottom (normal, hot, pressed,
on, on-pressed, disabled). The installed user-interface folders may hold nicer
ones of the same names."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402

FACE = [(236, 238, 230), (214, 226, 246), (176, 192, 228), (204, 214, 236), (176, 192, 228), (240, 240, 238)]
RIM = [(150, 154, 142), (96, 116, 180), (72, 88, 150), (96, 116, 180), (72, 88, 150), (200, 200, 196)]
INK = [(70, 76, 110), (40, 56, 130), (30, 40, 100), (40, 56, 130), (30, 40, 100), (180, 180, 176)]


def tool(width, height, shape, left):
    def pixel(x, y):
        f = min(y // height, 5)
        yy = y % height
        if x == 0 or x == width - 1 or yy == 0 or yy == height - 1:
            return RIM[f]
        return INK[f] if shape(x - left, yy - 4) else FACE[f]
    return pixel


def redo(u, v):
    d2 = (u - 11) ** 2 + (v - 13) ** 2
    ring = 49 <= d2 <= 81 and not (u > 11 and v > 13)
    head = 15 <= u <= 22 and abs(v - 13) <= u - 15 and v >= 13
    return ring or head


def lens(u, v, plus):
    d2 = (u - 10) ** 2 + (v - 10) ** 2
    ring = 49 <= d2 <= 81
    handle = 16 <= u <= 22 and abs((u - 16) - (v - 16)) <= 1 and v >= 16
    bar = abs(v - 10) <= 1 and 6 <= u <= 14
    stem = plus and abs(u - 10) <= 1 and 6 <= v <= 14
    return ring or handle or bar or stem


def zorder(u, v):
    back = (u in (0, 13) and 0 <= v <= 13) or (v in (0, 13) and 0 <= u <= 13)
    front = 8 <= u <= 22 and 8 <= v <= 22
    return (back and not (8 <= u <= 22 and 8 <= v <= 22)) or front


def write_bmp(name, width, height, pixel):
    picture_files.write_bmp(HERE, name, width, height, pixel)


write_bmp("Tool_Redo.bmp", 44, 48 * 6, tool(44, 48, redo, 10))
write_bmp("Tool_Zoom.bmp", 52, 48 * 6, tool(52, 48, lambda u, v: lens(u, v, True), 14))
write_bmp("Tool_ZoomOut.bmp", 52, 48 * 6, tool(52, 48, lambda u, v: lens(u, v, False), 14))
write_bmp("Tool_Zorder.bmp", 44, 48 * 6, tool(44, 48, zorder, 10))
