#!/usr/bin/env python3
"""Writes the plain pictures of the import wizard's buttons, steps and cells
beside this script: the wizard's back, next and top buttons, the step icons,
the radio button, the frames of the device chooser's cells and the review's
tool buttons. The installed user-interface folders may hold nicer ones of the
same names."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402


def write_bmp(name, width, height, pixel):
    picture_files.write_bmp(HERE, name, width, height, pixel)


# Button strips: six frames top to bottom (normal, hot, pressed, on,
# on-pressed, disabled).
FACE = [(236, 238, 230), (214, 226, 246), (176, 192, 228), (204, 214, 236), (176, 192, 228), (240, 240, 238)]
RIM = [(150, 154, 142), (96, 116, 180), (72, 88, 150), (96, 116, 180), (72, 88, 150), (200, 200, 196)]
INK = [(70, 76, 110), (40, 56, 130), (30, 40, 100), (40, 56, 130), (30, 40, 100), (180, 180, 176)]


def strip(width, height, mark):
    """mark(x, y) answers True where the frame's ink goes."""
    def pixel(x, y):
        f = y // height
        yy = y % height
        if f >= 6:
            f = 5
        if x == 0 or x == width - 1 or yy == 0 or yy == height - 1:
            return RIM[f]
        return INK[f] if mark(x, yy) else FACE[f]
    return pixel


# The back and next arrows: 6 pixels long with the tip 3 pixels in from the
# edge, so that the word beside them (Back, Next) keeps a gap of its own.
def left_arrow(cx, cy):
    return lambda x, y: 0 <= x - cx <= 5 and abs(y - cy) <= (x - cx) * 0.8


def right_arrow(cx, cy):
    return lambda x, y: 0 <= cx - x <= 5 and abs(y - cy) <= (cx - x) * 0.8


def house(cx, cy):
    def mark(x, y):
        u, v = x - cx, y - cy
        roof = -7 <= v <= -1 and abs(u) <= v + 7
        body = 0 <= v <= 6 and abs(u) <= 5 and not (v >= 2 and abs(u) <= 1)
        return roof or body
    return mark


write_bmp("GoToBack.bmp", 45, 29 * 6, strip(45, 29, left_arrow(3, 14)))
write_bmp("GoToNext.bmp", 47, 29 * 6, strip(47, 29, right_arrow(43, 14)))
write_bmp("GoToTop.bmp", 95, 29 * 6, strip(95, 29, house(12, 14)))
# The plain face under the text of the device step's Refresh and the save
# step's Start buttons.
write_bmp("ImageBack.bmp", 113, 21 * 6, strip(113, 21, lambda x, y: False))

# The radio button: an empty ring, then a ring with a dot for "on".
RADIO_BG = (255, 255, 255)


def radio(x, y):
    f = y // 24
    yy = y % 24
    d2 = (x - 11.5) ** 2 + (yy - 11.5) ** 2
    on = f in (3, 4)
    ink = INK[f]
    if 49 <= d2 <= 81:
        return ink
    if on and d2 <= 16:
        return ink
    if d2 < 49:
        return (250, 250, 250) if f != 1 else (232, 240, 252)
    return RADIO_BG


write_bmp("RadioButton.bmp", 24, 24 * 6, radio)

# Step icons: four quarters (normal, hot, current, disabled) of 24 x 24 on the
# step bar's colours.
STEP_BG = [(214, 218, 206), (190, 205, 232), (214, 224, 246), (232, 234, 229)]
STEP_INK = [(60, 70, 110), (40, 56, 130), (40, 56, 130), (170, 170, 166)]


