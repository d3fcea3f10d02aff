#!/usr/bin/env python3
"""Writes the plain pictures of the browser beside this script: the category
tabs, the toolbar and view-mode buttons, the icon strips of the calendar,
keyword and link bars, the keyword window's buttons, the trees' expander and
the rows of the photo-folder and device trees. All are drawn here from simple
shapes; the installed user-interface folders may hold nicer ones of the same
names."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import picture_files  # noqa: E402


def write_bmp(name, width, height, pixel):
    picture_files.write_bmp(HERE, name, width, height, pixel)


# ---- colours of the marks
INK = (60, 66, 96)
PAPER = (252, 252, 250)
RED = (200, 48, 44)
ORANGE = (236, 150, 40)
YELLOW = (250, 206, 80)
GREEN = (70, 160, 80)
BLUE = (60, 110, 200)
SKY = (170, 206, 240)
GREY = (150, 150, 160)
DARK = (40, 40, 50)


def grey_of(colour):
    """The washed-out colour of a disabled mark."""
    level = sum(colour) // 3
    return tuple(min(255, 150 + level * 90 // 255) for _ in range(3))


def lighter(colour):
    return tuple(c + (255 - c) // 3 for c in colour)


# ---- marks: mark(x, y) answers a colour or None, on a square of `size`


def in_box(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def on_edge(x, y, left, top, right, bottom):
    return in_box(x, y, left, top, right, bottom) and (x in (left, right) or y in (top, bottom))


def shrink(mark, size, centre=False):
    """The 24 x 24 mark drawn at size x size in the square's upper left, or in
    the middle of a 24 x 24 square."""
    shift = (24 - size) // 2 if centre else 0

    def small(x, y):
        x, y = x - shift, y - shift
        if not (0 <= x < size and 0 <= y < size):
            return None
        return mark(x * 24 // size, y * 24 // size)
    return small


def tag_mark(fill, edge=(150, 90, 20)):
    """A luggage tag pointing left with its hole, on 24 x 24."""
    def mark(x, y):
        body = 5 <= x <= 21 and 5 <= y <= 18 and not (x < 10 and abs(y - 11.5) > x - 4.5)
        if not body:
            return None
        if (x - 9) ** 2 + (y - 11.5) ** 2 <= 2.5:
            return None
        edge_pixel = x == 21 or y in (5, 18) or (x < 10 and abs(y - 11.5) > x - 5.5)
        return edge if edge_pixel else fill
    return mark


def photo_badge(mark):
    """The mark with a small photo at its lower right: the keyword holds photos."""
    def badged(x, y):
        if in_box(x, y, 12, 13, 23, 23):
            if on_edge(x, y, 12, 13, 23, 23):
                return DARK
            if in_box(x, y, 13, 14, 22, 22):
                if y >= 19 - (x - 13) // 2 and y >= 17:
                    return GREEN
                if (x - 20) ** 2 + (y - 16) ** 2 <= 2:
                    return YELLOW
                return SKY
        return mark(x, y)
    return badged


def photos_mark(x, y):
    """Two photos one over the other: every photo of the library."""
    if on_edge(x, y, 8, 3, 21, 14):
        return DARK
    if in_box(x, y, 8, 3, 21, 14) and not in_box(x, y, 3, 8, 16, 20):
        return SKY
    if on_edge(x, y, 3, 8, 16, 20):
        return DARK
    if in_box(x, y, 4, 9, 15, 19):
        if y >= 15 - (x - 4) // 2 and y >= 14:
            return GREEN
        if (x - 12) ** 2 + (y - 12) ** 2 <= 2:
            return YELLOW
        return SKY
    return None


def arrow_down(cx, top, bottom, colour, half=5):
    """A thick arrow pointing down with its head at `bottom`."""
    def mark(x, y):
        head_top = bottom - half
        if head_top <= y <= bottom and abs(x - cx) <= bottom - y:
            return colour
        if top <= y < head_top and abs(x - cx) <= 1:
            return colour
        return None
    return mark


def tray_mark(x, y):
    """A tray with an arrow dropping into it: the photos taken in."""
    if (y == 20 and 3 <= x <= 20) or (x in (3, 20) and 15 <= y <= 20):
        return DARK
    return arrow_down(11.5, 2, 16, BLUE)(x, y)


def calendar_mark(grid_step, pages=1):
    """A calendar leaf with its red band and a grid of days, on 24 x 24; with
    two pages a second leaf peeps out behind it."""
    def mark(x, y):
        if pages > 1 and (on_edge(x, y, 6, 1, 22, 18) and not in_box(x, y, 2, 4, 18, 21)):
            return INK
        if pages > 1 and in_box(x, y, 6, 1, 22, 18) and not in_box(x, y, 2, 4, 18, 21):
            return (220, 110, 100)
        left, top, right, bottom = (2, 4, 18, 21) if pages > 1 else (3, 3, 20, 21)
        if not in_box(x, y, left, top, right, bottom):
            return None
        if on_edge(x, y, left, top, right, bottom):
            return INK
        if y <= top + 4:
            return RED
        if (x - left) % grid_step == 0 or (y - top - 4) % grid_step == 0:
            return (170, 170, 190)
        return PAPER
    return mark


def day_mark(x, y):
    """A small leaf with one day marked, on 15 x 15."""
    if not in_box(x, y, 2, 1, 12, 13):
        return None
    if on_edge(x, y, 2, 1, 12, 13):
        return INK
    if y <= 4:
        return RED
    if in_box(x, y, 5, 7, 9, 11):
        return BLUE
    return PAPER


def folder_mark(x, y):
    """A folder with its tab, on 20 x 17."""
    tab = in_box(x, y, 2, 2, 8, 4)
    body = in_box(x, y, 2, 4, 17, 14)
    if not (tab or body):
        return None
    if (body and (x in (2, 17) or y in (4, 14))) or (tab and (y == 2 or x in (2, 8))):
        return (160, 120, 20)
    return YELLOW


# ---- the trees' state pictures

TREE_BACKGROUNDS = [(236, 234, 225), (163, 163, 204), (84, 85, 149), (236, 234, 225)]


def tree_strip(name, size, frames, mark):
    """frames pictures of size x size top to bottom: on the tree row's normal,
    hot and selected backgrounds (and the normal one again for a fourth)."""
    def pixel(x, y):
        frame = y // size
        ink = mark(x, y % size)
        return ink if ink else TREE_BACKGROUNDS[frame]
    write_bmp(name, size, size * frames, pixel)


tree_strip("CalenderTree_Year_22x22.bmp", 22, 3, shrink(calendar_mark(4, pages=2), 22))
tree_strip("CalenderTree_Month_22x22.bmp", 22, 3, shrink(calendar_mark(4), 22))
tree_strip("CalenderTree_Day_15x15.bmp", 15, 3, day_mark)

KEYWORD_MARKS = {
    "Large": tag_mark(ORANGE),
    "Middle": shrink(tag_mark((120, 190, 90), (50, 110, 40)), 20, centre=True),
    "Small": shrink(tag_mark((120, 160, 230), (40, 70, 150)), 16, centre=True),
    "All": photos_mark,
    "Imported": tray_mark,
}
for kind, mark in KEYWORD_MARKS.items():
    tree_strip("ShellTreeCategory_%s_24x24.bmp" % kind, 24, 4, mark)
    tree_strip("ShellTreeCategory_%s_WithPhoto_24x24.bmp" % kind, 24, 4, photo_badge(mark))

# The expander: collapsed (pointing right), then expanded (pointing down), on
# the expander column's colour.
EXPANDER_BACKGROUND = (139, 141, 150)


def expander(x, y):
    frame, v = divmod(y, 14)
    u = x - 2
    if frame == 0:
        inside = 0 <= u <= 4 and abs(v - 7) <= 4 - u
    else:
        inside = 5 <= v <= 9 and abs(x - 4) <= 9 - v
    return (255, 255, 255) if inside else EXPANDER_BACKGROUND


write_bmp("ExpandIcon.bmp", 9, 28, expander)

# ---- the link bar's icons: normal, hovered, hovered and pressed, pressed, on
# the bar's grey. A hovered icon is lit; a pressed one moves a pixel.
LINK_BAR = (178, 178, 178)


def link_strip(name, width, height, mark):
    def pixel(x, y):
        frame, v = divmod(y, height)
        pressed = frame in (2, 3)
        u, w = (x - 1, v - 1) if pressed else (x, v)
        ink = mark(u, w) if 0 <= u and 0 <= w else None
        if not ink:
            return LINK_BAR
        return lighter(ink) if frame in (1, 2) else ink
    write_bmp(name, width, height * 4, pixel)


def plus_badge(mark, cx, cy):
    def badged(x, y):
        if (abs(x - cx) <= 4 and abs(y - cy) <= 1) or (abs(x - cx) <= 1 and abs(y - cy) <= 4):
            return (40, 150, 60)
        if abs(x - cx) <= 5 and abs(y - cy) <= 5 and (abs(x - cx) <= 2 or abs(y - cy) <= 2):
            return (255, 255, 255)
        return mark(x, y)
    return badged


link_strip("LinkCalenderIcon_20x17.bmp", 20, 17, lambda x, y: calendar_mark(3)(x + 1, y + 2) if y < 16 else None)
link_strip("LinkFolderIcon_20x17.bmp", 20, 17, folder_mark)
link_strip("LinkCategoryIcon_20x17.bmp", 20, 17, lambda x, y: tag_mark(ORANGE)(x + 2, y + 3))
link_strip("LinkAddCategoryIcon_24x19.bmp", 24, 19, plus_badge(lambda x, y: tag_mark(ORANGE)(x + 3, y + 2), 17, 12))

# ---- buttons: six frames top to bottom (normal, hot, pressed, on, on-pressed,
# disabled), the mark drawn on each frame's face.
FACE = [(236, 238, 230), (214, 226, 246), (176, 192, 228), (204, 214, 236), (176, 192, 228), (240, 240, 238)]
RIM = [(150, 154, 142), (96, 116, 180), (72, 88, 150), (96, 116, 180), (72, 88, 150), (200, 200, 196)]


def button_strip(name, width, height, mark, left, top):
    """mark(u, v) in the button's own coordinates from (left, top)."""
    def pixel(x, y):
        frame, v = divmod(y, height)
        if x == 0 or x == width - 1 or v == 0 or v == height - 1:
            return RIM[frame]
        pressed = frame in (2, 4)
        ink = mark(x - left - pressed, v - top - pressed)
        if not ink:
            return FACE[frame]
        return grey_of(ink) if frame == 5 else ink
    write_bmp(name, width, height * 6, pixel)


