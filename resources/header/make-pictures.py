#!/usr/bin/env python3
"""Writes the pictures of the main window's header beside this script: the
scenes' header badges (a green card with the scene's mark), the title
pictures (the program's name, "IMPORT", "PRINT"), the texture under the
header's upper band and the suite launcher's button. All are PNG with alpha,
drawn here from simple shapes and a stroked capital alphabet; the installed
user-interface folders may hold nicer ones of the same names."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402

# The theme's greens, as the program's icon uses them.
BORDER = (76, 120, 0)
LIGHT = (208, 242, 121)
DARK = (124, 196, 28)
WHITE = (255, 255, 255)
INK = (40, 58, 30)
TITLE_GREEN = (58, 120, 8)
SKY_TOP = (120, 178, 235)
SKY_BOTTOM = (200, 228, 250)
SUN = (255, 196, 48)
FAR_HILL = (96, 150, 60)
NEAR_HILL = (52, 100, 30)
SLATE = (70, 80, 96)
PAPER = (252, 252, 248)
BLUE = (60, 110, 200)

NONE = ((0, 0, 0), 0.0)


def write(name, rows):
    picture_files.write_png(HERE, name, rows)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


# ---- the stroked capitals: polylines on a cap height of 10 units

def arc(cx, cy, rx, ry, start, end, steps=16):
    """Points of an elliptic arc, angles in degrees, 0 to the right, 90 down."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + ry * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


GLYPHS = {
    "A": (7.5, [[(0, 10), (3.75, 0), (7.5, 10)], [(1.4, 6.4), (6.1, 6.4)]]),
    "C": (7.0, [arc(4.4, 5, 4.4, 5, -40, -320, 24)]),
    "E": (6.0, [[(6, 0), (0, 0), (0, 10), (6, 10)], [(0, 5), (5, 5)]]),
    "H": (7.0, [[(0, 0), (0, 10)], [(7, 0), (7, 10)], [(0, 5), (7, 5)]]),
    "I": (0.0, [[(0, 0), (0, 10)]]),
    "L": (5.8, [[(0, 0), (0, 10), (5.8, 10)]]),
    "M": (8.4, [[(0, 10), (0, 0), (4.2, 7.2), (8.4, 0), (8.4, 10)]]),
    "N": (7.0, [[(0, 10), (0, 0), (7, 10), (7, 0)]]),
    "O": (8.4, [arc(4.2, 5, 4.2, 5, 0, 360, 32)]),
    "P": (6.4, [[(0, 10), (0, 0), (3.6, 0)] + arc(3.6, 2.7, 2.8, 2.7, -90, 90, 12) + [(0, 5.4)]]),
    "R": (6.6, [[(0, 10), (0, 0), (3.6, 0)] + arc(3.6, 2.7, 2.8, 2.7, -90, 90, 12) + [(0, 5.4)],
                [(3.4, 5.4), (6.6, 10)]]),
    "T": (7.0, [[(0, 0), (7, 0)], [(3.5, 0), (3.5, 10)]]),
    "U": (7.0, [[(0, 0), (0, 6.5)] + arc(3.5, 6.5, 3.5, 3.5, 180, 0, 16) + [(7, 0)]]),
    "V": (7.6, [[(0, 0), (3.8, 10), (7.6, 0)]]),
}


def layout(text, unit, stroke, gap):
    """Segments of the text in pixels from a top-left of (0, 0) at the first
    stroke's outer edge, and the text's width and height."""
    segments = []
    x = stroke / 2
    for letter in text:
        width, lines = GLYPHS[letter]
        for line in lines:
            points = [(x + px * unit, stroke / 2 + py * unit) for px, py in line]
            segments += [(a[0], a[1], b[0], b[1]) for a, b in zip(points, points[1:])]
        x += width * unit + stroke + gap
    return segments, x - gap - stroke / 2, 10 * unit + stroke


def title(text, colour, unit=1.4, stroke=2.4, gap=3.2, halo=1.4):
    """The text in `colour` with a white halo that keeps it readable on the
    header's gradient."""
    segments, width, height = layout(text, unit, stroke, gap)
    margin = math.ceil(halo)
    w, h = math.ceil(width + 2 * margin), math.ceil(height + 2 * margin)
    half = stroke / 2

    def sample(x, y):
        x, y = x - margin, y - margin
        near = min(segment_distance(x, y, *s) for s in segments)
        if near <= half:
            return colour, 1.0
        if near <= half + halo:
            return WHITE, 0.75
        return NONE
    return picture_files.supersample(w, h, sample)


# ---- the scene badges: the program's green card with the scene's mark

def card(mark, size):
    """A sample function of a green card of size x size pixels whose inner
    square (the mark's 0..1 square) is drawn by mark(u, v)."""
    def sample(x, y):
        u, v = x / size, y / size
        if not picture_files.inside_rounded(u, v, 0.04, 0.04, 0.96, 0.96, 0.18):
            return NONE
        if not picture_files.inside_rounded(u, v, 0.08, 0.08, 0.92, 0.92, 0.14):
            return BORDER, 1.0
        inner = mark((u - 0.18) / 0.64, (v - 0.18) / 0.64)
        if inner is not None:
            return inner, 1.0
        return picture_files.mix(LIGHT, DARK, (v - 0.08) / 0.84), 1.0
    return sample


