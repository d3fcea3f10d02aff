#!/usr/bin/env python3
"""Writes the plain pictures of the decoration editor's palettes: the tool
selector and select palette backgrounds and buttons, check boxes and radio
buttons, alignment, gradation and shadow-direction buttons, tabs, the
favourite and category buttons and the category pictures. Buttons are strips
of six frames, top to bottom: normal, hot, pressed, on, on-pressed, disabled.
Run it from anywhere; the files land beside it and are listed in
palette_pictures.rc. The installed skin folder may hold nicer ones."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402

BACKGROUND = (226, 229, 220)
PANEL = (239, 242, 233)
BORDER = (182, 184, 177)
INK = (39, 43, 64)
MARK = (24, 24, 119)
WHITE = (255, 255, 255)
written = []


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.p = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.p[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.put(x, y0, c)
            self.put(x, y1 - 1, c)
        for y in range(y0, y1):
            self.put(x0, y, c)
            self.put(x1 - 1, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            for dx in range(width):
                for dy in range(width):
                    self.put(int(round(x)) + dx, int(round(y)) + dy, c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if ring is not None and r - ring <= d <= r:
                    self.put(x, y, c)
                elif ring is None and d <= r:
                    self.put(x, y, c)

    def polygon(self, points, c):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            n = len(points)
            for i in range(n):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
                if (y0 <= y + 0.5 < y1) or (y1 <= y + 0.5 < y0):
                    xs.append(x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self.put(x, y, c)


def save(name, canvas):
    picture_files.write_bmp(HERE, name, canvas.w, canvas.h, lambda x, y: canvas.p[y][x])
    written.append(name)


STATES = [  # face, border, ink
    ((246, 247, 242), (150, 152, 146), INK),       # normal
    ((255, 255, 255), (120, 122, 140), INK),       # hot
    ((214, 217, 208), (90, 92, 110), INK),         # pressed
    ((196, 204, 232), MARK, MARK),                 # on
    ((180, 188, 220), MARK, MARK),                 # on-pressed
    ((236, 237, 232), (200, 201, 196), (170, 172, 176)),  # disabled
]


def strip(name, w, h, icon, round_corners=True):
    """Six framed button frames, `icon(canvas, oy, ink, state)` drawn in each."""
    c = Canvas(w, h * 6, BACKGROUND)
    for s, (face, border, ink) in enumerate(STATES):
        oy = s * h
        c.rect(1, oy + 1, w - 1, oy + h - 1, face)
        c.frame(0, oy, w, oy + h, border)
        if round_corners:
            for x, y in ((0, oy), (w - 1, oy), (0, oy + h - 1), (w - 1, oy + h - 1)):
                c.put(x, y, BACKGROUND)
        icon(c, oy, ink, s)
    save(name, c)


def box_strip(name, size, radio=False):
    """A check box or radio button: its on frames show the mark."""
    c = Canvas(size, size * 6, PANEL)
    for s, (face, border, ink) in enumerate(STATES):
        oy = s * size
        on = s in (3, 4)
        if radio:
            r = size / 2.0 - 0.5
            c.disc(size / 2.0, oy + size / 2.0, r, WHITE if s != 5 else (240, 240, 240))
            c.disc(size / 2.0, oy + size / 2.0, r, border if s != 1 else MARK, ring=1.2)
            if on:
                c.disc(size / 2.0, oy + size / 2.0, size / 4.0, ink)
        else:
            c.rect(1, oy + 1, size - 1, oy + size - 1, WHITE if s != 5 else (240, 240, 240))
            c.frame(0, oy, size, oy + size, border if s != 1 else MARK)
            if on:
                c.line(3, oy + size // 2, size // 2 - 1, oy + size - 5, ink, 2)
                c.line(size // 2 - 1, oy + size - 5, size - 4, oy + 3, ink, 2)
    save(name, c)


def plain(name, w, h, draw, fill=BACKGROUND):
    c = Canvas(w, h, fill)
    draw(c)
    save(name, c)


# ---- the tool selector
def selector_base(c):
    c.frame(0, 0, c.w, c.h, BORDER)
    c.rect(4, 4, c.w - 4, 12, (200, 204, 192))
    for x in range(8, c.w - 8, 3):
        c.put(x, 7, INK)
        c.put(x, 9, INK)


plain("Palette_Base.bmp", 39, 248, selector_base)


def arrow_icon(c, oy, ink, s):
    c.polygon([(10, oy + 7), (10, oy + 26), (15, oy + 21), (19, oy + 29), (22, oy + 28), (18, oy + 20), (24, oy + 20)], ink)


def pen_icon(c, oy, ink, s):
    c.line(8, oy + 27, 21, oy + 8, ink, 3)
    c.polygon([(7, oy + 29), (8, oy + 24), (11, oy + 27)], ink)


def text_icon(c, oy, ink, s):
    c.polygon([(8, oy + 27), (14, oy + 8), (17, oy + 8), (23, oy + 27), (20, oy + 27), (15.5, oy + 12), (11, oy + 27)], ink)
    c.rect(11, oy + 20, 21, oy + 22, ink)


def stamp_icon(c, oy, ink, s):
    c.rect(12, oy + 7, 19, oy + 18, ink)
    c.rect(8, oy + 18, 23, oy + 22, ink)
    c.rect(7, oy + 24, 24, oy + 27, ink)


def shape_icon(c, oy, ink, s):
    c.frame(7, oy + 9, 19, oy + 21, ink)
    c.disc(19, oy + 22, 5.5, ink, ring=1.5)


def calendar_icon(c, oy, ink, s):
    c.frame(7, oy + 9, 24, oy + 27, ink)
    c.rect(7, oy + 9, 24, oy + 13, ink)
    for gy in range(15, 26, 4):
        for gx in range(9, 23, 4):
            c.rect(gx, oy + gy, gx + 2, oy + gy + 2, ink)


for name, icon in (("Palette_Select.bmp", arrow_icon), ("Palette_Pen.bmp", pen_icon), ("Palette_Text.bmp", text_icon),
                   ("Palette_Stamp.bmp", stamp_icon), ("Palette_Figure.bmp", shape_icon),
                   ("Palette_Calendar.bmp", calendar_icon)):
    strip(name, 30, 35, icon)


# ---- the select palette
def select_base(c):
    c.frame(0, 0, c.w, c.h, BORDER)
    for top in (20, 95, 148):
        c.rect(6, top + 19, c.w - 6, top + 20, BORDER)


plain("SelectToolBase.bmp", 128, 200, select_base)


def bars(kind):
    def icon(c, oy, ink, s):
        if kind == "group":
            c.frame(6, oy + 4, 28, oy + 18, ink)
            c.rect(9, oy + 7, 16, oy + 12, ink)
            c.rect(18, oy + 10, 25, oy + 15, ink)
        elif kind == "ungroup":
            for x in range(6, 28, 3):
                c.put(x, oy + 4, ink)
                c.put(x, oy + 17, ink)
            c.rect(9, oy + 7, 16, oy + 12, ink)
            c.rect(18, oy + 10, 25, oy + 15, ink)
        elif kind in ("left", "hcenter", "right"):
            x = {"left": 8, "hcenter": 17, "right": 26}[kind]
            c.rect(x, oy + 3, x + 1, oy + 19, ink)
            for top, width in ((5, 14), (12, 9)):
                left = {"left": 9, "hcenter": 17 - width // 2, "right": 26 - width}[kind]
                c.rect(left, oy + top, left + width, oy + top + 5, ink)
        elif kind in ("top", "vcenter", "bottom"):
            y = {"top": 4, "vcenter": 11, "bottom": 18}[kind]
            c.rect(6, oy + y, 28, oy + y + 1, ink)
            for left, height in ((9, 12), (19, 8)):
                top = {"top": 5, "vcenter": 11 - height // 2, "bottom": 18 - height}[kind]
                c.rect(left, oy + top, left + 6, oy + top + height, ink)
        elif kind == "hequal":
            for left in (6, 15, 24):
                c.rect(left, oy + 6, left + 4, oy + 16, ink)
        elif kind == "vequal":
            for top in (4, 10, 16):
                c.rect(9, oy + top, 25, oy + top + 3, ink)
    return icon


for name, kind in (("Group.bmp", "group"), ("UnGroup.bmp", "ungroup"), ("AlignLeft.bmp", "left"),
                   ("AlignHCenter.bmp", "hcenter"), ("AlignRight.bmp", "right"), ("AlignTop.bmp", "top"),
                   ("AlignVCenter.bmp", "vcenter"), ("AlignBottom.bmp", "bottom"), ("AlignHEqual.bmp", "hequal"),
                   ("AlignVEqual.bmp", "vequal")):
    strip(name, 34, 22, bars(kind))


# ---- text alignment: lines of text set left, centred, right, or a block at the top, middle, bottom
def text_lines(kind):
    def icon(c, oy, ink, s):
        if kind in ("left", "hcenter", "right"):
            for top, width in ((5, 20), (9, 14), (13, 20), (17, 12)):
                left = {"left": 7, "hcenter": 17 - width // 2, "right": 27 - width}[kind]
                c.rect(left, oy + top, left + width, oy + top + 2, ink)
        else:
            c.frame(7, oy + 3, 27, oy + 19, ink)
            top = {"top": 5, "vcenter": 9, "bottom": 13}[kind]
            c.rect(10, oy + top, 24, oy + top + 2, ink)
            c.rect(10, oy + top + 3, 20, oy + top + 5, ink)
    return icon


for name, kind in (("TextAlignLeft.bmp", "left"), ("TextAlignHCenter.bmp", "hcenter"), ("TextAlignRight.bmp", "right"),
                   ("TextAlignTop.bmp", "top"), ("TextAlignVCenter.bmp", "vcenter"), ("TextAlignBottom.bmp", "bottom")):
    strip(name, 34, 22, text_lines(kind))


def gradation(kind):
    def icon(c, oy, ink, s):
        for y in range(4, 18):
            for x in range(7, 27):
                if kind == "h":
                    t = (x - 7) / 19.0
                elif kind == "v":
                    t = (y - 4) / 13.0
                else:
                    t = min(1.0, math.hypot(x - 17, y - 11) / 10.0)
                c.put(x, oy + y, (int(230 - 180 * t), int(60 + 20 * t), int(60 + 170 * t)) if s != 5 else (200, 200, 200))
    return icon


for name, kind in (("Gradation_Horizon.bmp", "h"), ("Gradation_Vertical.bmp", "v"), ("Gradation_Circle.bmp", "c")):
    strip(name, 34, 22, gradation(kind))


def direction(dx, dy, w, h):
    def icon(c, oy, ink, s):
        cx, cy = w / 2.0, oy + h / 2.0
        tip = (cx + dx * 4, cy + dy * 4)
        if dx and dy:
            base = [(cx - dx * 3, cy + dy * 1), (cx + dx * 1, cy - dy * 3)]
        elif dx:
            base = [(cx - dx * 3, cy - 4), (cx - dx * 3, cy + 4)]
        else:
            base = [(cx - 4, cy - dy * 3), (cx + 4, cy - dy * 3)]
        c.polygon([tip] + base, ink)
    return icon


for name, dx, dy, w, h in (("ToolShadow_UL.bmp", -1, -1, 14, 14), ("ToolShadow_U.bmp", 0, -1, 64, 14),
                           ("ToolShadow_UR.bmp", 1, -1, 14, 14), ("ToolShadow_L.bmp", -1, 0, 14, 48),
                           ("ToolShadow_R.bmp", 1, 0, 14, 48), ("ToolShadow_DL.bmp", -1, 1, 14, 14),
                           ("ToolShadow_D.bmp", 0, 1, 64, 14), ("ToolShadow_DR.bmp", 1, 1, 14, 14)):
    strip(name, w, h, direction(dx, dy, w, h), round_corners=False)

box_strip("CheckBox16.bmp", 16)
box_strip("CheckBox17.bmp", 17)
box_strip("RadioButton14.bmp", 14, radio=True)
box_strip("RadioButton14erea.bmp", 14, radio=True)


# ---- tabs and wide buttons: the text is drawn by the program
def tab_strip(name, w, h):
    c = Canvas(w, h * 6, BACKGROUND)
    faces = [(205, 209, 198), (215, 219, 208), (180, 184, 196), (83, 83, 102), (70, 70, 90), (220, 222, 216)]
    for s in range(6):
        oy = s * h
        c.rect(0, oy, w, oy + h, faces[s])
        c.frame(0, oy, w, oy + h, BORDER if s not in (3, 4) else (60, 60, 80))
    save(name, c)


for name, w in (("DecorTab_l.bmp", 65), ("DecorTab_m.bmp", 65), ("DecorTab_r.bmp", 65),
                ("CalChangeHalf_l.bmp", 131), ("CalChangeHalf_r.bmp", 131)):
    tab_strip(name, w, 20)


def wide_strip(name, w, h, icon):
    c = Canvas(w, h * 6, BACKGROUND)
    for s, (face, border, ink) in enumerate(STATES):
        oy = s * h
        c.rect(1, oy + 1, w - 1, oy + h - 1, face if s not in (3, 4) else (83, 83, 102))
        c.frame(0, oy, w, oy + h, border)
        icon(c, oy, ink if s not in (3, 4) else WHITE, s)
    save(name, c)


def heart(c, oy, ink, s, plus):
    c.disc(14, oy + 11, 5, (214, 70, 90) if s != 5 else (190, 190, 190))
    c.disc(22, oy + 11, 5, (214, 70, 90) if s != 5 else (190, 190, 190))
    c.polygon([(9.5, oy + 13), (26.5, oy + 13), (18, oy + 23)], (214, 70, 90) if s != 5 else (190, 190, 190))
    if plus:
        c.rect(30, oy + 12, 38, oy + 14, ink)
        c.rect(33, oy + 9, 35, oy + 17, ink)
    else:
        # The delete button's word starts 28 pixels in: its minus is drawn
        # across the heart, not beside it where the word goes.
        c.rect(13, oy + 12, 23, oy + 14, WHITE)


wide_strip("favorite_add.bmp", 200, 30, lambda c, oy, ink, s: heart(c, oy, ink, s, True))
wide_strip("favorite_delete.bmp", 73, 25, lambda c, oy, ink, s: heart(c, oy - 2, ink, s, False))


wide_strip("Palette_TextButton.bmp", 200, 30, lambda c, oy, ink, s: None)


def popup_arrow(c, oy, ink, s):
    c.polygon([(180, oy + 13), (190, oy + 13), (185, oy + 19)], ink)


wide_strip("DecoratePopup.bmp", 199, 32, popup_arrow)


# ---- category pictures of the New palettes (46 x 36)
def category(draw):
    def picture(c):
        c.rect(0, 0, c.w, c.h, PANEL)
        draw(c)
    return picture


def pen_category(colour, width):
    def draw(c):
        for i in range(30):
            x = 6 + i
            y = 18 + int(8 * math.sin(i / 5.0))
            c.disc(x, y, width, colour)
    return draw


def text_category(fill, edge=None, shadow=None):
    def draw(c):
        a = [(8, 30), (20, 5), (26, 5), (38, 30), (32, 30), (23, 11), (14, 30)]
        if shadow:
            c.polygon([(x + 3, y + 3) for x, y in a], shadow)
        if edge:
            c.polygon([(x - 1, y) for x, y in a], edge)
            c.polygon([(x + 1, y) for x, y in a], edge)
        c.polygon(a, fill)
    return draw


def heart_category(c):
    c.disc(17, 14, 7, (214, 70, 90))
    c.disc(29, 14, 7, (214, 70, 90))
    c.polygon([(10, 16), (36, 16), (23, 31)], (214, 70, 90))


for name, draw in (("ToolSub_PenFavorite.bmp", heart_category),
                   ("ToolSub_PenSolid.bmp", pen_category((30, 60, 200), 2)),
                   ("ToolSub_PenOutline.bmp", pen_category((240, 120, 20), 3)),
                   ("ToolSub_PenCrayon.bmp", pen_category((200, 40, 120), 2)),
                   ("ToolSub_PenPattern.bmp", pen_category((40, 160, 80), 3)),
                   ("ToolSub_PenNeon.bmp", pen_category((30, 220, 230), 3)),
                   ("ToolSub_PenTranslator.bmp", pen_category((250, 230, 60), 4)),
                   ("ToolSub_Eraser.bmp", lambda c: (c.rect(10, 12, 36, 26, (240, 200, 210)), c.frame(10, 12, 36, 26, INK))),
                   ("ToolSub_PenTexture.bmp", pen_category((150, 110, 70), 4)),
                   ("ToolSub_PenColor.bmp", pen_category((120, 60, 170), 3)),
                   ("ToolSub_TextFavorite.bmp", heart_category),
                   ("ToolSub_TextNormal.bmp", text_category(INK)),
                   ("ToolSub_TextOutline.bmp", text_category(WHITE, edge=(200, 40, 40))),
                   ("ToolSub_TextShadow.bmp", text_category((40, 90, 200), shadow=(120, 120, 120))),
                   ("ToolSub_TextGradation.bmp", text_category((230, 120, 40))),
                   ("ToolSub_TextHatch.bmp", text_category((120, 90, 60))),
                   ("ToolSub_IllustStamp.bmp", lambda c: stamp_icon(c, 2, INK, 0)),
                   ("ToolSub_PostMarkStamp.bmp", lambda c: (c.disc(23, 18, 14, (200, 40, 40), ring=2),
                                                            c.rect(12, 16, 35, 18, (200, 40, 40))))):
    plain(name, 46, 36, category(draw), fill=PANEL)

# The eraser pen's overlay: the strip the pen picker keeps left of the pen's
# picture, on the strip's dark fill; a tilted eraser, its sleeve blue.
# The strip is as high as a pen cell's picture (about 21 pixels inside it).
eraser = Canvas(23, 21, (39, 43, 64))
eraser.polygon([(3, 15), (10, 3), (18, 7), (11, 19)], (244, 196, 206))
eraser.polygon([(6.5, 9), (10, 3), (18, 7), (14.5, 13)], (70, 120, 210))
save("Eraser.bmp", eraser)

with open(os.path.join(os.path.dirname(HERE), "palette_pictures.rc"), "w") as rc:
    rc.write("// The palettes' pictures, written by palette/make-pictures.py.\n\n")
    for name in written:
        rc.write('"%s" BITMAP "palette/%s"\n' % (name, name))