def arrow_left(x, y):
    """On 14 x 14."""
    if 0 <= x <= 6 and abs(y - 7) <= x:
        return BLUE
    return BLUE if 6 <= x <= 13 and 5 <= y <= 9 else None


def arrow_right(x, y):
    return arrow_left(13 - x, y)


def arrow_up(x, y):
    return arrow_left(y, x)


button_strip("FolderPrev.bmp", 55, 29, arrow_left, 4, 7)
button_strip("FolderNext.bmp", 55, 29, arrow_right, 4, 7)
button_strip("FolderUp.bmp", 55, 29, arrow_up, 4, 7)


# The large buttons' marks, on 28 x 28 above the label.
def import_mark(x, y):
    """A memory card and the arrow that takes its photos in."""
    card = in_box(x, y, 2, 4, 13, 21) and (x - 2) + (y - 4) >= 3
    if card:
        edge = x in (2, 13) or y in (4, 21) or (x - 2) + (y - 4) == 3
        if edge:
            return DARK
        return (250, 220, 120) if in_box(x, y, 4, 15, 11, 19) else (90, 100, 130)
    if in_box(x, y, 15, 11, 19, 13):
        return GREEN
    if 20 <= x <= 24 and abs(y - 12) <= 24 - x:
        return GREEN
    return None


