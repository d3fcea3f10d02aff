#!/usr/bin/env python3
"""Writes the plain pictures of the browser's category tabs beside this
script: keywords, calendar, folders and devices, 20 x 17 each, two frames top
to bottom (on the tab's face, then on the selected tab's face). The installed
user-interface folders may hold nicer ones of the same names."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402

WIDTH, HEIGHT = 20, 17
FACES = [(212, 215, 208), (255, 255, 255)]


def tag(x, y):
    """A luggage tag with its hole: the keywords."""
    body = 5 <= x <= 17 and 4 <= y <= 12 and not (x < 8 and abs(y - 8) > x - 4)
    hole = (x - 8) ** 2 + (y - 8) ** 2 <= 1
    if hole:
        return None
    if body:
        edge = x in (5, 17) or y in (4, 12) or (x < 8 and abs(y - 8) == x - 4)
        return (150, 90, 20) if edge else (245, 190, 80)
    return None


def calendar(x, y):
    """A calendar leaf with its red top band and a grid of days."""
    if not (3 <= x <= 16 and 2 <= y <= 15):
        return None
    if x in (3, 16) or y in (2, 15):
        return (90, 90, 110)
    if y <= 5:
        return (200, 40, 40)
    if (x - 4) % 3 == 2 or (y - 6) % 3 == 2:
        return (170, 170, 190)
    return (250, 250, 250)


def folder(x, y):
    """A folder with its tab."""
    tab = 2 <= x <= 8 and 3 <= y <= 4
    body = 2 <= x <= 17 and 5 <= y <= 14
    if not (tab or body):
        return None
    if (body and (x in (2, 17) or y in (5, 14))) or (tab and (y == 3 or x in (2, 8))):
        return (160, 120, 20)
    return (250, 210, 90)


def camera(x, y):
    """A camera with its lens: the devices."""
    viewfinder = 6 <= x <= 10 and 3 <= y <= 4
    body = 2 <= x <= 17 and 5 <= y <= 14
    lens = (x - 10) ** 2 + (y - 10) ** 2
    if not (viewfinder or body):
        return None
    if lens <= 4:
        return (40, 70, 140) if lens <= 1 else (90, 130, 200)
    if lens <= 9:
        return (30, 30, 40)
    if x in (2, 17) or y in (5, 14) or viewfinder:
        return (40, 40, 50)
    return (110, 110, 120)


def write(name, mark):
    def pixel(x, y):
        face = FACES[y // HEIGHT]
        ink = mark(x, y % HEIGHT)
        return ink if ink else face
    picture_files.write_bmp(HERE, name, WIDTH, HEIGHT * 2, pixel)


write("Shell_Category_Category_20x17.bmp", tag)
write("Shell_Category_Calender_20x17.bmp", calendar)
write("Shell_Category_Explorer_20x17.bmp", folder)
write("Shell_Category_Peripheral_20x17.bmp", camera)
