#!/usr/bin/env python3
"""Renders Tessellon's icon from its SVG into the PNG sizes of the hicolor theme.

The SVG, data/icons/hicolor/scalable/apps/tessellon.svg, is the one drawing; this script
reads it and writes data/icons/hicolor/NxN/apps/tessellon.png for N = 16, 24, 32, 48, 64,
128 and 256, so the PNGs always show the same geometry. The generated files are committed:
the build needs neither this script nor anything it uses.

Run it from anywhere after changing the SVG, then look at the PNGs and commit them:

    python3 scripts/draw_icon.py

Only the Python standard library is used. It reads the small part of SVG the icon uses:
<rect> (with rx), <circle> and <polygon>, each with a flat #rrggbb fill, and <g> clipped by a
<clipPath> made of those shapes. Anything else stops it with a message, so a shape that
would silently be left out of the PNGs cannot slip in.

Anti-aliasing: every pixel row is sampled on 16 sub-rows; on each sub-row a shape is a set
of spans whose exact horizontal overlap with each pixel gives that pixel's coverage.
"""

import math
import pathlib
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SUB_ROWS = 16
SVG_NS = "{http://www.w3.org/2000/svg}"

ROOT = pathlib.Path(__file__).resolve().parent.parent
ICONS = ROOT / "data" / "icons" / "hicolor"
SOURCE = ICONS / "scalable" / "apps" / "tessellon.svg"


# --- shapes: each answers the spans [x0, x1) it covers on the horizontal line at y ---------


class Rect:
    def __init__(self, x, y, width, height, rx=0.0):
        self.x0, self.y0, self.x1, self.y1 = x, y, x + width, y + height
        self.r = min(rx, width / 2, height / 2)

    def spans(self, y):
        if y < self.y0 or y >= self.y1:
            return []
        inset = 0.0
        if self.r > 0:
            dy = max(self.y0 + self.r - y, y - (self.y1 - self.r), 0.0)
            if dy > 0:
                inset = self.r - math.sqrt(max(self.r * self.r - dy * dy, 0.0))
        return [(self.x0 + inset, self.x1 - inset)]


class Circle:
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def spans(self, y):
        dy = y - self.cy
        if abs(dy) >= self.r:
            return []
        dx = math.sqrt(self.r * self.r - dy * dy)
        return [(self.cx - dx, self.cx + dx)]


class Polygon:
    """A closed polygon filled by the even-odd rule."""

    def __init__(self, points):
        self.edges = list(zip(points, points[1:] + points[:1]))

    def spans(self, y):
        crossings = []
        for (xa, ya), (xb, yb) in self.edges:
            if (ya <= y < yb) or (yb <= y < ya):
                crossings.append(xa + (y - ya) * (xb - xa) / (yb - ya))
        crossings.sort()
        return list(zip(crossings[0::2], crossings[1::2]))


def union(spans):
    merged = []
    for a, b in sorted(s for s in spans if s[1] > s[0]):
        if merged and a <= merged[-1][1]:
            merged[-1] = (merged[-1][0], max(merged[-1][1], b))
        else:
            merged.append((a, b))
    return merged


def intersect(first, second):
    result = []
    for a0, a1 in first:
        for b0, b1 in second:
            lo, hi = max(a0, b0), min(a1, b1)
            if hi > lo:
                result.append((lo, hi))
    return result


class Clipped:
    """A shape seen only where one of the clip shapes is."""

    def __init__(self, shape, clip_shapes):
        self.shape, self.clip_shapes = shape, clip_shapes

    def spans(self, y):
        clip = union([s for c in self.clip_shapes for s in c.spans(y)])
        return intersect(union(self.shape.spans(y)), clip)


# --- reading the SVG ------------------------------------------------------------------------


def fail(message):
    sys.exit(f"draw_icon.py: {SOURCE.name}: {message}")


def number(element, name, default=None):
    value = element.get(name)
    if value is None:
        if default is None:
            fail(f"<{local(element)}> needs {name}")
        return default
    return float(value)


def local(element):
    return element.tag.replace(SVG_NS, "")