def landscape(u, v, left=0.0, top=0.08, right=1.0, bottom=0.92):
    """A white-framed photo of hills under the sun, or None outside it."""
    if not (left <= u <= right and top <= v <= bottom):
        return None
    if not (left + 0.07 <= u <= right - 0.07 and top + 0.07 <= v <= bottom - 0.07):
        return WHITE
    fu = (u - left) / (right - left)
    fv = (v - top) / (bottom - top)
    colour = picture_files.mix(SKY_TOP, SKY_BOTTOM, fv)
    if (fu - 0.68) ** 2 + (fv - 0.3) ** 2 <= 0.1 ** 2:
        colour = SUN
    if fv >= 1 - 0.42 * max(0.0, 1 - abs(fu - 0.62) / 0.4):
        colour = FAR_HILL
    if fv >= 1 - 0.52 * max(0.0, 1 - abs(fu - 0.3) / 0.32):
        colour = NEAR_HILL
    return colour


def import_mark(u, v):
    """A photo dropping down into an open tray."""
    if 0.04 <= u <= 0.96 and 0.8 <= v <= 0.9 or (0.04 <= u <= 0.14 or 0.86 <= u <= 0.96) and 0.6 <= v <= 0.9:
        return SLATE
    if 0.5 <= v <= 0.74 and abs(u - 0.5) <= (0.74 - v) * 1.1:
        return BLUE
    if 0.42 <= v < 0.5 and abs(u - 0.5) <= 0.26:
        return BLUE
    return landscape(u, v, 0.2, 0.0, 0.8, 0.42)


def print_mark(u, v):
    """A printer with a photo coming out of it."""
    if 0.0 <= u <= 1.0 and 0.34 <= v <= 0.74:
        if 0.78 <= u <= 0.88 and 0.42 <= v <= 0.5:
            return (110, 220, 60)
        if 0.04 <= u <= 0.96 and 0.38 <= v <= 0.7:
            return (110, 122, 140)
        return SLATE
    if 0.22 <= u <= 0.78 and 0.1 <= v < 0.34:
        return PAPER if v > 0.13 and 0.25 <= u <= 0.75 else SLATE
    return landscape(u, v, 0.18, 0.6, 0.82, 1.0)


def badge(mark, size=56):
    return picture_files.supersample(size, size, card(mark, size))


# ---- the texture of the header's upper band

def band_pattern():
    """One 4-pixel tile of the band's lower edge: a soft shade deepening to a
    line, with a faint light thread every tile."""
    def pixel(x, y):
        if y == 7:
            return (*BORDER, 150)
        shade = round(14 * y)
        if x == 0 and y < 7:
            return (*WHITE, 60)
        return (*DARK, shade)
    return [[pixel(x, y) for x in range(4)] for y in range(8)]


def band_base():
    """The piece of the band under the end of the title: the shade of the
    pattern with a groove that closes the title's part of the band."""
    pattern = band_pattern()
    rows = []
    for y in range(20):
        row = []
        for x in range(13):
            if y >= 12:
                row.append(pattern[y - 12][x % 4])
            elif x in (6, 7) and y >= 2:
                row.append((*BORDER, 40 + 8 * y) if x == 6 else (*WHITE, 160))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    for y in range(12, 19):
        rows[y][6] = (*BORDER, 150)
        rows[y][7] = (*WHITE, 160)
    return rows


# ---- the suite launcher: six states of a 42 x 32 button, top to bottom

def launcher():
    width, height = 42, 32
    states = [  # tile colour, frame alpha, offset
        (DARK, 0, 0), ((150, 220, 50), 120, 0), ((100, 170, 20), 160, 1),
        ((150, 220, 50), 160, 0), ((100, 170, 20), 160, 1), ((190, 190, 190), 0, 0)]
    rows = []
    for colour, frame, shift in states:
        def sample(x, y, colour=colour, frame=frame, shift=shift):
            if frame and picture_files.inside_rounded(x, y, 2, 1, width - 2, height - 1, 5) and not picture_files.inside_rounded(
                    x, y, 3, 2, width - 3, height - 2, 4):
                return BORDER, frame / 255
            x, y = x - shift, y - shift
            for gx in (13, 22):
                for gy in (7, 16):
                    if picture_files.inside_rounded(x, y, gx, gy, gx + 7, gy + 7, 1.5):
                        return colour if (gx, gy) != (22, 16) else WHITE if colour != (190, 190, 190) else colour, 1.0
            if picture_files.inside_rounded(x, y, 11, 5, 31, 25, 3) and colour != (190, 190, 190):
                return BORDER, 0.35
            return NONE
        rows += picture_files.supersample(width, height, sample)
    return rows


def main():
    write("ApplicationName.png", title("LUMARCHIVE", INK))
    write("green_title_taking.png", title("IMPORT", TITLE_GREEN))
    write("green_title_copy.png", title("PRINT", TITLE_GREEN))
    write("AppImage_Photo.png", badge(landscape))
    write("AppImage_Input.png", badge(import_mark))
    write("AppImage_Print.png", badge(print_mark))
    write("ToolBarBasePattern.png", band_pattern())
    write("ToolBarBaseImage.png", band_base())
    write("Foyer.png", launcher())


if __name__ == "__main__":
    main()
