#!/usr/bin/python3
"""Imaging benchmark: tessellon against Pillow on the same machine, in one run.

Makes a photo-like 790 x 20000 JPEG (a long product page) and a 790 x 20000 page of
text and flat colours (PNG), then times, from the encoded file to the encoded
results written out:
  slice   41 PNG strips of each page (Pillow: crop and save each strip, its default
          PNG settings, as the RGB it decodes and, for the photo, on a further line
          as RGBA, the strips earlier versions of tessellon wrote)
Each of these runs in its own worker process, several times; the best time and
the peak resident memory of the process are kept. Ratios are tessellon / Pillow.

Then the resize to 750 wide (height in proportion) is timed as whole processes,
start-up included, taking turns in one run: `tessellon-cli resize` (box average,
24-bit BMP), Pillow (BOX filter, saved as BMP) and, when Debian's libvips-tools
is installed, `vips resize` (its default kernel, saved as PPM: an uncompressed
file it writes as it goes, as we write our BMP; its BMP goes through ImageMagick,
which holds the whole picture). Medians of the time and the largest peak
resident memory are reported, for the 790 x 20000 picture and a 1500 x 60000 one
(--no-huge leaves the latter out).

  /usr/bin/python3 bench/imaging/imaging_bench.py BUILD_DIR   (Debian python3 with python3-pil) [--runs N] [--variants] [--no-huge] [--resize-only] [--slice-only]
  /usr/bin/python3 bench/imaging/imaging_bench.py --formats BUILD_DIR [--runs N]   (the strip formats; see compare_formats)
  /usr/bin/python3 bench/imaging/imaging_bench.py BUILD_DIR --cuts [--runs N]   (the smart cuts' row profile against slicing)
  /usr/bin/python3 bench/imaging/imaging_bench.py BUILD_DIR --copy [--runs N] [--no-huge]   (the window's resized copy: through a BMP against straight to PNG)
  /usr/bin/python3 bench/imaging/imaging_bench.py BUILD_DIR --preview [--runs N]   (the window's previews: a JPEG decoded at a reduced size against the exact resize)
  /usr/bin/python3 bench/imaging/imaging_bench.py BUILD_DIR --long [--runs N]   (peak memory and time of slicing and publishing 790 x 80000 pictures; see long_pictures)
"""

import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PILLOW_SLICE = r"""
import os, sys, time
from PIL import Image
src, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
start = time.perf_counter()
im = Image.open(src); im.load()
w, h = im.size; step = h // count; total = 0
for i in range(count):
    bottom = h if i == count - 1 else (i + 1) * step
    path = os.path.join(out, "%d.png" % (i + 1))
    strip = im.crop((0, i * step, w, bottom))
    if len(sys.argv) > 4:
        strip = strip.convert("RGBA")  # 32-bit strips, as tessellon wrote them before
    strip.save(path)
    total += os.path.getsize(path)
seconds = time.perf_counter() - start
peak = [l for l in open("/proc/self/status") if l.startswith("VmHWM")][0].split()[1]
print("seconds=%.4f bytes=%d peak_kb=%s" % (seconds, total, peak))
"""

PILLOW_RESIZE = r"""
import os, sys, time
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
src, width, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
im = Image.open(src); im.load()
w, h = im.size
im.resize((width, h * width // w), Image.BOX).save(out)
"""


