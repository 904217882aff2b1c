#!/usr/bin/env python3
"""The img lines in a real browser: strips join without a seam and fit the page.

A picture of four solid bands is planned with `tessellon-cli publish --dry-run`
(the lines a publish prints) and cut with `tessellon-cli slice` (the same cuts);
the strips are served under their keys by a local HTTP server at the site
address of the settings file. The lines are pasted into a standards-mode page
(<!DOCTYPE html>, a coloured background), which headless Chromium renders at
760 and at 375 pixels wide. From the screenshot, a column through the strips
must show the four bands in order with no background between them, the strips
must be as wide as the page allows, and the page must report no horizontal
overflow (document.documentElement.scrollWidth <= innerWidth, which the page paints
as a small square of colour in its corner, read from the same screenshot).

Usage: seamless_lines_test.py --cli PATH [--chromium PATH] [--without-style]
With --without-style the style attribute is taken out of every line first (the
lines editors that strip styles keep): the page then shows seams and overflows,
and the test fails.

Python 3 standard library only: the PNG files are written and read with zlib.
"""

import argparse
import functools
import http.server
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

BACKGROUND = (255, 0, 255)
# The colours the page paints its signal square with, once its pictures are in.
FITS = (0, 255, 0)
SIGNALS = {(0, 0, 0): "horizontal overflow: scrollWidth > innerWidth",
           (255, 255, 255): "the page is not as wide as the window"}
BANDS = [(200, 30, 30), (30, 160, 30), (30, 30, 200), (230, 200, 0)]
PICTURE_WIDTH = 640
BAND_ROWS = 300
WINDOW_HEIGHT = 1500  # the whole picture fits, so no vertical scroll bar takes room
BODY_MARGIN = 8  # the browser's default margin of the body


def write_png(path, width, rows):
    """Writes an 8-bit RGB PNG; rows is a list of bytes, 3 per pixel."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """Reads an 8-bit RGB or RGBA PNG, not interlaced: (width, height, rows of RGB tuples)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("unexpected PNG layout %r" % (header,))
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def nearest(pixel):
    """The index in [BACKGROUND] + BANDS of the colour closest to pixel."""
    colours = [BACKGROUND] + BANDS
    return min(range(len(colours)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(pixel, colours[i])))


