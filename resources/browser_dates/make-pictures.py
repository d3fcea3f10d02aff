"""Draws the calendar bar's count-bar pattern (run by hand; commit the result)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from picture_files import write_bmp  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))


def stripes(x, y):
    # Diagonal stripes of two blues, four pixels wide.
    return (120, 150, 205) if (x + y) % 8 < 4 else (90, 120, 185)


write_bmp(here, "count_bar.bmp", 8, 8, stripes)