def rotation_mark(x, y):
    d2 = (x - 13.5) ** 2 + (y - 14) ** 2
    ring = 52 <= d2 <= 100 and not (x > 13 and y < 13)
    head = 14 <= x <= 22 and 1 <= y <= 12 and abs(y - 7) <= x - 14
    return BLUE if ring or head and x <= 20 else None


def picture_mark(x, y):
    if on_edge(x, y, 2, 4, 25, 22):
        return DARK
    if not in_box(x, y, 3, 5, 24, 21):
        return None
    if (x - 19) ** 2 + (y - 9) ** 2 <= 5:
        return YELLOW
    if y >= 12 + abs(x - 10):
        return GREEN
    if y >= 15 + abs(x - 19) // 2:
        return (60, 140, 70)
    return SKY


def slide_show_mark(x, y):
    if on_edge(x, y, 2, 3, 25, 19):
        return DARK
    if in_box(x, y, 3, 4, 24, 18):
        if 10 <= x <= 18 and abs(y - 11) <= (18 - x) * 0.6:
            return GREEN
        return PAPER
    if in_box(x, y, 13, 20, 14, 23) or in_box(x, y, 8, 24, 19, 24):
        return DARK
    return None


def print_mark(x, y):
    if in_box(x, y, 7, 2, 20, 9):
        return DARK if on_edge(x, y, 7, 2, 20, 9) else PAPER
    if in_box(x, y, 2, 9, 25, 19):
        if on_edge(x, y, 2, 9, 25, 19):
            return DARK
        return GREEN if in_box(x, y, 21, 11, 22, 12) else (150, 156, 176)
    if in_box(x, y, 7, 17, 20, 25):
        if on_edge(x, y, 7, 17, 20, 25):
            return DARK
        return INK if y in (21, 23) and 9 <= x <= 18 else PAPER
    return None


