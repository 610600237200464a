#!/usr/bin/env python3
"""Draws the 49 rock legend bitmaps (64 x 64, black on white, 1-bit BMP) and their resource file.

The patterns follow the usual drawing conventions of lithology columns: dots for sand, circles
for gravel, triangles for breccia, bricks for limestone, slanted bricks for dolomite, dashes for
mud and long dashes for shale; mixtures combine the parts. Run from the repository root:
    python3 scripts/make_legends.py
"""
import hashlib
import os
import struct

SIZE = 64

ROCKS = [
    ("煤", ["solid"]),
    ("砂", ["dots:8:1"]),
    ("粗砂", ["dots:10:3"]),
    ("中砂", ["dots:8:2"]),
    ("细砂", ["dots:5:1"]),
    ("粉砂", ["dots:4:1", "rows:16"]),
    ("砂砾岩", ["circles:16:4", "dots:8:1:4", "beds:16"]),
    ("砂岩", ["dots:8:1", "beds:16"]),
    ("粗砂岩", ["dots:10:3", "beds:16"]),
    ("中砂岩", ["dots:8:2", "beds:16"]),
    ("细砂岩", ["dots:5:1", "beds:16"]),
    ("粉砂质砂岩", ["dots:8:1", "dotrows:16:8", "beds:16"]),
    ("泥质砂岩", ["dots:8:1", "dashes:16:8:6", "beds:16"]),
    ("粉砂岩", ["dotrows:8:4", "beds:16"]),
    ("泥质粉砂岩", ["dotrows:16:4", "dashes:16:12:6", "beds:16"]),
    ("粘土岩（泥岩）", ["dashes:8:4:8"]),
    ("泥晶灰岩（泥状灰岩）", ["bricks:16:32", "dashes:16:8:6"]),
    ("砂质灰岩", ["bricks:16:32", "dots:8:1:4"]),
    ("含泥质灰岩", ["bricks:16:32", "dashes:32:8:6"]),
    ("泥质灰岩", ["bricks:16:32", "dashes:16:8:10"]),
    ("白云质灰岩", ["bricks:16:32", "slashes:32:8"]),
    ("泥灰岩", ["bricks:8:32", "dashes:16:4:8"]),
    ("砂质泥灰岩", ["bricks:8:32", "dashes:16:4:8", "dots:16:1:12"]),
    ("白云岩", ["slantbricks:16:32"]),
    ("砂质白云岩", ["slantbricks:16:32", "dots:8:1:4"]),
    ("泥质白云岩", ["slantbricks:16:32", "dashes:16:8:6"]),
    ("砾", ["circles:16:4"]),
    ("岩块（碎屑）", ["blocks:16:6"]),
    ("砾石", ["circles:16:6"]),
    ("砂砾石", ["circles:16:5", "dots:8:1:4"]),
    ("角砾", ["triangles:16:8"]),
    ("硅质泥岩", ["dashes:8:4:8", "vees:32:16"]),
    ("碳质泥岩", ["dashes:8:4:8", "blocks:32:4"]),
    ("角砾岩", ["triangles:16:8", "beds:16"]),
    ("砂质角砾岩", ["triangles:16:8", "dots:8:1:4", "beds:32"]),
    ("泥质角砾岩", ["triangles:16:8", "dashes:16:12:6", "beds:32"]),
    ("砾岩", ["circles:16:4", "beds:16"]),
    ("粗砾岩", ["circles:32:10", "beds:32"]),
    ("中砾岩", ["circles:16:6", "beds:32"]),
    ("细砾岩", ["circles:8:2", "beds:16"]),
    ("含角砾砾岩", ["circles:16:4", "triangles:32:8:16", "beds:32"]),
    ("砂质砾岩", ["circles:16:4", "dots:8:1:4", "beds:32"]),
    ("复成分砂岩", ["dots:8:1", "circles:32:4:16", "triangles:32:6:0", "beds:32"]),
    ("含砂粉砂岩", ["dotrows:8:4", "dots:16:2:12", "beds:16"]),
    ("含泥砂质粉砂岩", ["dotrows:8:4", "dashes:16:12:6", "dots:16:2:12", "beds:16"]),
    ("页岩", ["dashes:4:16:12"]),
    ("砂质页岩", ["dashes:8:16:12", "dots:8:1:4"]),
    ("粉砂质页岩", ["dashes:8:16:12", "dotrows:8:4:4"]),
    ("页片状灰岩", ["bricks:16:32", "rows:4"]),
]


def new_canvas():
    return [[False] * SIZE for _ in range(SIZE)]


def put(c, x, y):
    if 0 <= x < SIZE and 0 <= y < SIZE:
        c[y][x] = True


def hline(c, x0, x1, y):
    for x in range(x0, x1 + 1):
        put(c, x, y)


def vline(c, x, y0, y1):
    for y in range(y0, y1 + 1):
        put(c, x, y)


def line(c, x0, y0, x1, y1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        put(c, round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps))


def disc(c, cx, cy, r):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                put(c, x, y)


def circle(c, cx, cy, r):
    for y in range(cy - r - 1, cy + r + 2):
        for x in range(cx - r - 1, cx + r + 2):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if abs(d - r) < 0.6:
                put(c, x, y)


