#!/usr/bin/python3
"""Pictures of the program for the README, taken from the real window.

Starts the storage emulator and the window (a copy of the built `tessellon`
with its own settings file pointing at the emulator) on a private Xvfb screen,
and goes through a user's job: a long product page is dropped on the window,
a slice count typed, the window made larger, the strip-by-strip preview
opened, the strips uploaded. After each step a picture of the window (or of
the preview) is saved into docs/screenshots/.

  /usr/bin/python3 scripts/take-screenshots.py [BUILD_DIR]   (default: build)

Needs Debian's xvfb, xdotool, python3-xlib and python3-pil and the Noto CJK
fonts, which scripts/install-deps.sh installs; run it by hand when the window
changes. The X screen, the drop and the emulator are those of the journey
tests (tests/journey/). Nothing outside a temporary folder is written
apart from the pictures.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The X screen, the drop and the emulator are the journey tests' own.
sys.path.insert(0, os.path.join(ROOT, "tests", "journey"))
import journey  # noqa: E402
import xsession  # noqa: E402
from xsession import wait_for  # noqa: E402

OUT = os.path.join(ROOT, "docs", "screenshots")
AK, SK, BUCKET = "demo-access-key", "demo-secret-key", "shop-pictures"
# The smallest client area; the window's controls are placed for it.
SMALLEST = (302, 592)
SHOWN_SIZE = (560, 880)  # the window as the README shows it, menu bar included
FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"


def make_page(path):
    """A 790 x 5200 product page: banner, product shots, text blocks, bands."""
    w, h = 790, 5200
    page = Image.new("RGB", (w, h), (250, 248, 244))
    draw = ImageDraw.Draw(page)
    big = ImageFont.truetype(BOLD, 54)
    mid = ImageFont.truetype(BOLD, 34)
    small = ImageFont.truetype(FONT, 24)

    def gradient(box, top, bottom):
        x0, y0, x1, y1 = box
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            colour = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
            draw.line([(x0, y), (x1 - 1, y)], fill=colour)

    def cup(cx, cy, scale, glaze):
        # A glazed cup: body, rim, handle and a soft shadow.
        draw.ellipse([cx - 150 * scale, cy + 150 * scale, cx + 150 * scale, cy + 190 * scale],
                     fill=(214, 208, 198))
        draw.rounded_rectangle([cx - 110 * scale, cy - 120 * scale, cx + 110 * scale,
                                cy + 170 * scale], radius=int(40 * scale), fill=glaze)
        draw.ellipse([cx - 110 * scale, cy - 150 * scale, cx + 110 * scale, cy - 90 * scale],
                     fill=tuple(min(255, c + 40) for c in glaze))
        draw.ellipse([cx - 95 * scale, cy - 140 * scale, cx + 95 * scale, cy - 100 * scale],
                     fill=(90, 60, 40))
        draw.arc([cx + 80 * scale, cy - 60 * scale, cx + 190 * scale, cy + 90 * scale], -80, 80,
                 fill=glaze, width=int(26 * scale))

    y = 0
    gradient((0, 0, w, 900), (38, 70, 83), (42, 157, 143))
    draw.text((60, 120), "手作陶瓷 · 夏日新品", font=big, fill=(255, 255, 255))
    draw.text((60, 200), "每一只杯子都由匠人亲手拉坯、上釉、烧制", font=small, fill=(230, 245, 240))
    cup(400, 560, 1.3, (233, 196, 106))
    y = 900
    blocks = [
        ("釉色", ["天青、琥珀、月白三种釉色，", "每一窑的颜色都略有不同。"], (244, 162, 97)),
        ("容量", ["350 毫升，握感厚实，", "适合咖啡、茶和牛奶。"], (231, 111, 81)),
        ("工艺", ["1280 度高温烧制，", "可进洗碗机和微波炉。"], (42, 157, 143)),
    ]
    for title, lines, colour in blocks:
        y += 120
        draw.text((60, y), title, font=mid, fill=(38, 70, 83))
        y += 70
        for line in lines:
            draw.text((60, y), line, font=small, fill=(80, 80, 80))
            y += 44
        y += 60
        gradient((40, y, w - 40, y + 620), (255, 255, 255), (236, 230, 220))
        cup(w // 2, y + 300, 1.0, colour)
        y += 620
    y += 120
    draw.text((60, y), "尺寸与包装", font=mid, fill=(38, 70, 83))
    y += 80
    for i, line in enumerate(["杯口直径 8.5 厘米，高 9.5 厘米", "单只礼盒装，附赠木质杯垫",
                              "七天无理由退换，破损包赔"]):
        draw.rectangle([60, y + 12, 72, y + 24], fill=(231, 111, 81))
        draw.text((90, y), line, font=small, fill=(80, 80, 80))
        y += 50
    gradient((0, h - 420, w, h), (42, 157, 143), (38, 70, 83))
    draw.text((60, h - 300), "下单即送手写卡片", font=big, fill=(255, 255, 255))
    page.save(path, quality=90)


class Screen(xsession.Desktop):
    def grab(self, window, path):
        self.d.sync()
        time.sleep(0.6)  # let the window finish painting
        width, height, rgb = self.pixels(window)
        Image.frombytes("RGB", (width, height), rgb).save(path)
        print("saved", os.path.relpath(path, ROOT))

    def drop(self, window, path, x, y):
        """Drops `path` on `window` at (x, y) through XDND, as a file manager does."""
        xsession.drop_file(self.display_name, window, path, x, y, seconds=10)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    program = os.path.join(build, "tessellon")
    if not os.path.exists(program):
        sys.exit("no window program at %s: build first" % program)
    missing = xsession.missing_tools()
    if missing:
        sys.exit("missing: %s (Debian packages)" % missing)
    os.makedirs(OUT, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="tessellon-shots-")
    processes = []
    try:
        page = os.path.join(scratch, "ceramic-cup.jpg")
        make_page(page)

        # A slow link, so that the upload can be seen under way.
        emulator = journey.Emulator(os.path.join(ROOT, "tools", "storage_emulator.py"), scratch,
                                    ["--latency-ms", "30", "--read-rate", "120000"],
                                    account=(AK, SK, BUCKET))
        processes.append(emulator.process)

        # A copy of the program keeps its settings file beside it, away from the
        # user's own.
        folder = os.path.join(scratch, "program")
        os.makedirs(folder)
        shutil.copy(program, folder)
        with open(os.path.join(folder, "qnconfig.ini"), "w") as f:
            f.write("%s|%s|%s|%s" % (AK, SK, BUCKET, "https://img.example-shop.cn"))

        # The cuts spare the text: smart cuts are on, as the options menu keeps them.
        options = os.path.join(scratch, "config", "Tessellon")
        os.makedirs(options)
        with open(os.path.join(options, "tessellon.ini"), "w") as f:
            f.write("[publish]\nsmartCuts=true\n")

        x_server = xsession.XServer("1024x1000x24")
        processes.append(x_server.process)
        env = dict(os.environ, DISPLAY=x_server.display,
                   XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                   XDG_CACHE_HOME=os.path.join(scratch, "cache"), QT_QPA_PLATFORM="xcb")
        for name in ("UPLOAD", "UC", "RS", "RSF", "FUSION"):
            env["TESSELLON_%s_HOST" % name] = emulator.host
        processes.append(subprocess.Popen([os.path.join(folder, "tessellon")], env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        screen = Screen(x_server.display, env)
        window = wait_for(lambda: screen.find_window("Tessellon"), 20, "the window")
        width, height = screen.geometry(window)[2:]
        menu_bar = height - SMALLEST[1]

        def click(x, y):
            screen.xdotool("mousemove", "--window", window, x, y, "click", "1")

        # Drop the page, then type the slice count (at the smallest size, where
        # every control sits where it was placed).
        screen.drop(window, page, width // 2, height // 2)
        time.sleep(1.0)
        x, y, w, h = journey.PLACES["slices"]
        click(x + w // 2, menu_bar + y + h // 2)
        screen.xdotool("key", "--window", window, "ctrl+a")
        screen.xdotool("type", "--window", window, "8")

        # Larger, as most people will use it: the picture box shows the page at
        # a readable width, scrolled by the wheel down to where the first cuts fall.
        screen.xdotool("windowsize", window, *SHOWN_SIZE)
        wait_for(lambda: screen.geometry(window)[2:] == SHOWN_SIZE, 5, "the larger window")
        time.sleep(1.0)
        screen.xdotool("mousemove", "--window", window, width // 2, menu_bar + 250,
                       "click", "--repeat", "5", "5")
        time.sleep(0.5)
        screen.grab(window, os.path.join(OUT, "cuts.png"))

        # The strip-by-strip preview.
        screen.xdotool("key", "--window", window, "F5")
        preview = wait_for(lambda: screen.find_window("预览"), 10, "the preview")
        screen.xdotool("windowsize", preview, 900, 960)
        time.sleep(1.0)
        screen.grab(preview, os.path.join(OUT, "preview.png"))
        screen.xdotool("windowfocus", "--sync", preview)
        screen.xdotool("key", "Escape")
        wait_for(lambda: screen.find_window("预览") is None, 5, "the preview to close")
        time.sleep(0.5)

        # Upload: the button has moved right and down with the growth.
        extra_w = SHOWN_SIZE[0] - SMALLEST[0]
        extra_h = SHOWN_SIZE[1] - menu_bar - SMALLEST[1]
        x, y, w, h = journey.PLACES["upload"]
        click(x + w // 2 + extra_w, menu_bar + y + h // 2 + extra_h // 2)
        time.sleep(1.2)
        screen.grab(window, os.path.join(OUT, "uploading.png"))
        time.sleep(10)
        screen.grab(window, os.path.join(OUT, "published.png"))
    finally:
        for process in reversed(processes):
            xsession.stop_process(process)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
