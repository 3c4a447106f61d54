#!/usr/bin/env python3
"""Draws Veyra's icons and About logo and writes them under res/icons/.

Pure standard library (struct, zlib, math), so it runs anywhere Python 3 does:

    python3 tools/make_icons.py            # writes into <repo>/res/icons
    python3 tools/make_icons.py OUT_DIR    # writes elsewhere

Shapes are described as signed distance functions in pixel units (negative
inside) and rasterised with one-pixel anti-aliasing, so every size is drawn
from the same geometry instead of being scaled from a large bitmap; the small
sizes get their own stroke widths so they stay crisp.

Output (all deterministic):
    veyra.ico         program icon (128): 16, 32, 48, 256
    service_host.ico  service-host rows of the Processes tab (148): 16, 32, 48
    service.ico       rows of the Services list (131): 16, 22, 24, 32
    about_logo.png    About dialog logo (156): 246 x 34
    veyra_conf.ico    VeyraConf's program icon (128): 16, 32, 48, 256
    conf_picture.bmp  VeyraConf's picture beside its texts (130): 220 x 128
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# Signed distance functions (pixel units, negative inside)


def sd_round_rect(x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return f


def sd_circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def _segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def sd_stroke(points, half_width):
    """A polyline with round joins and caps."""
    segments = list(zip(points, points[1:]))

    def f(x, y):
        return min(_segment_distance(x, y, a[0], a[1], b[0], b[1]) for a, b in segments) - half_width

    return f


def sd_polygon(points):
    edges = list(zip(points, points[1:] + points[:1]))

    def f(x, y):
        d = min(_segment_distance(x, y, a[0], a[1], b[0], b[1]) for a, b in edges)
        inside = False
        for (ax, ay), (bx, by) in edges:
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -d if inside else d

    return f


def sd_intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def sd_subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def sd_union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


# ---------------------------------------------------------------------------
# Canvas: premultiplied RGBA floats, composited with "over"


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, shape, paint, opacity=1.0):
        """paint is an (r, g, b, a) tuple of 0..255 values, or a function of (x, y) giving one."""
        for py in range(self.height):
            y = py + 0.5
            for px in range(self.width):
                x = px + 0.5
                coverage = 0.5 - shape(x, y)
                if coverage <= 0.0:
                    continue
                coverage = min(coverage, 1.0)
                r, g, b, a = paint(x, y) if callable(paint) else paint
                alpha = a / 255.0 * coverage * opacity
                dst = self.pixels[py * self.width + px]
                keep = 1.0 - alpha
                dst[0] = r / 255.0 * alpha + dst[0] * keep
                dst[1] = g / 255.0 * alpha + dst[1] * keep
                dst[2] = b / 255.0 * alpha + dst[2] * keep
                dst[3] = alpha + dst[3] * keep

    def rgba_rows(self):
        """Straight (not premultiplied) 8-bit RGBA, top row first."""
        rows = []
        for py in range(self.height):
            row = bytearray()
            for px in range(self.width):
                r, g, b, a = self.pixels[py * self.width + px]
                if a <= 0.0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes(min(255, int(round(c / a * 255))) for c in (r, g, b))
                row.append(min(255, int(round(a * 255))))
            rows.append(bytes(row))
        return rows


def vertical_gradient(top_color, bottom_color, y0, y1):
    def paint(x, y):
        t = min(1.0, max(0.0, (y - y0) / (y1 - y0)))
        return tuple(top_color[i] + (bottom_color[i] - top_color[i]) * t for i in range(4))

    return paint


# ---------------------------------------------------------------------------
# File formats


def png_bytes(width, height, rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib_bytes(width, height, rows):
    """A 32-bit icon image: BITMAPINFOHEADER, bottom-up BGRA, then the AND mask.

    The mask still matters to code that draws icons without alpha (and to old
    image lists), so it marks exactly the fully transparent pixels."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((width + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for px in range(width):
            r, g, b, a = row[px * 4:px * 4 + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[px // 8] |= 0x80 >> (px % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, rows). Sizes up to 48 are stored as DIBs, larger as PNG,
    which is what every Windows version (and Wine) reads best."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for size, rows in images:
        blob = png_bytes(size, size, rows) if size > 48 else dib_bytes(size, size, rows)
        dim = 0 if size >= 256 else size
        entries.append(struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


# ---------------------------------------------------------------------------
# Designs

BLUE_TOP = (0x52, 0xA9, 0xF2, 255)
BLUE_BOTTOM = (0x17, 0x5C, 0xB6, 255)
BLUE_EDGE = (0x10, 0x47, 0x8F, 255)
WHITE = (255, 255, 255, 255)

# The rising graph line, in units of the tile (0..1 from the top-left corner).
GRAPH = [(0.17, 0.71), (0.35, 0.53), (0.51, 0.62), (0.68, 0.39), (0.84, 0.24)]


def draw_tile(canvas, x0, y0, size, detail):
    """Blue rounded square with a rising graph line: the program's own mark.

    detail is 0 for the tiniest sizes (no grid, no end dot), 1 for medium and 2 for large."""
    inset = 0.5 if size <= 16 else size * 0.04
    radius = max(2.5, size * 0.19)
    tile = sd_round_rect(x0 + inset, y0 + inset, x0 + size - inset, y0 + size - inset, radius)
    canvas.fill(tile, vertical_gradient(BLUE_TOP, BLUE_BOTTOM, y0, y0 + size))

    if detail >= 1:
        # Faint grid, like the graphs of the Performance tab.
        line = max(0.5, size / 128)
        for k in (1, 2, 3):
            gy = y0 + size * (0.18 + 0.19 * k)
            canvas.fill(sd_intersect(tile, sd_round_rect(x0, gy - line, x0 + size, gy + line, 0)),
                        WHITE, opacity=0.13)

    pts = [(x0 + px * size, y0 + py * size) for px, py in GRAPH]
    area = sd_intersect(tile, sd_polygon(pts + [(pts[-1][0], y0 + size), (pts[0][0], y0 + size)]))
    canvas.fill(area, WHITE, opacity=0.24)

    half = {0: 0.95, 1: size * 0.045, 2: size * 0.038}[detail]
    canvas.fill(sd_stroke(pts, half), WHITE)
    if detail >= 1:
        canvas.fill(sd_circle(pts[-1][0], pts[-1][1], half * 2.0), WHITE)

    edge = max(0.6, size / 96)
    canvas.fill(sd_subtract(tile, sd_round_rect(x0 + inset + edge, y0 + inset + edge,
                                                x0 + size - inset - edge, y0 + size - inset - edge,
                                                max(0.5, radius - edge))),
                BLUE_EDGE, opacity=0.55)


def program_icon(size):
    canvas = Canvas(size, size)
    draw_tile(canvas, 0, 0, size, 0 if size <= 16 else (1 if size <= 48 else 2))
    return canvas.rgba_rows()


def gear(cx, cy, outer, root, hole, teeth):
    """A cog: teeth narrower at the tip than at the root, and a round hole."""
    pts = []
    step = 2 * math.pi / teeth
    tip_half, root_half = step * 0.17, step * 0.27
    for i in range(teeth):
        a = i * step - math.pi / 2
        for angle, radius in ((a - root_half, root), (a - tip_half, outer),
                              (a + tip_half, outer), (a + root_half, root)):
            pts.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
        # Follow the root circle to the next tooth so the valleys are round.
        for j in range(1, 4):
            angle = a + root_half + (step - 2 * root_half) * j / 4
            pts.append((cx + root * math.cos(angle), cy + root * math.sin(angle)))
    return sd_subtract(sd_polygon(pts), sd_circle(cx, cy, hole))


def service_host_icon(size):
    """A white cog on a slate-blue tile: a process that hosts services."""
    canvas = Canvas(size, size)
    inset = 0.5 if size <= 16 else size * 0.04
    radius = max(2.5, size * 0.19)
    tile = sd_round_rect(inset, inset, size - inset, size - inset, radius)
    canvas.fill(tile, vertical_gradient((0x6F, 0x93, 0xB8, 255), (0x34, 0x58, 0x80, 255), 0, size))
    teeth = 6 if size <= 16 else 8
    c = size / 2
    canvas.fill(gear(c, c, size * 0.36, size * 0.27, size * 0.11, teeth), WHITE)
    edge = max(0.6, size / 96)
    canvas.fill(sd_subtract(tile, sd_round_rect(inset + edge, inset + edge, size - inset - edge,
                                                size - inset - edge, max(0.5, radius - edge))),
                (0x22, 0x3D, 0x5C, 255), opacity=0.55)
    return canvas.rgba_rows()


def service_icon(size):
    """A grey cog with a darker rim, small enough to sit in a list row."""
    canvas = Canvas(size, size)
    teeth = 6 if size <= 16 else 8
    c = size / 2
    outer, root, hole = size * 0.47, size * 0.36, size * 0.15
    canvas.fill(gear(c, c, outer, root, hole, teeth), (0x4E, 0x5A, 0x66, 255))
    rim = max(0.9, size / 22)
    canvas.fill(gear(c, c, outer - rim, root - rim, hole + rim, teeth),
                vertical_gradient((0xC9, 0xD1, 0xD9, 255), (0x8A, 0x96, 0xA3, 255), 0, size))
    return canvas.rgba_rows()


# Stroke letters of the wordmark in a 22 x 24 box; arcs are short polylines.
def _arc(cx, cy, r, a0, a1, n=8):
    return [(cx + r * math.cos(a0 + (a1 - a0) * i / n), cy + r * math.sin(a0 + (a1 - a0) * i / n))
            for i in range(n + 1)]


LETTERS = {
    "V": [[(1, 2), (11, 22), (21, 2)]],
    "E": [[(19, 2), (3, 2), (3, 22), (19, 22)], [(3, 12), (16, 12)]],
    "Y": [[(1, 2), (11, 12), (21, 2)], [(11, 12), (11, 22)]],
    "R": [[(3, 22), (3, 2), (12, 2)] + _arc(12, 7.5, 5.5, -math.pi / 2, math.pi / 2)[1:] + [(3, 13)],
          [(11, 13), (19, 22)]],
    "A": [[(1, 22), (11, 2), (21, 22)], [(5.5, 15), (16.5, 15)]],
}


def about_logo():
    """246 x 34: the program tile, a stroked wordmark and a thin sparkline."""
    width, height = 246, 34
    canvas = Canvas(width, height)
    draw_tile(canvas, 1, 1, 32, 1)

    ink = vertical_gradient((0x1E, 0x5B, 0xA6, 255), (0x12, 0x3C, 0x74, 255), 5, 29)
    x = 44
    for ch in "VEYRA":
        for stroke in LETTERS[ch]:
            canvas.fill(sd_stroke([(x + px, 5 + py) for px, py in stroke], 1.9), ink)
        x += 30

    spark = [(196, 24), (205, 19), (213, 22), (222, 14), (231, 16), (242, 8)]
    canvas.fill(sd_stroke(spark, 1.1), (0x3C, 0x8E, 0xE0, 255))
    canvas.fill(sd_circle(242, 8, 2.2), (0x3C, 0x8E, 0xE0, 255))
    return width, height, canvas.rgba_rows()


def conf_icon(size):
    """The program tile with three overlapping colour discs: the colour settings."""
    canvas = Canvas(size, size)
    draw_tile(canvas, 0, 0, size, 0 if size <= 16 else (1 if size <= 48 else 2))
    r = size * 0.2
    discs = ((0.38, 0.40, (0xF2, 0x4B, 0x3A, 255)), (0.62, 0.40, (0x3C, 0xC4, 0x5A, 255)),
             (0.50, 0.62, (0xFF, 0xD1, 0x3B, 255)))
    for cx, cy, colour in discs:
        canvas.fill(sd_circle(size * cx, size * cy, r + max(0.8, size / 40)), WHITE)
    for cx, cy, colour in discs:
        canvas.fill(sd_circle(size * cx, size * cy, r), colour, opacity=0.9)
    return canvas.rgba_rows()


# The graph colours of a first start (CPU, memory, disk, network), RGB.
GRAPH_COLOURS = [(0x11, 0x7D, 0xBB), (0x8B, 0x12, 0xAE), (0x4D, 0xA6, 0x0C), (0xA7, 0x4F, 0x01)]


def conf_picture():
    """220 x 128: four small graphs in the four default graph colours, as the
    colours being edited look in the task manager."""
    width, height = 220, 128
    canvas = Canvas(width, height)
    canvas.fill(sd_round_rect(0, 0, width, height, 0), WHITE)
    shapes = [
        [0.10, 0.35, 0.25, 0.60, 0.45, 0.40, 0.70, 0.55, 0.50],
        [0.55, 0.56, 0.58, 0.60, 0.61, 0.62, 0.64, 0.66, 0.67],
        [0.05, 0.05, 0.70, 0.10, 0.05, 0.30, 0.05, 0.85, 0.10],
        [0.20, 0.30, 0.15, 0.45, 0.35, 0.25, 0.50, 0.30, 0.40],
    ]
    gw, gh, gap = 100, 54, 8
    for i, (colour, values) in enumerate(zip(GRAPH_COLOURS, shapes)):
        x0 = gap + (i % 2) * (gw + gap)
        y0 = gap + (i // 2) * (gh + gap)
        frame = sd_round_rect(x0, y0, x0 + gw, y0 + gh, 0)
        inner = sd_round_rect(x0 + 1, y0 + 1, x0 + gw - 1, y0 + gh - 1, 0)
        canvas.fill(sd_subtract(frame, inner), colour + (255,))
        for k in (1, 2, 3):
            gy = y0 + gh * k / 4
            canvas.fill(sd_intersect(inner, sd_round_rect(x0, gy - 0.5, x0 + gw, gy + 0.5, 0)),
                        colour + (255,), opacity=0.19)
        pts = [(x0 + 1 + (gw - 2) * j / (len(values) - 1), y0 + gh - 1 - (gh - 2) * v)
               for j, v in enumerate(values)]
        area = sd_intersect(inner, sd_polygon(pts + [(x0 + gw - 1, y0 + gh), (x0 + 1, y0 + gh)]))
        canvas.fill(area, colour + (255,), opacity=0.08)
        canvas.fill(sd_intersect(inner, sd_stroke(pts, 0.7)), colour + (255,))
    return width, height, canvas.rgba_rows()


def bmp_bytes(width, height, rows):
    """A 24-bit bottom-up BMP of opaque rows (alpha dropped)."""
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for px in range(width):
            r, g, b, a = row[px * 4:px * 4 + 4]
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40) + header + bytes(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "res", "icons")
    os.makedirs(out_dir, exist_ok=True)

    outputs = {
        "veyra.ico": ico_bytes([(s, program_icon(s)) for s in (16, 32, 48, 256)]),
        "service_host.ico": ico_bytes([(s, service_host_icon(s)) for s in (16, 32, 48)]),
        "service.ico": ico_bytes([(s, service_icon(s)) for s in (16, 22, 24, 32)]),
    }
    w, h, rows = about_logo()
    outputs["about_logo.png"] = png_bytes(w, h, rows)
    outputs["veyra_conf.ico"] = ico_bytes([(s, conf_icon(s)) for s in (16, 32, 48, 256)])
    w, h, rows = conf_picture()
    outputs["conf_picture.bmp"] = bmp_bytes(w, h, rows)

    for name, data in outputs.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