def made_by_photo_mark(x, y):
    """A card with a star: things made of photos."""
    if on_edge(x, y, 4, 2, 23, 25):
        return DARK
    if not in_box(x, y, 5, 3, 22, 24):
        return None
    # A five-pointed star by its polar outline.
    u, v = x - 13.5, y - 13
    r = math.hypot(u, v)
    angle = math.atan2(v, u) + math.pi / 2
    spoke = abs(((angle / (2 * math.pi / 5)) % 1) - 0.5) * 2
    if r <= 3.5 + 4.5 * spoke:
        return ORANGE
    return PAPER


def mail_mark(x, y):
    if on_edge(x, y, 2, 6, 25, 21):
        return DARK
    if not in_box(x, y, 3, 7, 24, 20):
        return None
    if abs((y - 7) - (x - 3) * 7 / 11) < 0.8 and x <= 14 or abs((y - 7) - (24 - x) * 7 / 11) < 0.8 and x >= 13:
        return DARK
    return PAPER


LARGE = [
    ("Import.bmp", import_mark),
    ("Rotation.bmp", rotation_mark),
    ("SingleView.bmp", picture_mark),
    ("SlideShow.bmp", slide_show_mark),
    ("Print.bmp", print_mark),
    ("MadeByPhoto.bmp", made_by_photo_mark),
    ("Mail.bmp", mail_mark),
]
for name, mark in LARGE:
    button_strip(name, 68, 48, lambda x, y, m=mark: m(x, y) if 0 <= x < 28 and 0 <= y < 28 else None, 20, 2)


