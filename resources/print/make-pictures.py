#!/usr/bin/env python3
"""Writes the plain pictures of the print wizard beside this script: the step
icons, the page bar's four buttons, the two position-adjustment pictures and
the captioned button faces (the check box is the palettes'). The installed
user-interface folders may hold nicer ones of the same names."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402


def write_bmp(name, width, height, pixel):
    picture_files.write_bmp(HERE, name, width, height, pixel)


# Step icons: four quarters (normal, hot, current, disabled) of 24 x 24.
STEP_BG = [(214, 218, 206), (190, 205, 232), (214, 224, 246), (232, 234, 229)]
STEP_INK = [(60, 70, 110), (40, 56, 130), (40, 56, 130), (170, 170, 166)]


def step_icon(shape):
    def pixel(x, y):
        q = min(y // 24, 3)
        return STEP_INK[q] if shape(x, y % 24) else STEP_BG[q]
    return pixel


def photos(x, y):
    back = 3 <= x <= 15 and 3 <= y <= 13 and (x in (3, 15) or y in (3, 13))
    front = 8 <= x <= 20 and 9 <= y <= 20
    hollow = 10 <= x <= 18 and 11 <= y <= 18
    return back or (front and not hollow)


def paper(x, y):
    sheet = 6 <= x <= 18 and 3 <= y <= 20
    hollow = 8 <= x <= 16 and 5 <= y <= 18
    lines = 9 <= x <= 15 and y in (8, 11, 14)
    return (sheet and not hollow) or lines


def printer(x, y):
    body = 3 <= x <= 20 and 9 <= y <= 16
    hollow = 5 <= x <= 18 and 11 <= y <= 14
    sheet_in = 7 <= x <= 16 and 3 <= y <= 8 and (x in (7, 16) or y == 3)
    sheet_out = 7 <= x <= 16 and 17 <= y <= 20 and (x in (7, 16) or y == 20)
    return (body and not hollow) or sheet_in or sheet_out


write_bmp("Step_SelectPhoto.bmp", 24, 96, step_icon(photos))
write_bmp("Step_SelectPaper.bmp", 24, 96, step_icon(paper))
write_bmp("Step_Print.bmp", 24, 96, step_icon(printer))

# Button strips: six frames top to bottom (normal, hot, pressed, on,
# on-pressed, disabled).
FACE = [(224, 234, 210), (214, 226, 246), (176, 192, 228), (204, 214, 236), (176, 192, 228), (232, 236, 226)]
RIM = [(83, 83, 102), (96, 116, 180), (72, 88, 150), (96, 116, 180), (72, 88, 150), (180, 184, 176)]
INK = [(60, 108, 75), (40, 56, 130), (30, 40, 100), (40, 56, 130), (30, 40, 100), (190, 194, 186)]


def strip(width, height, mark):
    def pixel(x, y):
        f = min(y // height, 5)
        yy = y % height
        if x == 0 or x == width - 1 or yy == 0 or yy == height - 1:
            return RIM[f]
        return INK[f] if mark(x, yy) else FACE[f]
    return pixel


def arrow(points_left, tips):
    """One or two solid triangles pointing left or right, centred at y 12."""
    def mark(x, y):
        for tip in tips:
            u = x - tip if points_left else tip - x
            if 0 <= u <= 5 and abs(y - 12) <= u:
                return True
        return False
    return mark


write_bmp("PageBackwardS.bmp", 22, 144, strip(22, 24, arrow(True, [8])))
write_bmp("PageForwardS.bmp", 22, 144, strip(22, 24, arrow(False, [13])))
write_bmp("PageScrollBackwardS.bmp", 22, 144, strip(22, 24, arrow(True, [5, 11])))
write_bmp("PageScrollForwardS.bmp", 22, 144, strip(22, 24, arrow(False, [10, 16])))

# The check box is the palettes' "CheckBox17.bmp".


# The position adjustment: a sheet with a photo shifted towards its corner
# and two arrows, in colour while on and in grey while off.
def adjust(on):
    ink = (60, 108, 75) if on else (200, 200, 198)
    photo = (124, 99, 248) if on else (222, 222, 220)

    def pixel(x, y):
        if 4 <= x <= 50 and 2 <= y <= 66:
            if x in (4, 50) or y in (2, 66):
                return ink
            if 14 <= x <= 40 and 14 <= y <= 50:
                return photo
            return (255, 255, 255)
        if y == 72 and 8 <= x <= 46 or x == 56 and 6 <= y <= 62:
            return ink
        return (237, 235, 225)
    return pixel


write_bmp("AdjustPosition.bmp", 60, 76, adjust(True))
write_bmp("AdjustPositionOff.bmp", 60, 76, adjust(False))


# Plain captioned buttons of the scenes and the settings panel: a rounded
# face per frame; the caption is drawn over it.
def text_button(width, height):
    def pixel(x, y):
        f = min(y // height, 5)
        yy = y % height
        edge_x = min(x, width - 1 - x)
        edge_y = min(yy, height - 1 - yy)
        if edge_x + edge_y < 2:
            return (237, 235, 225)
        if edge_x == 0 or edge_y == 0:
            return RIM[f]
        if edge_y < height // 2 and f in (0, 5):
            return tuple(min(255, c + 12) for c in FACE[f])
        return FACE[f]
    return pixel


for name, w, h in [("SelectButton.bmp", 132, 22), ("PrintAllButton.bmp", 195, 42), ("PrintPageButton.bmp", 195, 32),
                   ("CategoryButton.bmp", 185, 32), ("PropertiesButton.bmp", 105, 28), ("NextStepButton.bmp", 170, 24)]:
    write_bmp(name, w, h * 6, text_button(w, h))