def draw(c, pattern):
    kind, *args = pattern.split(":")
    a = [int(v) for v in args]
    if kind == "solid":
        for y in range(SIZE):
            hline(c, 0, SIZE - 1, y)
    elif kind == "dots":  # step, size[, offset]: staggered dots
        step, size = a[0], a[1]
        off = a[2] if len(a) > 2 else step // 2
        for row, y in enumerate(range(off % step, SIZE, step)):
            shift = (step // 2) * (row % 2)
            for x in range(off % step + shift, SIZE, step):
                if size <= 1:
                    put(c, x, y)
                else:
                    disc(c, x, y, size - 1)
    elif kind == "dotrows":  # row step, dot step[, offset]: rows of dots (silt)
        step, dstep = a[0], a[1]
        off = a[2] if len(a) > 2 else step // 2
        for y in range(off, SIZE, step):
            for x in range(1, SIZE, dstep):
                put(c, x, y)
    elif kind == "rows":  # step: thin continuous lines
        for y in range(a[0] - 1, SIZE, a[0]):
            hline(c, 0, SIZE - 1, y)
    elif kind == "beds":  # step: bedding lines
        for y in range(a[0] - 1, SIZE, a[0]):
            hline(c, 0, SIZE - 1, y)
    elif kind == "dashes":  # row step, dash length, gap[, offset]: staggered dashes (mud, shale)
        step, length, gap = a[0], a[1], a[2]
        off = a[3] if len(a) > 3 else step // 2
        for row, y in enumerate(range(off % step, SIZE, step)):
            shift = ((length + gap) // 2) * (row % 2)
            for x in range(shift - (length + gap), SIZE, length + gap):
                hline(c, max(0, x), min(SIZE - 1, x + length - 1), y)
    elif kind == "bricks":  # course height, brick length: limestone
        h, w = a[0], a[1]
        for row, y in enumerate(range(0, SIZE, h)):
            hline(c, 0, SIZE - 1, y + h - 1)
            shift = (w // 2) * (row % 2)
            for x in range(shift, SIZE, w):
                vline(c, x, y, y + h - 1)
    elif kind == "slantbricks":  # course height, brick length: dolomite
        h, w = a[0], a[1]
        for row, y in enumerate(range(0, SIZE, h)):
            hline(c, 0, SIZE - 1, y + h - 1)
            shift = (w // 2) * (row % 2)
            for x in range(shift, SIZE + w, w):
                line(c, x, y + h - 1, x + h // 2, y)
    elif kind == "slashes":  # step, length: short oblique strokes
        step, length = a[0], a[1]
        for y in range(step // 4, SIZE, step // 2):
            for x in range(step // 4 + (y // (step // 2)) % 2 * (step // 2), SIZE, step):
                line(c, x, y + length // 2, x + length // 2, y)
    elif kind == "circles":  # step, radius[, offset]: pebbles
        step, r = a[0], a[1]
        off = a[2] if len(a) > 2 else step // 2
        for row, y in enumerate(range(off % step, SIZE + step, step)):
            shift = (step // 2) * (row % 2)
            for x in range(off % step + shift - step, SIZE + step, step):
                circle(c, x, y, r)
    elif kind == "triangles":  # step, size[, offset]: angular fragments
        step, s = a[0], a[1]
        off = a[2] if len(a) > 2 else step // 2
        for row, y in enumerate(range(off % step, SIZE + step, step)):
            shift = (step // 2) * (row % 2)
            for x in range(off % step + shift - step, SIZE + step, step):
                line(c, x - s // 2, y + s // 3, x + s // 2, y + s // 3)
                line(c, x - s // 2, y + s // 3, x, y - 2 * s // 3)
                line(c, x + s // 2, y + s // 3, x, y - 2 * s // 3)
    elif kind == "blocks":  # step, size: filled squares
        step, s = a[0], a[1]
        for row, y in enumerate(range(step // 2, SIZE, step)):
            shift = (step // 2) * (row % 2)
            for x in range(step // 4 + shift, SIZE, step):
                for yy in range(y - s // 2, y + s // 2):
                    hline(c, x - s // 2, x + s // 2 - 1, yy)
    elif kind == "vees":  # step, size: chert marks
        step, s = a[0], a[1]
        for row, y in enumerate(range(step // 4, SIZE, step // 2)):
            shift = (step // 2) * (row % 2)
            for x in range(step // 4 + shift, SIZE, step):
                line(c, x - s // 4, y - s // 4, x, y + s // 4)
                line(c, x + s // 4, y - s // 4, x, y + s // 4)
    else:
        raise ValueError(kind)


def frame(c):
    hline(c, 0, SIZE - 1, 0)
    hline(c, 0, SIZE - 1, SIZE - 1)
    vline(c, 0, 0, SIZE - 1)
    vline(c, SIZE - 1, 0, SIZE - 1)


def bmp_1bit(c):
    row_bytes = ((SIZE + 31) // 32) * 4
    data = bytearray()
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        row = bytearray(row_bytes)
        for x in range(SIZE):
            if not c[y][x]:  # palette index 1 is white
                row[x // 8] |= 0x80 >> (x % 8)
        data += row
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 1, 0, len(data), 2835, 2835, 2, 2)
    return header + info + palette + bytes(data)


def main():
    out_dir = os.path.join("resources", "legends")
    os.makedirs(out_dir, exist_ok=True)
    seen = {}
    qrc = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/rock">']
    for i, (name, parts) in enumerate(ROCKS, start=1):
        c = new_canvas()
        for part in parts:
            draw(c, part)
        frame(c)
        blob = bmp_1bit(c)
        digest = hashlib.sha1(blob).hexdigest()
        if digest in seen:
            raise SystemExit(f"{name} draws the same picture as {seen[digest]}")
        seen[digest] = name
        file_name = f"rock_{i:02d}.bmp"
        with open(os.path.join(out_dir, file_name), "wb") as f:
            f.write(blob)
        qrc.append(f'    <file alias="Resources/symbol/{name}.bmp">legends/{file_name}</file>')
    qrc += ["</qresource>", "</RCC>", ""]
    assert len(ROCKS) == 49
    with open(os.path.join("resources", "legends.qrc"), "w", encoding="utf-8") as f:
        f.write("\n".join(qrc))


if __name__ == "__main__":
    main()
