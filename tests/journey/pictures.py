"""PNG files written and read with the standard library (zlib) alone.

The journeys' pictures say where each row came from: row y of a counted
picture is coloured (y mod 256, y div 256 mod 256, 90), so the rows of an
uploaded strip tell which rows of the picture it holds.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Bytes per pixel of the 8-bit colour types.
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_bytes(width, height, row_of, level=6):
    """An 8-bit RGB PNG, `row_of(y)` giving row y's 3 * width bytes. A row equal
    to the one above goes out as filter "Up" (all zeros), so that long runs of
    equal rows cost next to nothing to compress."""
    packer = zlib.compressobj(level)
    parts = []
    above = None
    zeros = b"\x02" + bytes(3 * width)
    for y in range(height):
        row = row_of(y)
        if len(row) != 3 * width:
            raise ValueError("row %d has %d bytes, not %d" % (y, len(row), 3 * width))
        parts.append(packer.compress(zeros if row == above else b"\x00" + row))
        above = row
    parts.append(packer.flush())
    return (SIGNATURE +
            _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            _chunk(b"IDAT", b"".join(parts)) + _chunk(b"IEND", b""))


def write_png(path, width, height, row_of, level=6):
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, row_of, level))


def counted_row(width, y):
    """Row y of a counted picture."""
    return bytes((y & 255, (y >> 8) & 255, 90)) * width


def write_counted_png(path, width, height):
    write_png(path, width, height, lambda y: counted_row(width, y))


def png_size(data):
    """(width, height) from a PNG's header."""
    if data[:8] != SIGNATURE or data[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack(">II", data[16:24])


def decode_png(data):
    """(width, height, rows) of an 8-bit, non-interlaced PNG, each row as RGB
    bytes (grey, palette and alpha pictures converted; alpha dropped)."""
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG")
    at = 8
    idat = []
    palette = b""
    header = None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        raise ValueError("only 8-bit non-interlaced PNGs are read here")
    bpp = CHANNELS[colour]
    stride = width * bpp
    raw = zlib.decompress(b"".join(idat))
    rows = []
    above = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = above[i]
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                corner = above[i - bpp] if i >= bpp else 0
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predicted = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predicted) & 255
        above = line
        rows.append(_to_rgb(bytes(line), colour, palette))
    return width, height, rows


def _to_rgb(line, colour, palette):
    if colour == 2:
        return line
    if colour == 6:
        return bytes(b for i, b in enumerate(line) if i % 4 != 3)
    if colour == 0:
        return bytes(v for g in line for v in (g, g, g))
    if colour == 4:
        return bytes(v for g in line[0::2] for v in (g, g, g))
    return b"".join(palette[3 * i:3 * i + 3] for i in line)