# The view scene's tools: 60 x 48, the mark on 28 x 28 above the label (its
# Rotate button shares the browser's picture).
def save_mark(x, y):
    """A diskette."""
    if not in_box(x, y, 3, 3, 24, 24):
        return None
    if on_edge(x, y, 3, 3, 24, 24):
        return DARK
    if in_box(x, y, 7, 4, 20, 11):
        return PAPER if not in_box(x, y, 16, 5, 18, 9) else DARK
    if in_box(x, y, 8, 16, 19, 23):
        return (150, 156, 176)
    return BLUE


def delete_mark(x, y):
    """A waste bin."""
    if in_box(x, y, 11, 2, 16, 3) or in_box(x, y, 4, 4, 23, 6):
        return DARK
    if 8 <= y <= 25:
        inset = (y - 8) // 6
        left, right = 6 + inset, 21 - inset
        if x in (left, right) or y == 25 and left <= x <= right:
            return DARK
        if left < x < right:
            return GREY if x in (10, 13, 14, 17) else (214, 216, 222)
    return None


def zoom_mark(x, y):
    """A magnifying glass over a plus."""
    d2 = (x - 11) ** 2 + (y - 11) ** 2
    if 49 <= d2 <= 81:
        return DARK
    if d2 < 49:
        return BLUE if (abs(x - 11) <= 1 and abs(y - 11) <= 4) or (abs(y - 11) <= 1 and abs(x - 11) <= 4) else SKY
    if 17 <= x <= 25 and 17 <= y <= 25 and abs(x - y) <= 2:
        return DARK
    return None


def undo_mark(x, y):
    """An arrow turning back to the left."""
    d2 = (x - 14.5) ** 2 + (y - 15) ** 2
    ring = 52 <= d2 <= 100 and not (x < 15 and y < 14)
    head = 5 <= x <= 13 and 2 <= y <= 13 and abs(y - 8) <= 13 - x
    return BLUE if ring or head and x >= 7 else None


def revise_mark(x, y):
    """Three sliders, as for brightness, colour and sharpness."""
    for row, knob, colour in ((6, 8, ORANGE), (14, 18, GREEN), (22, 12, BLUE)):
        if in_box(x, y, knob - 2, row - 3, knob + 2, row + 3):
            return DARK if on_edge(x, y, knob - 2, row - 3, knob + 2, row + 3) else colour
        if y == row and 2 <= x <= 25:
            return DARK
    return None


def picture_edit_mark(x, y):
    """A picture and the pencil that decorates it."""
    if abs((x + y) - 27) <= 1 and 12 <= x <= 25:
        return ORANGE if x >= 15 else DARK
    if abs((x + y) - 27) == 2 and 13 <= x <= 24:
        return DARK
    if on_edge(x, y, 1, 5, 20, 22):
        return DARK
    if in_box(x, y, 2, 6, 19, 21):
        if (x - 15) ** 2 + (y - 10) ** 2 <= 4:
            return YELLOW
        if y >= 14 + abs(x - 8) // 2:
            return GREEN
        return SKY
    return None


def trim_mark(x, y):
    """The two corners of a crop."""
    if (x in (7, 8) and 2 <= y <= 20) or (y in (19, 20) and 7 <= x <= 25):
        return DARK
    if (y in (7, 8) and 2 <= x <= 20) or (x in (19, 20) and 7 <= y <= 25):
        return BLUE
    return None


VIEW_TOOLS = [
    ("Save.bmp", save_mark),
    ("Delete.bmp", delete_mark),
    ("ZoomIn.bmp", zoom_mark),
    ("Undo.bmp", undo_mark),
    ("Revise.bmp", revise_mark),
    ("Picture_Edit.bmp", picture_edit_mark),
    ("Trim.bmp", trim_mark),
]
for name, mark in VIEW_TOOLS:
    button_strip(name, 60, 48, lambda x, y, m=mark: m(x, y) if 0 <= x < 28 and 0 <= y < 28 else None, 16, 2)