def make_picture(path, width=790, height=20000):
    """Smooth colour fields with fine grain, edges and blocks of 'text', stored as
    JPEG quality 90: compresses like a photographed product page."""
    from PIL import Image, ImageDraw, ImageFilter
    rng = random.Random(790)
    coarse = Image.frombytes("RGB", (width // 20, height // 20), rng.randbytes(width // 20 * (height // 20) * 3))
    im = coarse.resize((width, height), Image.BICUBIC).filter(ImageFilter.GaussianBlur(6))
    grain = Image.frombytes("L", (width, height), rng.randbytes(width * height)).convert("RGB")
    im = Image.blend(im, grain, 0.08)
    draw = ImageDraw.Draw(im)
    for _ in range(400):
        x, y = rng.randrange(width - 200), rng.randrange(height - 60)
        colour = tuple(rng.randrange(256) for _ in range(3))
        if rng.random() < 0.5:
            draw.rectangle((x, y, x + rng.randrange(20, 200), y + rng.randrange(5, 60)), fill=colour)
        else:
            draw.text((x, y), "Tessellon %d" % rng.randrange(10**6), fill=colour)
    im.save(path, quality=90)


def make_text_page(path, width=790, height=20000):
    """A page of text and flat colours, stored as PNG: bands of plain background
    (white and a few pale tints), lines of dark 'text' (short blocks of varied
    width, as words are, and, when Debian's DejaVu font is installed, some lines
    of real smoothed lettering, whose edges bring shades in between), and
    flat-colour shapes (boxes and ellipses)."""
    from PIL import Image, ImageDraw, ImageFont
    rng = random.Random(20000)
    fonts = {}
    try:
        for size in (14, 16, 22):
            fonts[size] = ImageFont.truetype("DejaVuSans.ttf", size + 2)
    except OSError:
        fonts = {}
    im = Image.new("RGB", (width, height), (255, 255, 255))
    draw = ImageDraw.Draw(im)
    tints = [(255, 255, 255), (248, 246, 240), (240, 245, 250), (252, 240, 236)]
    inks = [(20, 20, 20), (51, 51, 51), (90, 30, 30), (25, 40, 90)]
    colours = [(230, 60, 50), (250, 180, 40), (40, 150, 90), (50, 110, 200), (140, 70, 160)]
    y = 0
    while y < height:
        band = rng.randrange(600, 1800)
        draw.rectangle((0, y, width, y + band), fill=rng.choice(tints))
        row, bottom = y + 40, min(height, y + band) - 40
        while row < bottom:
            if rng.random() < 0.15:  # a flat-colour shape
                size = rng.randrange(60, 300)
                x = rng.randrange(30, max(31, width - size - 30))
                shape = rng.choice([draw.rectangle, draw.ellipse])
                shape((x, row, x + size, row + size * 2 // 3), fill=rng.choice(colours))
                row += size * 2 // 3 + 30
                continue
            ink, size = rng.choice(inks), rng.choice([14, 16, 22])
            if fonts and rng.random() < 0.3:
                line = " ".join("".join(chr(rng.randrange(97, 123)) for _ in range(rng.randrange(2, 9)))
                                for _ in range(60))
                draw.text((40, row), line[:width // (size // 2 + 1)], font=fonts[size], fill=ink)
                row += size + size // 2
                continue
            x = 40
            while x < width - 60:  # words of one line
                word = rng.randrange(size, size * 5)
                if x + word > width - 40:
                    break
                draw.rectangle((x, row, x + word, row + size - 4), fill=ink)
                x += word + size // 2
            row += size + size // 2
        y += band
    im.save(path)


def make_picture_apart(path, width, height, photo=False):
    """make_picture in a process of its own: a child started from this one counts
    this one's peak memory in its own (Linux carries it over exec), so this
    process must never hold a picture. A .png path gets the text page unless
    `photo` asks for the photo-like page stored as PNG."""
    kind = "--make-text" if path.endswith(".png") and not photo else "--make"
    subprocess.run([sys.executable, os.path.abspath(__file__), kind, path, str(width),
                    str(height)], check=True)


def whole_process(command):
    """Wall seconds and peak resident KB of one run of `command`, start-up included."""
    program = shutil.which(command[0]) or command[0]
    quiet = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
             (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(program, command, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("failed (status %d): %s" % (status, " ".join(command)))
    return seconds, usage.ru_maxrss


def compare_resize(label, picture, source_width, width, height, runs, cli, out_dir):
    """The resize as whole processes, the contenders taking turns run by run."""
    contenders = [("tessellon", [cli, "resize", picture, str(width), str(height),
                                 os.path.join(out_dir, "ours.bmp")]),
                  ("Pillow", [sys.executable, "-c", PILLOW_RESIZE, picture, str(width),
                              os.path.join(out_dir, "pillow.bmp")])]
    vips = shutil.which("vips")
    if vips:
        scale = width / source_width
        contenders.append(("libvips", [vips, "resize", picture, os.path.join(out_dir, "vips.ppm"),
                                       "%.9f" % scale]))
    times = {name: [] for name, _ in contenders}
    peaks = {name: 0 for name, _ in contenders}
    for _ in range(runs + 1):  # the first round warms the caches and is not counted
        for name, command in contenders:
            seconds, peak = whole_process(command)
            times[name].append(seconds)
            peaks[name] = max(peaks[name], peak)
    median = {name: statistics.median(t[1:]) for name, t in times.items()}
    print("%s, %d runs each (median wall s, peak MB):" % (label, runs))
    for name, _ in contenders:
        print("  %-9s %.3f s  %4d MB" % (name, median[name], peaks[name] // 1024))
    ours = median["tessellon"]
    print("  time ratio to Pillow %.2f" % (ours / median["Pillow"]) +
          (", to libvips %.2f" % (ours / median["libvips"]) if vips else " (no vips on PATH)"))


def parse(line):
    return {k: float(v) for k, v in re.findall(r"(\w+)=([0-9.]+)", line)}


def best_of(runs, command):
    results = []
    for _ in range(runs):
        out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        results.append(parse(out.strip().splitlines()[-1]))
    best = min(results, key=lambda r: r["seconds"])
    best["peak_kb"] = max(r["peak_kb"] for r in results)
    return best


# --- Strip formats -----------------------------------------------------------
# `imaging_bench.py --formats BUILD_DIR [--runs N]`: bytes and time of the 41
# strips in each format tessellon-cli slice writes, on the photo page and on a
# page of text and flat colours, beside Pillow's PNG, JPEG and WebP of the same
# strips, with the PSNR of the lossy ones (RGB, against the source rows).

PILLOW_FORMATS = r"""
import io, sys, time
from PIL import Image
src, count, fmt = sys.argv[1], int(sys.argv[2]), sys.argv[3]
options = {"png": ("PNG", {}), "jpeg": ("JPEG", {"quality": 85}),
           "webp": ("WEBP", {"quality": 85}), "webp-lossless": ("WEBP", {"lossless": True})}[fmt]
start = time.perf_counter()
im = Image.open(src); im.load()
w, h = im.size; step = h // count; total = 0
for i in range(count):
    bottom = h if i == count - 1 else (i + 1) * step
    out = io.BytesIO()
    im.crop((0, i * step, w, bottom)).save(out, options[0], **options[1])
    total += out.tell()
print("seconds=%.4f bytes=%d peak_kb=0" % (time.perf_counter() - start, total))
"""


def strips_psnr(picture, folder, count):
    """PSNR in dB of the RGB strips in `folder` (1.ext ...) against the source rows."""
    from PIL import Image, ImageChops, ImageStat
    import math
    source = Image.open(picture).convert("RGB")
    width, height = source.size
    step = height // count
    squares = 0.0
    for i in range(count):
        name = [n for n in os.listdir(folder) if n.split(".")[0] == str(i + 1)][0]
        strip = Image.open(os.path.join(folder, name)).convert("RGB")
        bottom = height if i == count - 1 else (i + 1) * step
        diff = ImageChops.difference(source.crop((0, i * step, width, bottom)), strip)
        squares += sum(ImageStat.Stat(diff).sum2)
    mse = squares / (3.0 * width * height)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def compare_formats(build_dir, runs):
    cli = os.path.join(build_dir, "tessellon-cli")
    formats = [("png", []), ("jpeg", ["--format", "jpeg", "--quality", "85"]),
               ("webp", ["--format", "webp", "--quality", "85"]),
               ("webp-lossless", ["--format", "webp", "--lossless"])]
    with tempfile.TemporaryDirectory() as tmp:
        photo, text = os.path.join(tmp, "photo.jpg"), os.path.join(tmp, "text.png")
        make_picture_apart(photo, 790, 20000)
        subprocess.run([sys.executable, os.path.abspath(__file__), "--make-text", text], check=True)
        for label, picture in [("photo page", photo), ("text page", text)]:
            print("%s, 790 x 20000, 41 strips (best of %d; ratios to tessellon's PNG bytes):" %
                  (label, runs))
            base = None
            for name, options in formats:
                out = os.path.join(tmp, "out-" + name)
                best = None
                for _ in range(runs):
                    shutil.rmtree(out, ignore_errors=True)
                    start = time.perf_counter()
                    subprocess.run([cli, "slice", picture, "41", out] + options, check=True,
                                   capture_output=True)
                    seconds = time.perf_counter() - start
                    best = seconds if best is None else min(best, seconds)
                size = sum(os.path.getsize(os.path.join(out, n)) for n in os.listdir(out))
                base = base or size
                theirs = best_of(runs, [sys.executable, "-c", PILLOW_FORMATS, picture, "41", name])
                psnr = "" if name in ("png", "webp-lossless") else \
                    "  PSNR %.1f dB" % strips_psnr(picture, out, 41)
                print("  %-13s tessellon %.3f s %9d bytes (%.3f) | Pillow %.3f s %9d bytes (%.3f)%s"
                      % (name, best, size, size / base, theirs["seconds"], theirs["bytes"],
                         theirs["bytes"] / base, psnr))


def time_cuts(worker, picture, runs):
    """The smart cuts' profile pass and choice beside the slicing of the same 41
    strips, best of `runs`: what choosing the rows costs next to cutting them."""
    best = best_of(runs, [worker, "cuts", picture, "41"])
    print("smart cuts, 41 strips: profile %.3f s, choice %.2f ms, slicing %.3f s (%d cuts moved)"
          % (best["profile"], best["choose"] * 1000, best["slice"], best["moved"]))
    print("%-24s profile and choice are %.1f %% of the slicing time" %
          ("", 100 * (best["profile"] + best["choose"]) / best["slice"]))


def compare_copy(worker, label, picture, width, height, runs, out_dir):
    """The window's resized copy made both ways, taking turns run by run, each run
    a process of its own: median seconds and the largest peak memory; the two
    ways must write the same file."""
    ways = ["via-bmp", "direct"]
    results = {way: [] for way in ways}
    for _ in range(runs):
        for way in ways:
            out = subprocess.run([worker, "copy", picture, str(width), str(height),
                                  os.path.join(out_dir, way + ".png"), way],
                                 check=True, capture_output=True, text=True).stdout
            results[way].append(parse(out.strip().splitlines()[-1]))
    with open(os.path.join(out_dir, "via-bmp.png"), "rb") as a, \
            open(os.path.join(out_dir, "direct.png"), "rb") as b:
        same = a.read() == b.read()
    print("%s, resized copy as PNG, %d runs each (median s, peak MB)%s:" %
          (label, runs, "" if same else " -- THE TWO FILES DIFFER"))
    for way in ways:
        r = results[way]
        print("  %-8s %.3f s  %5d MB  %d bytes" %
              (way, statistics.median(x["seconds"] for x in r),
               max(x["peak_kb"] for x in r) // 1024, r[-1]["bytes"]))


def compare_preview(worker, picture, runs):
    """The window's preview copies of the photo page made the window's way (a JPEG
    decoded at a fraction of its size) and by the exact resize, taking turns run
    by run, each run a process of its own: median seconds and their ratio."""
    for label, width, height in [("picture box, 24 x 600", 24, 600),
                                 ("cut preview at half size, 395 x 10000", 395, 10000)]:
        results = {way: [] for way in ("exact", "reduced")}
        for _ in range(runs):
            for way in results:
                out = subprocess.run([worker, "preview", picture, str(width), str(height), way],
                                     check=True, capture_output=True, text=True).stdout
                results[way].append(parse(out.strip().splitlines()[-1]))
        exact = statistics.median(x["seconds"] for x in results["exact"])
        reduced = statistics.median(x["seconds"] for x in results["reduced"])
        print("preview %-38s exact %.3f s, reduced %.3f s (ratio %.2f), %d runs each" %
              (label + ":", exact, reduced, reduced / exact, runs))


# --- Very long pictures -----------------------------------------------------
# `imaging_bench.py BUILD_DIR --long [--runs N]`: the peak resident memory and
# the time of slicing into 41 PNG strips, and of publishing in 41 strips to the
# storage emulator, for the longest pictures a shop page makes.


def timed_process(command, env=None, cwd=None):
    """Wall seconds and peak resident KB of `command` under GNU time, which
    forks it from its own small process: the peak is the command's own."""
    done = subprocess.run(["/usr/bin/time", "-f", "TIMED %e %M"] + command, env=env, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    lines = [l for l in done.stderr.splitlines() if l.startswith("TIMED ")]
    if done.returncode != 0 or not lines:
        sys.exit("failed (status %d): %s\n%s" % (done.returncode, " ".join(command[:6]),
                                                   done.stderr[-2000:]))
    seconds, peak = lines[-1].split()[1:]
    return float(seconds), int(peak)


def long_pictures(build_dir, runs):
    """The 790 x 80000 text page (PNG), the photo-like page at 790 x 65000 as
    JPEG (the format's side ends at 65535 rows, libjpeg's at 65500) and the same
    photo page at 790 x 80000 as PNG, whose file alone is about 120 MB: each
    sliced by the worker (its VmHWM) and by `tessellon-cli slice`, and published
    with `tessellon-cli publish --parts 41` to the storage emulator over a link
    of 20 MB/s and 5 ms each way, slower than the encoding, so that the encoded
    strips the publish may hold are all held (GNU time's peak for the commands;
    Debian package `time`). Best time and largest peak of `runs` runs each."""
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from publish_bench import AK, SK, BUCKET, Emulator
    build_dir = os.path.abspath(build_dir)  # the commands run in the scratch folder
    worker = os.path.join(build_dir, "bench", "tessellon-imaging-bench")
    cli = os.path.join(build_dir, "tessellon-cli")
    with tempfile.TemporaryDirectory() as tmp:
        pictures = [("text page, 790 x 80000 PNG", os.path.join(tmp, "text.png"), 80000, False),
                    ("photo page, 790 x 65000 JPEG", os.path.join(tmp, "photo.jpg"), 65000, True),
                    ("photo page, 790 x 80000 PNG", os.path.join(tmp, "photo.png"), 80000, True)]
        for _, path, height, photo in pictures:
            make_picture_apart(path, 790, height, photo)
        emulator = Emulator(5, 20000000)
        try:
            settings = os.path.join(tmp, "qnconfig.ini")
            with open(settings, "w") as f:
                f.write("%s|%s|%s|%s" % (AK, SK, BUCKET, emulator.host))
            options = ["--config", settings]
            for option in ("--upload-host", "--rs-host", "--rsf-host", "--uc-host"):
                options += [option, emulator.host]
            # The publish's working folder and page library stay in the scratch folder.
            env = dict(os.environ, TMPDIR=tmp, HOME=tmp, XDG_DATA_HOME=tmp, XDG_CONFIG_HOME=tmp,
                       TESSELLON_FUSION_HOST=emulator.host)
            out = os.path.join(tmp, "strips")
            print("41 strips; best time and largest peak of %d runs:" % runs)
            for label, path, _, _ in pictures:
                print("%s, file %.1f MiB" % (label, os.path.getsize(path) / 2**20))
                shutil.rmtree(out, ignore_errors=True)
                os.mkdir(out)
                best = best_of(runs, [worker, "slice", path, "41", out])
                print("  %-8s %6.2f s  peak %6.1f MiB" % ("worker", best["seconds"],
                                                          best["peak_kb"] / 1024))
                for name, command in [("slice", [cli] + options + ["slice", path, "41", out]),
                                      ("publish", [cli] + options + ["publish", path, "--parts",
                                                                      "41"])]:
                    results = []
                    for _ in range(runs):
                        emulator.empty()
                        shutil.rmtree(out, ignore_errors=True)
                        results.append(timed_process(command, env, tmp))
                    print("  %-8s %6.2f s  peak %6.1f MiB" % (
                        name, min(r[0] for r in results), max(r[1] for r in results) / 1024))
        finally:
            emulator.stop()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--make-text":
        make_text_page(sys.argv[2])
        return
    if len(sys.argv) >= 3 and sys.argv[1] == "--formats":
        runs = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[3] == "--runs" else 3
        compare_formats(sys.argv[2], runs)
        return
    if len(sys.argv) == 5 and sys.argv[1] == "--make":
        make_picture(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        return
    if len(sys.argv) == 5 and sys.argv[1] == "--make-text":
        make_text_page(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--variants", action="store_true", help="also time the PNG choices")
    parser.add_argument("--no-huge", action="store_true", help="leave out the 1500 x 60000 resize")
    parser.add_argument("--resize-only", action="store_true", help="leave out the slicing")
    parser.add_argument("--slice-only", action="store_true", help="leave out the resize")
    parser.add_argument("--copy", action="store_true",
                        help="time only the window's resized copy, through a BMP and straight to PNG")
    parser.add_argument("--preview", action="store_true",
                        help="time only the window's preview copies, reduced decode against exact")
    parser.add_argument("--cuts", action="store_true",
                        help="time only what smart cuts add (profile and choice) beside the slicing")
    parser.add_argument("--long", action="store_true",
                        help="only the peak memory and time of slicing and publishing 790 x 80000 "
                             "(JPEG: 65000) pictures")
    args = parser.parse_args()
    if args.long:
        long_pictures(args.build_dir, args.runs)
        return
    worker = os.path.join(args.build_dir, "bench", "tessellon-imaging-bench")
    cli = os.path.join(args.build_dir, "tessellon-cli")

    with tempfile.TemporaryDirectory() as tmp:
        picture = os.path.join(tmp, "long.jpg")
        make_picture_apart(picture, 790, 20000)
        print("picture: 790 x 20000 JPEG, %d bytes" % os.path.getsize(picture))
        if args.cuts:
            time_cuts(worker, picture, args.runs)
            return
        if args.preview:
            compare_preview(worker, picture, args.runs)
            return
        if args.copy:
            compare_copy(worker, "790 x 20000 to 750 x 18987", picture, 750, 18987, args.runs, tmp)
            if not args.no_huge:
                huge = os.path.join(tmp, "huge.jpg")
                make_picture_apart(huge, 1500, 60000)
                print("picture: 1500 x 60000 JPEG, %d bytes" % os.path.getsize(huge))
                compare_copy(worker, "1500 x 60000 to 750 x 30000", huge, 750, 30000, args.runs,
                             tmp)
            return
        text = os.path.join(tmp, "text.png")
        if not args.resize_only:
            make_picture_apart(text, 790, 20000)
            print("text page: 790 x 20000 PNG, %d bytes" % os.path.getsize(text))
        ours_dir, theirs_dir = os.path.join(tmp, "ours"), os.path.join(tmp, "theirs")
        os.mkdir(ours_dir)
        os.mkdir(theirs_dir)

        for name, ours_cmd, theirs_cmd in [] if args.resize_only else [
            ("slice 41 PNG, 1 thread", [worker, "slice", picture, "41", ours_dir, "1"], None),
            ("slice 41 PNG", [worker, "slice", picture, "41", ours_dir],
             [sys.executable, "-c", PILLOW_SLICE, picture, "41", theirs_dir]),
            ("slice 41 PNG, Pillow RGBA", [worker, "slice", picture, "41", ours_dir],
             [sys.executable, "-c", PILLOW_SLICE, picture, "41", theirs_dir, "rgba"]),
            ("text page, 41 PNG", [worker, "slice", text, "41", ours_dir],
             [sys.executable, "-c", PILLOW_SLICE, text, "41", theirs_dir]),
        ]:
            ours = best_of(args.runs, ours_cmd)
            if theirs_cmd is None:
                print("%-24s tessellon %.3f s, %d bytes, %d MB peak" %
                      (name, ours["seconds"], ours["bytes"], ours["peak_kb"] // 1024))
                continue
            theirs = best_of(args.runs, theirs_cmd)
            print("%-24s tessellon %.3f s, %d bytes, %d MB peak | Pillow %.3f s, %d bytes, %d MB peak"
                  % (name, ours["seconds"], ours["bytes"], ours["peak_kb"] // 1024,
                     theirs["seconds"], theirs["bytes"], theirs["peak_kb"] // 1024))
            print("%-24s ratios: time %.2f, bytes %.3f, peak memory %.2f" %
                  ("", ours["seconds"] / theirs["seconds"], ours["bytes"] / theirs["bytes"],
                   ours["peak_kb"] / theirs["peak_kb"]))

        if not args.slice_only:
            compare_resize("resize 790 x 20000 to 750 x 18987", picture, 790, 750, 18987, args.runs + 2,
                           cli, tmp)
            if not args.no_huge:
                huge = os.path.join(tmp, "huge.jpg")
                make_picture_apart(huge, 1500, 60000)
                print("picture: 1500 x 60000 JPEG, %d bytes" % os.path.getsize(huge))
                compare_resize("resize 1500 x 60000 to 750 x 30000", huge, 1500, 750, 30000, args.runs,
                               cli, tmp)

        if args.variants:
            for page in [picture] + ([] if args.resize_only else [text]):
                print("PNG variants, %s:" % os.path.basename(page))
                out = subprocess.run([worker, "png-variants", page, "41"], check=True,
                                     capture_output=True, text=True).stdout
                print(out, end="")


if __name__ == "__main__":
    main()