def read_shape(element):
    kind = local(element)
    if kind == "rect":
        return Rect(number(element, "x", 0.0), number(element, "y", 0.0),
                    number(element, "width"), number(element, "height"),
                    number(element, "rx", 0.0))
    if kind == "circle":
        return Circle(number(element, "cx"), number(element, "cy"), number(element, "r"))
    if kind == "polygon":
        values = [float(v) for v in element.get("points", "").replace(",", " ").split()]
        if len(values) < 6 or len(values) % 2:
            fail("<polygon> needs three or more points")
        return Polygon(list(zip(values[0::2], values[1::2])))
    fail(f"<{kind}> is not a shape this script draws")


def read_fill(element):
    fill = element.get("fill", "")
    if len(fill) != 7 or not fill.startswith("#"):
        fail(f"<{local(element)}> needs a fill written #rrggbb, not {fill!r}")
    return tuple(int(fill[i:i + 2], 16) / 255 for i in (1, 3, 5))


def read_layers(path):
    """The painted shapes in drawing order, as (shape, (r, g, b)), and the viewBox size."""
    root = ElementTree.parse(path).getroot()
    view = [float(v) for v in root.get("viewBox", "").split()]
    if len(view) != 4 or view[0] != 0 or view[1] != 0 or view[2] != view[3]:
        fail("the viewBox must be a square starting at 0 0")
    clips = {}
    layers = []
    for element in root:
        kind = local(element)
        if kind == "defs":
            for clip in element:
                if local(clip) != "clipPath":
                    fail(f"<defs> holds <{local(clip)}>; only <clipPath> is read")
                clips[clip.get("id")] = [read_shape(s) for s in clip]
        elif kind == "g":
            reference = element.get("clip-path", "")
            name = reference[len("url(#"):-1] if reference.startswith("url(#") else None
            if name not in clips:
                fail(f"<g> needs a clip-path naming a <clipPath> above it, not {reference!r}")
            for child in element:
                layers.append((Clipped(read_shape(child), clips[name]), read_fill(child)))
        else:
            layers.append((read_shape(element), read_fill(element)))
    return layers, view[2]


# --- rendering and PNG writing --------------------------------------------------------------


def render(layers, view_size, size):
    """Premultiplied RGBA floats, row after row, of the drawing at size x size pixels."""
    scale = size / view_size
    pixels = [[0.0] * (4 * size) for _ in range(size)]
    for shape, (red, green, blue) in layers:
        for row in range(size):
            coverage = [0.0] * size
            touched = False
            for sub in range(SUB_ROWS):
                y = (row + (sub + 0.5) / SUB_ROWS) / scale
                for a, b in shape.spans(y):
                    a, b = max(a * scale, 0.0), min(b * scale, float(size))
                    if b <= a:
                        continue
                    touched = True
                    for column in range(int(a), min(math.ceil(b), size)):
                        overlap = min(b, column + 1) - max(a, column)
                        coverage[column] += overlap / SUB_ROWS
            if not touched:
                continue
            line = pixels[row]
            for column, alpha in enumerate(coverage):
                if alpha <= 0:
                    continue
                alpha = min(alpha, 1.0)
                keep = 1.0 - alpha
                i = 4 * column
                line[i] = red * alpha + line[i] * keep
                line[i + 1] = green * alpha + line[i + 1] * keep
                line[i + 2] = blue * alpha + line[i + 2] * keep
                line[i + 3] = alpha + line[i + 3] * keep
    return pixels


def png_bytes(pixels, size):
    raw = bytearray()
    for line in pixels:
        raw.append(0)  # filter: none
        for i in range(0, 4 * size, 4):
            alpha = line[i + 3]
            if alpha <= 0:
                raw += b"\0\0\0\0"
                continue
            raw += bytes(min(255, round(line[i + k] / alpha * 255)) for k in range(3))
            raw.append(min(255, round(alpha * 255)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    layers, view_size = read_layers(SOURCE)
    for size in SIZES:
        target = ICONS / f"{size}x{size}" / "apps" / "tessellon.png"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(png_bytes(render(layers, view_size, size), size))
        print(target.relative_to(ROOT))


if __name__ == "__main__":
    main()
