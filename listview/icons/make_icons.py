#!/usr/bin/env python3
"""Draws the list view's status icons and writes them as .ico files next to this script.

Each picture is a function of a point in the unit square that gives a colour or None
(transparent); it is sampled at every pixel centre for each size the icon carries. Run it again
after changing a picture: python3 make_icons.py
"""
import math
import os
import struct

VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
CUBE = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PALETTE8 = VGA + CUBE + [(i * 10, i * 10, i * 10) for i in range(256 - 16 - 216)]

BLACK, WHITE, GREY, DARK = (0, 0, 0), (255, 255, 255), (192, 192, 192), (128, 128, 128)
RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 128, 0), (0, 0, 255), (255, 255, 0)
LIME, NAVY, BROWN, ORANGE = (0, 255, 0), (0, 0, 128), (128, 128, 0), (255, 153, 0)


def disc(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def box(x, y, x0, y0, x1, y1):
    return x0 <= x <= x1 and y0 <= y <= y1


def line(x, y, x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2


def triangle(x, y, points):
    (ax, ay), (bx, by), (cx, cy) = points
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def check(x, y, colour):
    if line(x, y, 0.18, 0.55, 0.42, 0.8, 0.16) or line(x, y, 0.42, 0.8, 0.85, 0.22, 0.16):
        return colour
    return None


def page(inner):
    def draw(x, y):
        if not box(x, y, 0.18, 0.08, 0.82, 0.92):
            return None
        if not box(x, y, 0.25, 0.14, 0.75, 0.86):
            return BLACK
        return (inner(x, y) if inner else None) or WHITE
    return draw


def text_lines(x, y):
    for top in (0.25, 0.42, 0.59):
        if box(x, y, 0.31, top, 0.69, top + 0.06):
            return NAVY
    return None


def star(x, y):
    angle = math.atan2(y - 0.52, x - 0.5)
    radius = math.hypot(x - 0.5, y - 0.52)
    k = (angle + math.pi / 2) % (2 * math.pi / 5) / (2 * math.pi / 5)
    limit = 0.2 + 0.26 * abs(1 - 2 * k) ** 1.6
    if radius <= limit:
        return YELLOW if radius <= limit - 0.06 else BROWN
    return None


def flag(x, y):
    if box(x, y, 0.2, 0.08, 0.28, 0.92):
        return BLACK
    if box(x, y, 0.28, 0.12, 0.82, 0.5):
        return RED
    return None


def sort_arrow(up):
    def draw(x, y):
        points = [(0.5, 0.22), (0.15, 0.75), (0.85, 0.75)] if up else \
            [(0.5, 0.78), (0.15, 0.25), (0.85, 0.25)]
        return DARK if triangle(x, y, points) else None
    return draw


def neutral(x, y):
    if disc(x, y, 0.5, 0.5, 0.2):
        return DARK if not disc(x, y, 0.5, 0.5, 0.12) else GREY
    return None


def question(x, y):
    if not disc(x, y, 0.5, 0.5, 0.46):
        return None
    ring = math.hypot(x - 0.5, y - 0.36)
    if 0.1 <= ring <= 0.2 and not (x < 0.5 and y > 0.36):
        return WHITE
    if box(x, y, 0.44, 0.48, 0.56, 0.64) or box(x, y, 0.44, 0.72, 0.56, 0.82):
        return WHITE
    return BLUE


def microphone(x, y):
    if box(x, y, 0.38, 0.1, 0.62, 0.55) and (disc(x, y, 0.5, 0.22, 0.12) or y >= 0.22):
        return DARK
    if line(x, y, 0.5, 0.7, 0.5, 0.88, 0.08) or line(x, y, 0.3, 0.88, 0.7, 0.88, 0.08):
        return BLACK
    r = math.hypot(x - 0.5, y - 0.45)
    if 0.2 <= r <= 0.27 and y >= 0.45:
        return BLACK
    return None


def pencil(x, y):
    if line(x, y, 0.25, 0.75, 0.8, 0.2, 0.2):
        if line(x, y, 0.25, 0.75, 0.35, 0.65, 0.2):
            return BLACK
        return YELLOW if not line(x, y, 0.7, 0.3, 0.8, 0.2, 0.2) else RED
    return None


def signed(x, y):
    inner = page(text_lines)(x, y)
    return check(x, y, GREEN) if check(x, y, GREEN) else inner


def new_burst(x, y):
    angle = math.atan2(y - 0.5, x - 0.5)
    r = math.hypot(x - 0.5, y - 0.5)
    if r <= 0.34 + 0.12 * math.cos(8 * angle):
        if box(x, y, 0.3, 0.42, 0.7, 0.58):
            return RED
        return YELLOW
    return None


def fill_circle(fraction, colour):
    def draw(x, y):
        if not disc(x, y, 0.5, 0.5, 0.42):
            return None
        if not disc(x, y, 0.5, 0.5, 0.34):
            return BLACK
        return colour if y >= 0.84 - 0.68 * fraction else WHITE
    return draw


def fill_box(fraction):
    def draw(x, y):
        if not box(x, y, 0.1, 0.2, 0.9, 0.85):
            return None
        if not box(x, y, 0.17, 0.27, 0.83, 0.78) or box(x, y, 0.1, 0.2, 0.9, 0.3):
            return BLACK
        return BROWN if x <= 0.17 + 0.66 * fraction else WHITE
    return draw


def hourglass(x, y):
    if box(x, y, 0.2, 0.08, 0.8, 0.16) or box(x, y, 0.2, 0.84, 0.8, 0.92):
        return BLACK
    if triangle(x, y, [(0.28, 0.16), (0.72, 0.16), (0.5, 0.5)]) or \
            triangle(x, y, [(0.28, 0.84), (0.72, 0.84), (0.5, 0.5)]):
        return ORANGE if y > 0.6 or y < 0.3 else YELLOW
    return None


def processing(x, y):
    r = math.hypot(x - 0.5, y - 0.5)
    angle = math.degrees(math.atan2(y - 0.5, x - 0.5)) % 360
    if 0.24 <= r <= 0.38 and not (330 <= angle or angle <= 20) and not (150 <= angle <= 200):
        return BLUE
    if triangle(x, y, [(0.78, 0.5), (0.96, 0.5), (0.87, 0.66)]) or \
            triangle(x, y, [(0.22, 0.5), (0.04, 0.5), (0.13, 0.34)]):
        return BLUE
    return None


def failed(x, y):
    if line(x, y, 0.2, 0.2, 0.8, 0.8, 0.2) or line(x, y, 0.8, 0.2, 0.2, 0.8, 0.2):
        return RED
    return None


def success(x, y):
    if disc(x, y, 0.5, 0.5, 0.46):
        return check(x, y, WHITE) or GREEN
    return None


def cancelled(x, y):
    r = math.hypot(x - 0.5, y - 0.5)
    if 0.3 <= r <= 0.44 or (r < 0.44 and line(x, y, 0.25, 0.25, 0.75, 0.75, 0.13)):
        return DARK
    return None


def priority_arrow(up, colour):
    def draw(x, y):
        head = [(0.5, 0.1), (0.15, 0.5), (0.85, 0.5)] if up else \
            [(0.5, 0.9), (0.15, 0.5), (0.85, 0.5)]
        stem = box(x, y, 0.38, 0.5, 0.62, 0.9) if up else box(x, y, 0.38, 0.1, 0.62, 0.5)
        return colour if triangle(x, y, head) or stem else None
    return draw


def priority_medium(x, y):
    if box(x, y, 0.15, 0.3, 0.85, 0.44) or box(x, y, 0.15, 0.56, 0.85, 0.7):
        return ORANGE
    return None


def cube(x, y):
    if triangle(x, y, [(0.5, 0.1), (0.1, 0.3), (0.9, 0.3)]) or \
            triangle(x, y, [(0.5, 0.5), (0.1, 0.3), (0.9, 0.3)]):
        return (153, 204, 255)
    if x <= 0.5 and triangle(x, y, [(0.1, 0.3), (0.5, 0.5), (0.1, 0.72)]) or \
            x <= 0.5 and triangle(x, y, [(0.5, 0.5), (0.5, 0.92), (0.1, 0.72)]):
        return (51, 102, 204)
    if x >= 0.5 and triangle(x, y, [(0.9, 0.3), (0.5, 0.5), (0.9, 0.72)]) or \
            x >= 0.5 and triangle(x, y, [(0.5, 0.5), (0.5, 0.92), (0.9, 0.72)]):
        return NAVY
    return None


def slices(count, thickness):
    def draw(x, y):
        step = 0.8 / count
        for i in range(count):
            top = 0.1 + i * step
            if box(x, y, 0.12, top, 0.88, top + thickness):
                return (51, 102, 204)
        return None
    return draw


STANDARD = [(32, 4), (16, 4)]
ICONS = {
    201: (sort_arrow(True), STANDARD),
    202: (sort_arrow(False), STANDARD),
    209: (neutral, STANDARD),
    211: (flag, STANDARD),
    212: (star, STANDARD),
    213: (page(None), STANDARD),
    214: (page(text_lines), STANDARD),
    215: (signed, STANDARD),
    216: (question, STANDARD),
    217: (microphone, STANDARD),
    218: (lambda x, y: check(x, y, GREEN), STANDARD),
    219: (pencil, STANDARD),
    220: (fill_circle(1.0, LIME), [(16, 8)]),
    221: (fill_circle(0.5, LIME), [(16, 8)]),
    222: (fill_circle(0.0, LIME), [(16, 8)]),
    223: (fill_box(1.0), [(16, 8)]),
    224: (fill_box(0.5), [(16, 8)]),
    225: (fill_box(0.0), [(16, 8)]),
    240: (new_burst, [(32, 4)]),
    241: (success, [(16, 8), (16, 24)]),
    242: (failed, [(16, 8), (16, 24)]),
    243: (hourglass, [(16, 8), (16, 24)]),
    244: (processing, [(16, 8), (16, 24)]),
    245: (cancelled, [(16, 8), (16, 24)]),
    246: (priority_arrow(False, BLUE), [(16, 8)]),
    249: (priority_medium, [(16, 8)]),
    250: (priority_arrow(True, RED), [(16, 8)]),
    253: (slices(2, 0.3), [(16, 8)]),
    254: (cube, [(16, 8)]),
    255: (slices(4, 0.12), [(16, 8)]),
    256: (slices(8, 0.05), [(16, 8)]),
}


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], colour)))


