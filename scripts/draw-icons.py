#!/usr/bin/env python3
"""Draws the element icons and the route marker of the schematic (the project's own simple
artwork) into src/model/resources/icons as PNG files. Run again after changing a drawing."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), '..', 'src', 'model', 'resources', 'icons')
SS = 4  # samples per pixel side


def png(path, w, h, pixels):
    raw = b''.join(b'\0' + bytes(sum((list(pixels[y * w + x]) for x in range(w)), [])) for y in range(h))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def render(w, h, shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b)) painted in order; x, y in pixels."""
    pixels = []
    for py in range(h):
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x, y = px + (sx + 0.5) / SS, py + (sy + 0.5) / SS
                    col = None
                    for inside, c in shapes:
                        if inside(x, y):
                            col = c
                    if col is not None:
                        acc[0] += col[0]
                        acc[1] += col[1]
                        acc[2] += col[2]
                        acc[3] += 1
            n = acc[3]
            if n == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append((round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), round(255 * n / SS / SS)))
    return pixels


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, t):
    return lambda x, y: (r - t) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(l, t, r, b):
    return lambda x, y: l <= x <= r and t <= y <= b


def frame(l, t, r, b, th):
    return lambda x, y: rect(l, t, r, b)(x, y) and not rect(l + th, t + th, r - th, b - th)(x, y)


def poly(pts):
    def inside(x, y):
        c = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def line(x1, y1, x2, y2, th):
    def inside(x, y):
        dx, dy = x2 - x1, y2 - y1
        t = max(0, min(1, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - x1 - t * dx, y - y1 - t * dy) <= th / 2
    return inside


WHITE, BLACK = (255, 255, 255), (30, 30, 30)
BLUE, DARK_BLUE = (40, 110, 210), (20, 60, 140)
RED, ORANGE, GREEN, GREY = (210, 40, 40), (235, 140, 20), (40, 150, 70), (150, 150, 150)

ICONS = {
    # A pump: a circle with a triangle pointing right.
    'ICON_PNS': [(circle(13, 13, 12), DARK_BLUE), (circle(13, 13, 10.5), BLUE), (poly([(9, 7), (20, 13), (9, 19)]), WHITE)],
    # A valve: two triangles meeting at their tips, on a stem.
    'ICON_ZAD': [(poly([(2, 7), (13, 13), (2, 19)]), BLACK), (poly([(24, 7), (13, 13), (24, 19)]), BLACK),
                 (line(13, 13, 13, 4, 2), BLACK), (rect(8, 2, 18, 5), BLACK)],
    # A regulator: a valve under a diaphragm dome.
    'ICON_REG': [(poly([(2, 12), (13, 18), (2, 24)]), BLACK), (poly([(24, 12), (13, 18), (24, 24)]), BLACK),
                 (line(13, 18, 13, 9, 2), BLACK), (poly([(5, 9), (21, 9), (18, 3), (8, 3)]), ORANGE)],
    # A boiler house: a building with a chimney and a flame.
    'ICON_ISTOK': [(rect(3, 12, 23, 24), (120, 60, 40)), (rect(16, 3, 20, 12), (90, 45, 30)),
                   (poly([(8, 22), (13, 13), (18, 22)]), ORANGE), (poly([(11, 22), (13, 17), (15, 22)]), (255, 220, 60))],
    # A treatment plant: a drop above a basin.
    'ICON_DRAINCLEAR': [(rect(2, 18, 24, 24), GREEN), (circle(13, 11, 5.5), BLUE), (poly([(8, 9.5), (13, 1), (18, 9.5)]), BLUE)],
    # A reservoir: a tank with water inside.
    'ICON_RESERVUAR': [(rect(3, 4, 23, 24), DARK_BLUE), (rect(5, 6, 21, 22), WHITE), (rect(5, 12, 21, 22), BLUE),
                       (line(7, 15, 19, 15, 1), WHITE)],
    # A chamber left out of the calculation: a grey well crossed out.
    'ICON_TK_NOT_CALC': [(frame(3, 3, 23, 23, 2.5), GREY), (line(5, 5, 21, 21, 3), RED), (line(21, 5, 5, 21, 3), RED)],
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shapes in ICONS.items():
        png(os.path.join(OUT, name + '.png'), 26, 26, render(26, 26, shapes))
    # The route marker: a red pin with a white eye, its tip at the bottom centre.
    pin = [(poly([(8.5, 27), (0.5, 11), (0.5, 0.5), (16.5, 0.5), (16.5, 11)]), BLACK),
           (poly([(8.5, 25), (1.5, 11), (1.5, 1.5), (15.5, 1.5), (15.5, 11)]), RED), (circle(8.5, 8, 4.5), WHITE)]
    png(os.path.join(OUT, 'Marker.png'), 17, 27, render(17, 27, pin))


if __name__ == '__main__':
    main()