# The view-mode buttons: 19 x 19, glyphs of small, middle and large pictures
# and of the list with details.
def grid_mark(count, side, gap):
    span = count * side + (count - 1) * gap
    origin = (13 - span) // 2

    def mark(x, y):
        u, v = x - origin, y - origin
        if not (0 <= u < span and 0 <= v < span):
            return None
        if u % (side + gap) < side and v % (side + gap) < side:
            return INK
        return None
    return mark


def detail_mark(x, y):
    row, v = divmod(y - 1, 4)
    if not (0 <= row < 3 and v < 3 and 0 <= y - 1):
        return None
    if 0 <= x <= 2:
        return INK
    if 4 <= x <= 12 and v == 1:
        return INK
    return None


VIEW_MODES = [
    ("ViewMultiple1.bmp", grid_mark(3, 3, 1)),
    ("ViewMultiple2.bmp", grid_mark(2, 5, 1)),
    ("ViewMultiple3.bmp", grid_mark(1, 11, 0)),
    ("ViewDetail.bmp", detail_mark),
]
for name, mark in VIEW_MODES:
    button_strip(name, 19, 19, mark, 3, 3)


# The keyword window's buttons: 74 x 32, a tag with a plus (new keyword) or a
# minus (delete), the label written beside it by the window.
def minus_badge(mark, cx, cy):
    def badged(x, y):
        if abs(x - cx) <= 4 and abs(y - cy) <= 1:
            return RED
        if abs(x - cx) <= 5 and abs(y - cy) <= 2:
            return (255, 255, 255)
        return mark(x, y)
    return badged


KEYWORD_TAG = lambda x, y: tag_mark(ORANGE)(x, y) if 0 <= x < 24 and 0 <= y < 24 else None  # noqa: E731
button_strip("RegistKeyword.bmp", 74, 32, plus_badge(KEYWORD_TAG, 18, 17), 4, 3)
button_strip("UnRegistKeyword.bmp", 74, 32, minus_badge(KEYWORD_TAG, 18, 17), 4, 3)

# ---- rows of the photo-folder and device trees: four states top to bottom
# (normal, hot, pressed, selected); pure red is see-through.
CLEAR = (255, 0, 0)


def row_strip(name, width, height, mark):
    def pixel(x, y):
        ink = mark(x, y % height)
        return ink if ink else CLEAR
    write_bmp(name, width, height * 4, pixel)