def render(draw, size):
    # Rows bottom-up, as bitmaps store them.
    return [[draw((col + 0.5) / size, (row + 0.5) / size) for col in range(size)]
            for row in reversed(range(size))]


def pack_rows(rows, bits):
    data = bytearray()
    for row in rows:
        raw = bytearray()
        if bits == 24:
            for pixel in row:
                raw += bytes(reversed(pixel))
        else:
            acc, filled = 0, 0
            for value in row:
                acc = (acc << bits) | value
                filled += bits
                if filled == 8:
                    raw.append(acc)
                    acc, filled = 0, 0
            if filled:
                raw.append(acc << (8 - filled))
        raw += bytes((-len(raw)) % 4)
        data += raw
    return data


def image(draw, size, bits):
    pixels = render(draw, size)
    palette = VGA if bits == 4 else PALETTE8 if bits == 8 else []
    if bits == 24:
        colour_rows = [[p or (0, 0, 0) for p in row] for row in pixels]
    else:
        colour_rows = [[nearest(palette, p) if p else 0 for p in row] for row in pixels]
    mask_rows = [[0 if p else 1 for p in row] for row in pixels]
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         len(palette) if palette else 0, 0)
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + table + pack_rows(colour_rows, bits) + pack_rows(mask_rows, 1)


def ico(draw, formats):
    images = [image(draw, size, bits) for size, bits in formats]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, bits), data in zip(formats, images):
        colours = 16 if bits == 4 else 0
        out += struct.pack('<BBBBHHII', size % 256, size % 256, colours, 0, 1, bits, len(data),
                           offset)
        offset += len(data)
    return out + b''.join(images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for number, (draw, formats) in ICONS.items():
        with open(os.path.join(here, f'{number}.ico'), 'wb') as f:
            f.write(ico(draw, formats))


if __name__ == '__main__':
    main()