# Once everything is loaded, the page measures itself and paints a 4-pixel square
# in its bottom left corner, outside the strips' column: green when it is as wide
# as the window asked for (the query's width) and nothing sticks out sideways,
# white when it has another width, black when it overflows. A fixed square adds
# nothing to the page's scroll width. Headless Chromium may lay the page out at
# another width first and take the window's size only for the screenshot, so the
# square is painted again whenever the page's width changes.
SIGNAL_SCRIPT = """
function report() {
  const asked = Number(new URLSearchParams(location.search).get('width'));
  const page = document.documentElement;
  let square = document.getElementById('signal');
  if (!square) {
    square = document.createElement('div');
    square.id = 'signal';
    square.style.cssText = 'position:fixed;left:0;bottom:0;width:4px;height:4px';
    document.body.appendChild(square);
  }
  square.style.background = innerWidth !== asked ? '#ffffff'
      : page.scrollWidth > innerWidth ? '#000000' : '#00ff00';
}
addEventListener('load', report);
addEventListener('resize', report);
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, timeout=120, **kwargs)
    if result.returncode != 0:
        raise RuntimeError("%s failed (%d):\n%s%s" % (command[0], result.returncode,
                                                      result.stdout.decode(errors="replace"),
                                                      result.stderr.decode(errors="replace")))
    return result.stdout.decode("utf-8")


def chromium_command(chromium, profile, width):
    return [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
            "--no-first-run", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile,
            "--window-size=%d,%d" % (width, WINDOW_HEIGHT)]


def check_rendering(chromium, work, url, width):
    """The problems seen at `width` pixels: a list of texts, empty when none."""
    problems = []
    shot = os.path.join(work, "shot-%d.png" % width)
    run(chromium_command(chromium, os.path.join(work, "profile-%d" % width), width)
        + ["--screenshot=" + shot, "%s?width=%d" % (url, width)])
    shot_width, shot_height, rows = read_png(shot)
    if shot_width != width:
        return ["at %d pixels: the screenshot is %d pixels wide" % (width, shot_width)]
    # The page's own report, in the signal square at its bottom left corner.
    signal = rows[shot_height - 2][1]
    if signal != FITS:
        problems.append(SIGNALS.get(signal, "the page did not report its width (%r)" % (signal,)))

    # A column a few pixels inside the strips' left edge, from top to bottom.
    column = [nearest(rows[y][BODY_MARGIN + 4]) for y in range(shot_height)]
    runs = []
    for index in column:
        if not runs or runs[-1][0] != index:
            runs.append([index, 0])
        runs[-1][1] += 1
    shown = [index for index, _ in runs]
    if shown != [0, 1, 2, 3, 4, 0]:
        problems.append("down the strips the colours run %s (0 is the background, 1-4 the "
                        "strips in order): %s" % (shown, runs))
    # The strips are as wide as the lines ask, or as the page, whichever is less.
    expected = min(700, width - 2 * BODY_MARGIN)
    first_band = next((y for y, index in enumerate(column) if index == 1), None)
    if first_band is not None:
        row = [nearest(p) for p in rows[first_band + 5]]
        shown_width = sum(1 for index in row if index == 1)
        if abs(shown_width - expected) > 1:
            problems.append("the first strip is %d pixels wide on screen, not %d"
                            % (shown_width, expected))
    return ["at %d pixels: %s" % (width, p) for p in problems]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--without-style", action="store_true")
    args = parser.parse_args()
    if not shutil.which(args.chromium):
        print("Chromium not found (%s): scripts/install-deps.sh installs it" % args.chromium)
        return 1

    work = tempfile.mkdtemp(prefix="tessellon-lines-")
    site = os.path.join(work, "site")
    os.mkdir(site)
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address = "http://127.0.0.1:%d" % server.server_address[1]
    try:
        picture = os.path.join(work, "banner.png")
        write_png(picture, PICTURE_WIDTH,
                  [bytes(colour) * PICTURE_WIDTH for colour in BANDS for _ in range(BAND_ROWS)])
        with open(os.path.join(work, "qnconfig.ini"), "w") as f:
            f.write("AK|SK|bucket|" + address)
        parts = str(len(BANDS))
        plan = run([args.cli, "--config", os.path.join(work, "qnconfig.ini"), "publish", picture,
                    "--parts", parts, "--dry-run"])
        lines = [line for line in plan.splitlines() if line.startswith("<img")]
        if len(lines) != len(BANDS):
            print("unexpected plan:\n" + plan)
            return 1
        if args.without_style:
            lines = [re.sub(r' style="[^"]*"', "", line) for line in lines]
        run([args.cli, "slice", picture, parts, os.path.join(work, "strips")])
        for i in range(1, len(BANDS) + 1):
            os.rename(os.path.join(work, "strips", "%d.png" % i),
                      os.path.join(site, "banner_%d.png" % i))
        with open(os.path.join(site, "page.html"), "w", encoding="utf-8") as f:
            # The lines as pasted, one after another with their line breaks.
            f.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>pending</title>\n"
                    "<style>body { background: #ff00ff; }</style>\n"
                    "<script>" + SIGNAL_SCRIPT + "</script>\n</head><body>\n"
                    + "\r\n".join(lines) + "\r\n</body></html>\n")

        problems = []
        for width in (760, 375):
            problems += check_rendering(args.chromium, work, address + "/page.html", width)
        for p in problems:
            print(p)
        if not problems:
            print("the strips join without a seam and fit at 760 and 375 pixels")
        return 1 if problems else 0
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