def big_folder(x, y):
    """A folder on 32 x 32."""
    return folder_mark(x * 20 // 28 - 1, y * 17 // 24 - 2) if 2 <= x < 30 and 4 <= y < 28 else None


def server_mark(screen):
    """A box with a screen colour: the kinds of media server."""
    def mark(x, y):
        if on_edge(x, y, 5, 4, 26, 27):
            return DARK
        if in_box(x, y, 6, 5, 25, 26):
            if in_box(x, y, 9, 8, 22, 16):
                return screen
            if y in (20, 23) and 9 <= x <= 22:
                return GREY
            return (210, 212, 220)
        return None
    return mark


row_strip("PhotoFolderNromal.bmp", 32, 32, big_folder)
row_strip("PhotoFolderp3.bmp", 32, 32, server_mark(SKY))
row_strip("PhotoFolderp3_.bmp", 32, 32, server_mark((190, 230, 190)))
row_strip("PhotoFolderp2.bmp", 32, 32, server_mark((240, 210, 150)))
row_strip("PhotoFolderUEtc.bmp", 32, 32, server_mark((200, 200, 200)))


def category_row(open_):
    """A category's whole row (185 x 42): a band with the tag at its left and
    a triangle that shows whether it is open."""
    def mark(x, y):
        if not in_box(x, y, 0, 2, 184, 39):
            return None
        if on_edge(x, y, 0, 2, 184, 39):
            return (150, 154, 142)
        tag = tag_mark(ORANGE)(x - 16, y - 9)
        if tag:
            return tag
        if open_ and 5 <= x <= 13 and 18 <= y <= 22 and abs(x - 9) <= 22 - y:
            return INK
        if not open_ and 7 <= x <= 11 and abs(y - 20) <= 11 - x:
            return INK
        return (236, 238, 230)
    return mark


row_strip("PhotoCategoryNormal.bmp", 185, 42, category_row(False))
row_strip("PhotoCategoryExpand.bmp", 185, 42, category_row(True))


def root_row(icon):
    """A root's whole row (185 x 26): its icon on a band, the text right of 60."""
    def mark(x, y):
        if on_edge(x, y, 0, 0, 184, 25):
            return (150, 154, 142)
        ink = icon(x - 30, y - 1) if 0 <= x - 30 < 24 and 0 <= y - 1 < 24 else None
        return ink if ink else (236, 238, 230)
    return mark


def globe(x, y):
    d2 = (x - 11.5) ** 2 + (y - 11.5) ** 2
    if d2 > 110:
        return None
    if 90 <= d2 or abs(x - 11.5) < 0.8 or abs(y - 11.5) < 0.8 or abs((x - 11.5) ** 2 / 25 + (y - 11.5) ** 2 / 110 - 1) < 0.12:
        return BLUE
    return SKY


def network(x, y):
    for left, top in ((1, 3), (13, 3)):
        if on_edge(x, y, left, top, left + 9, top + 7):
            return DARK
        if in_box(x, y, left + 1, top + 1, left + 8, top + 6):
            return SKY
    if (in_box(x, y, 5, 11, 6, 17) or in_box(x, y, 17, 11, 18, 17) or in_box(x, y, 5, 17, 18, 18)
            or in_box(x, y, 11, 18, 12, 21)):
        return DARK
    return None


row_strip("PhotoCategoryGP.bmp", 185, 26, root_row(globe))
row_strip("PhotoCategoryNetwork.bmp", 185, 26, root_row(network))

# ---- the category tabs: keywords, calendar, folders and devices, 20 x 17
# each, two frames top to bottom (on the tab's face, then on the selected
# tab's face).
WIDTH, HEIGHT = 20, 17
FACES = [(212, 215, 208), (255, 255, 255)]


def tab_tag(x, y):
    """A luggage tag with its hole: the keywords."""
    body = 5 <= x <= 17 and 4 <= y <= 12 and not (x < 8 and abs(y - 8) > x - 4)
    hole = (x - 8) ** 2 + (y - 8) ** 2 <= 1
    if hole:
        return None
    if body:
        edge = x in (5, 17) or y in (4, 12) or (x < 8 and abs(y - 8) == x - 4)
        return (150, 90, 20) if edge else (245, 190, 80)
    return None


def tab_calendar(x, y):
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


def tab_folder(x, y):
    """A folder with its tab."""
    tab = 2 <= x <= 8 and 3 <= y <= 4
    body = 2 <= x <= 17 and 5 <= y <= 14
    if not (tab or body):
        return None
    if (body and (x in (2, 17) or y in (5, 14))) or (tab and (y == 3 or x in (2, 8))):
        return (160, 120, 20)
    return (250, 210, 90)


def tab_camera(x, y):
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


def write_tab(name, mark):
    def pixel(x, y):
        face = FACES[y // HEIGHT]
        ink = mark(x, y % HEIGHT)
        return ink if ink else face
    write_bmp(name, WIDTH, HEIGHT * 2, pixel)


write_tab("Shell_Category_Category_20x17.bmp", tab_tag)
write_tab("Shell_Category_Calender_20x17.bmp", tab_calendar)
write_tab("Shell_Category_Explorer_20x17.bmp", tab_folder)
write_tab("Shell_Category_Peripheral_20x17.bmp", tab_camera)