def step_icon(shape):
    def pixel(x, y):
        q = min(y // 24, 3)
        return STEP_INK[q] if shape(x, y % 24) else STEP_BG[q]
    return pixel


def card(x, y):
    inside = 5 <= x <= 18 and 3 <= y <= 20 and not (x - 5 + 3 - y > 0 and y < 7)
    hollow = 7 <= x <= 16 and 9 <= y <= 18
    return inside and not hollow


def folder(x, y):
    tab = 3 <= x <= 10 and 5 <= y <= 7
    body = 3 <= x <= 20 and 7 <= y <= 19
    hollow = 5 <= x <= 18 and 10 <= y <= 17
    return tab or (body and not hollow)


def pencil(x, y):
    return abs((x - 4) - (20 - y)) <= 2 and 4 <= x <= 20


def tick(x, y):
    return (abs(y - (x + 6)) <= 1 and 4 <= x <= 10) or (abs(y - (26 - x)) <= 1 and 10 <= x <= 20)


write_bmp("Step_SelectDevice.bmp", 24, 96, step_icon(card))
write_bmp("Step_SaveFolder.bmp", 24, 96, step_icon(folder))
write_bmp("Step_Edit.bmp", 24, 96, step_icon(pencil))
write_bmp("Step_ImportFinish.bmp", 24, 96, step_icon(tick))

# The device chooser's cell pictures: three 18 x 24 frames top to bottom
# (normal, hot, hot and pressed) beside a cell's thumbnails: a memory card for
# a folder of a card, a camera for a device.
ICON_BG = (255, 255, 255)
ICON_INK = [(110, 116, 130), (40, 56, 130), (24, 32, 96)]
ICON_FILL = [(236, 238, 230), (214, 226, 246), (176, 192, 228)]


def icon(shape):
    def pixel(x, y):
        f = min(y // 24, 2)
        kind = shape(x, y % 24)
        return ICON_INK[f] if kind == 2 else ICON_FILL[f] if kind == 1 else ICON_BG
    return pixel


def memory_card(x, y):
    """2 for ink, 1 for the face, 0 outside."""
    if not (2 <= x <= 15 and 2 <= y <= 21) or (x - 2) + (y - 2) < 4:
        return 0
    if x in (2, 15) or y in (2, 21) or (x - 2) + (y - 2) == 4:
        return 2
    return 2 if 5 <= y <= 7 and x % 3 == 0 else 1


def camera(x, y):
    if 5 <= x <= 9 and 5 <= y <= 6:
        return 2
    if not (1 <= x <= 16 and 7 <= y <= 18):
        return 0
    d2 = (x - 8.5) ** 2 + (y - 12.5) ** 2
    if x in (1, 16) or y in (7, 18) or 6 <= d2 <= 12:
        return 2
    return 1


write_bmp("FolderBase.bmp", 18, 24 * 3, icon(memory_card))
write_bmp("CameraBase.bmp", 18, 24 * 3, icon(camera))

# The review's tool buttons: 44 x 48, six frames, the icon in the upper part
# and room for the text below it.


def tool(shape):
    return strip(44, 48, lambda x, y: shape(x - 10, y - 4))


def arrow_left_tool(u, v):
    return 0 <= u <= 23 and 0 <= v <= 23 and ((abs(v - 12) <= 1 and 4 <= u <= 20) or (abs(v - 12) <= 12 - u and u <= 8 and u >= 2))


def arrow_right_tool(u, v):
    return arrow_left_tool(23 - u, v)


def disk(u, v):
    frame = 0 <= u <= 23 and 0 <= v <= 23 and (u in (0, 23) or v in (0, 23))
    label = 5 <= u <= 18 and 2 <= v <= 8
    slot = 6 <= u <= 17 and 14 <= v <= 21 and not (8 <= u <= 15 and 16 <= v <= 19)
    return frame or label or slot


def bin_(u, v):
    lid = 2 <= u <= 21 and 2 <= v <= 3
    body = 4 <= u <= 19 and 5 <= v <= 23 and (u in (4, 19) or v == 23 or u in (9, 14))
    return lid or body or (9 <= u <= 14 and v == 0)


def undo(u, v):
    d2 = (u - 12) ** 2 + (v - 13) ** 2
    ring = 49 <= d2 <= 81 and not (u < 12 and v > 13)
    head = 1 <= u <= 8 and abs(v - 13) <= 8 - u and u >= 1 and v >= 13
    return ring or head


def rotate(u, v):
    d2 = (u - 12) ** 2 + (v - 12) ** 2
    ring = 49 <= d2 <= 81 and not (u > 12 and v < 12)
    head = 13 <= u <= 21 and 0 <= v <= 8 and abs(u - 17) <= v
    return ring or head


def trim(u, v):
    a = (u in (5, 6) and 0 <= v <= 18) or (v in (17, 18) and 5 <= u <= 23)
    b = (v in (5, 6) and 0 <= u <= 18) or (u in (17, 18) and 5 <= v <= 23)
    return a or b


write_bmp("Tool_BackImage.bmp", 44, 48 * 6, tool(arrow_left_tool))
write_bmp("Tool_NextImage.bmp", 44, 48 * 6, tool(arrow_right_tool))
write_bmp("Tool_Save.bmp", 44, 48 * 6, tool(disk))
write_bmp("Tool_Delete.bmp", 44, 48 * 6, tool(bin_))
write_bmp("Tool_Undo.bmp", 44, 48 * 6, tool(undo))
write_bmp("Tool_Rotate.bmp", 44, 48 * 6, tool(rotate))
write_bmp("Tool_Trim.bmp", 44, 48 * 6, tool(trim))


def grip(x, y):
    return (128, 128, 128) if (x + y) >= 12 and (x + y) % 4 == 0 else (255, 255, 255)


write_bmp("ResizeGrip.bmp", 12, 12, grip)
