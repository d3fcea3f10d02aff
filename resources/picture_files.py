"""Writers shared by the scripts that make the resource library's plain
pictures (the make-pictures.py scripts in the subsystems' resource folders)."""
import os
import struct


def write_bmp(folder, name, width, height, pixel):
    """24-bit bottom-up BMP; pixel(x, y) answers (r, g, b) with y from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    filehead = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(filehead + header + data)
