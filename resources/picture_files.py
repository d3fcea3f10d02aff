"""Writers shared by the scripts that make the resource library's plain
pictures (the make-pictures.py scripts in the subsystems' resource folders)."""
import os
import struct
import zlib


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


def png_bytes(rows):
    """An 8-bit RGBA PNG of rows of (r, g, b, a) pixels, top row first."""
    height = len(rows)
    width = len(rows[0]) if rows else 0
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_png(folder, name, rows):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(png_bytes(rows))


def mix(a, b, t):
    """The colour a fraction t (clamped to 0..1) of the way from a to b."""
    t = min(1.0, max(0.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def inside_rounded(x, y, left, top, right, bottom, radius):
    """Whether (x, y) lies in the rectangle with corners rounded by radius."""
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def supersample(width, height, sample, samples=4):
    """Rows of (r, g, b, a) pixels: sample(x, y) answers the colour and the
    coverage (0 to 1) of a point in pixel units; each pixel averages a grid of
    samples x samples points, so that edges come out smooth."""
    rows = []
    n = samples * samples
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    colour, cover = sample(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                    if cover > 0:
                        r += colour[0] * cover
                        g += colour[1] * cover
                        b += colour[2] * cover
                        a += cover
            if a > 0:
                row.append((round(r / a), round(g / a), round(b / a), min(255, round(255 * a / n))))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def write_cursor(folder, name, hotspot, rows):
    """A 32-bit cursor of rows of (r, g, b, a) pixels, top row first, with its
    hot spot (x, y); the mask leaves the clear pixels transparent."""
    height = len(rows)
    width = len(rows[0])
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((width + 31) // 32) * 4
    for y in range(height - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(rows[y]):
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(directory + entry + image)
