#!/usr/bin/env python3
"""Writes the plain pictures of the decoration scene's tool buttons beside this
script: redo, zoom in, zoom out and the order menu (the save and undo buttons
share the review's pictures). Six frames top to bottom (normal, hot, pressed,
on, on-pressed, disabled). The installed user-interface folders may hold nicer
ones of the same names. Then the drawing window's cursors (draw_*.cur): one per
pen kind, per kind of object a click creates, and for the selection frame's
move, turn and size handles."""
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


# The drawing window's cursors, 32 x 32 with alpha: dark shapes with a white
# rim, so that each shows on a dark photo as on a light one. The tool's mark
# (the pen of each pen kind, the object that a click makes) tells the tools
# apart; the hot spot is the pen's tip or the cross's middle.
SIZE = 32
SAMPLES = 4  # per pixel and axis
RIM_WIDTH = 1.4  # pixels
WHITE = (255, 255, 255)
BLACK = (24, 24, 28)


def dist_segment(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    px, py = ax + t * dx - x, ay + t * dy - y
    return (px * px + py * py) ** 0.5


def line(ax, ay, bx, by, width):
    return lambda x, y: dist_segment(x, y, ax, ay, bx, by) <= width / 2


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda x, y: abs(((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - r) <= width / 2


def box(left, top, right, bottom):
    return lambda x, y: left <= x <= right and top <= y <= bottom


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def any_of(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def arrow(ax, ay, bx, by, width=2.0, head=4.5, both=False):
    """A shaft from a to b with a head at b (and at a when both)."""
    dx, dy = bx - ax, by - ay
    length = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / length, dy / length

    def head_at(px, py, sx, sy):
        base_x, base_y = px - sx * head, py - sy * head
        return polygon([(px + sx * 0.5, py + sy * 0.5), (base_x - sy * head, base_y + sx * head),
                        (base_x + sy * head, base_y - sx * head)])
    shaft = line(ax + (ux * head if both else 0), ay + (uy * head if both else 0), bx - ux * head, by - uy * head,
                 width)
    parts = [shaft, head_at(bx, by, ux, uy)]
    if both:
        parts.append(head_at(ax, ay, -ux, -uy))
    return any_of(*parts)


def along(tip, angle):
    """(u, v) of a point in the frame of a tool lying from `tip` at `angle`
    (degrees, counter-clockwise from +x, y down on the screen)."""
    import math
    ca, sa = math.cos(math.radians(angle)), -math.sin(math.radians(angle))

    def frame(x, y):
        dx, dy = x - tip[0], y - tip[1]
        return dx * ca + dy * sa, -dx * sa + dy * ca
    return frame


def render(layers, rim=True):
    """Rows of (r, g, b, a): layers is a list of (shape, colour) painted in
    order; a white rim surrounds everything painted."""
    n = SIZE * SAMPLES
    colour = [[None] * n for _ in range(n)]
    for sy in range(n):
        for sx in range(n):
            x, y = (sx + 0.5) / SAMPLES, (sy + 0.5) / SAMPLES
            for shape, c in layers:
                if shape(x, y):
                    colour[sy][sx] = c
    if rim:
        reach = int(RIM_WIDTH * SAMPLES)
        offsets = [(dx, dy) for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1)
                   if dx * dx + dy * dy <= reach * reach]
        painted = [[c is not None for c in row] for row in colour]
        for sy in range(n):
            for sx in range(n):
                if painted[sy][sx]:
                    continue
                for dx, dy in offsets:
                    xx, yy = sx + dx, sy + dy
                    if 0 <= xx < n and 0 <= yy < n and painted[yy][xx]:
                        colour[sy][sx] = WHITE
                        break
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            r = g = b = a = 0
            for sy in range(py * SAMPLES, (py + 1) * SAMPLES):
                for sx in range(px * SAMPLES, (px + 1) * SAMPLES):
                    c = colour[sy][sx]
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / SAMPLES ** 2)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def cursor(name, hotspot, layers):
    picture_files.write_cursor(HERE, name, hotspot, render(layers))


# Pens lie from the tip at the lower left towards the upper right.
PEN_TIP = (1.5, 30.5)


def pencil(body, length=24.0, half=3.2, cone=7.0, lead=(BLACK), wood=(236, 206, 150), cap=None):
    f = along(PEN_TIP, 45)

    def part(lo, hi, width_at):
        def inside(x, y):
            u, v = f(x, y)
            return lo <= u <= hi and abs(v) <= width_at(u)
        return inside
    layers = [(part(0, cone, lambda u: half * u / cone), wood),
              (part(0, cone * 0.35, lambda u: half * u / cone), lead),
              (part(cone, length, lambda u: half), body)]
    if cap:
        layers.append((part(length - 3.5, length, lambda u: half), cap))
    return layers


def pen_cursor(name, layers):
    cursor(name, (1, 30), layers)


# Basic pens: a black pencil.
pen_cursor("draw_pen.cur", pencil(BLACK, cap=(200, 60, 60)))
# Edged pens: a pencil with an outlined ring beside it, the line they draw.
pen_cursor("draw_pen_edged.cur", pencil(BLACK) + [(ring(7.5, 7.5, 5.0, 2.6), BLACK),
                                                   (ring(7.5, 7.5, 5.0, 1.0), (120, 170, 255))])
# Crayons: a thick round crayon with its paper wrap.
def crayon():
    f = along(PEN_TIP, 45)

    def part(lo, hi, width_at):
        def inside(x, y):
            u, v = f(x, y)
            return lo <= u <= hi and abs(v) <= width_at(u)
        return inside
    wax = (232, 112, 40)
    return [(part(0, 5, lambda u: 1.6 + 2.8 * u / 5), wax), (part(5, 22, lambda u: 4.4), wax),
            (part(9, 19, lambda u: 4.4), (250, 236, 200)), (part(11, 17, lambda u: 4.4), wax)]


pen_cursor("draw_pen_crayon.cur", crayon())
# Pattern pens: a pencil and the dots of a pattern.
pen_cursor("draw_pen_pattern.cur", pencil(BLACK) + [(disc(x, y, 1.8), (40, 120, 220))
                                                     for x, y in ((3, 4), (9, 4), (6, 9), (12, 9), (3, 14))])
# Neon pens: a pencil in a glow.
neon_glow = pencil((120, 240, 255), half=5.5)
pen_cursor("draw_pen_neon.cur", [(s, (150, 230, 255)) for s, _ in neon_glow[2:]] + pencil(WHITE, half=2.4)
           + [(disc(7, 7, 2.2), (150, 230, 255))])
# Markers: a broad marker with a slanted tip.
def marker():
    f = along(PEN_TIP, 45)

    def inside(lo, hi, half):
        def shape(x, y):
            u, v = f(x, y)
            return lo <= u <= hi and abs(v) <= half and u >= 1.5 - v * 0.8
        return shape
    return [(inside(0, 5, 3.2), (250, 210, 30)), (inside(5, 22, 4.6), (60, 60, 66)),
            (inside(18, 22, 4.6), (250, 210, 30))]


pen_cursor("draw_pen_marker.cur", marker())
# Erasers: a block whose lower left corner rubs.
EDGE = (150, 70, 95)


def eraser():
    return [(polygon([(1, 31), (1, 22), (15, 8), (24, 8), (24, 17), (10, 31)]), (245, 160, 180)),
            (polygon([(1, 31), (1, 22), (7, 16), (16, 16), (16, 22), (10, 31)]), (250, 250, 250)),
            (line(16, 16, 24, 8, 1.0), EDGE), (line(7, 16, 16, 16, 1.0), EDGE), (line(16, 16, 16, 22, 1.0), EDGE),
            (line(1.5, 30.5, 1.5, 22, 1.0), EDGE), (line(1.5, 22, 15, 8.5, 1.0), EDGE),
            (line(15, 8.5, 23.5, 8.5, 1.0), EDGE), (line(23.5, 8.5, 23.5, 17, 1.0), EDGE),
            (line(23.5, 17, 10, 30.5, 1.0), EDGE), (line(10, 30.5, 1.5, 30.5, 1.0), EDGE)]


cursor("draw_pen_eraser.cur", (2, 29), eraser())
# Texture brushes: a brush with its tuft.
def brush():
    f = along(PEN_TIP, 45)

    def part(lo, hi, width_at):
        def inside(x, y):
            u, v = f(x, y)
            return lo <= u <= hi and abs(v) <= width_at(u)
        return inside
    return [(part(0, 8, lambda u: 0.8 + 3.4 * min(u, 5) / 5), (150, 100, 60)),
            (part(2, 8, lambda u: 0.5), (200, 150, 90)),
            (part(8, 11, lambda u: 3.4), (190, 190, 200)),
            (part(11, 26, lambda u: 2.0), (120, 60, 30))]


pen_cursor("draw_pen_texture.cur", brush())
# Paper pens: a pencil over the corner of a sheet of grainy paper.
def paper():
    sheet = polygon([(1, 1), (14, 1), (14, 10), (10, 14), (1, 14)])
    grain = [(disc(x, y, 0.7), (170, 160, 140)) for x, y in ((4, 4), (8, 3), (11, 6), (4, 9), (7, 11), (9, 8))]
    return [(sheet, (240, 232, 212))] + grain + [(line(14, 10, 10, 14, 1.0), (170, 160, 140))] + pencil(BLACK)


pen_cursor("draw_pen_paper.cur", paper())

# Creating an object: a cross at the point and the object beside it.
MIDDLE = (15.5, 15.5)


def cross():
    cx, cy = MIDDLE
    return [(any_of(line(cx - 8, cy, cx - 2, cy, 1.2), line(cx + 2, cy, cx + 8, cy, 1.2),
                    line(cx, cy - 8, cx, cy - 2, 1.2), line(cx, cy + 2, cx, cy + 8, 1.2)), BLACK)]


def create_cursor(name, layers):
    cursor(name, (15, 15), cross() + layers)


# Text: the letter A.
create_cursor("draw_create_text.cur", [(any_of(line(19.5, 30, 24.5, 19, 2.0), line(29.5, 30, 24.5, 19, 2.0),
                                               line(21.5, 26, 27.5, 26, 1.8)), BLACK)])
# Picture: a framed photo of a hill under the sun.
create_cursor("draw_create_picture.cur", [(box(18, 19, 31, 30), BLACK), (box(19.5, 20.5, 29.5, 28.5), (150, 200, 250)),
                                          (polygon([(19.5, 28.5), (23, 23.5), (26, 26.5), (27.5, 25), (29.5, 28.5)]),
                                           (60, 150, 70)),
                                          (disc(27, 23, 1.4), (250, 200, 40))])
# Stamp and postmark: a star.
def star(cx, cy, outer, inner):
    import math
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + 36 * i)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(points)


create_cursor("draw_create_stamp.cur", [(star(24.5, 25, 6.8, 2.9), BLACK), (star(24.5, 25.3, 4.6, 1.8), (250, 200, 40))])
# Shape: a square and a circle.
create_cursor("draw_create_shape.cur", [(box(18, 18, 26, 26), BLACK), (box(19.5, 19.5, 24.5, 24.5), (90, 140, 230)),
                                        (disc(26, 26, 5), BLACK), (disc(26, 26, 3.5), (240, 120, 90))])

# The selection's frame: move, turn and the sizes of the eight handles.
cursor("draw_move.cur", (15, 15), [(any_of(arrow(15.5, 15.5, 15.5, 3), arrow(15.5, 15.5, 15.5, 28),
                                           arrow(15.5, 15.5, 3, 15.5), arrow(15.5, 15.5, 28, 15.5)), BLACK)])


def turn():
    import math
    cx, cy, r = 15.5, 15.5, 9.0

    def arc(x, y):
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return abs(d - r) <= 1.3 and not (0 <= a <= 70)
    # The head at the arc's end (angle 70 degrees), pointing along the turn.
    ex, ey = cx + r * math.cos(math.radians(70)), cy - r * math.sin(math.radians(70))
    return [(any_of(arc, polygon([(ex + 5, ey - 0.5), (ex - 2.5, ey - 5.5), (ex - 2.5, ey + 5)])), BLACK)]


cursor("draw_rotate.cur", (15, 15), turn())
cursor("draw_size_we.cur", (15, 15), [(arrow(3, 15.5, 28, 15.5, both=True), BLACK)])
cursor("draw_size_ns.cur", (15, 15), [(arrow(15.5, 3, 15.5, 28, both=True), BLACK)])
cursor("draw_size_nwse.cur", (15, 15), [(arrow(6, 6, 25, 25, both=True), BLACK)])
cursor("draw_size_nesw.cur", (15, 15), [(arrow(25, 6, 6, 25, both=True), BLACK)])
