#!/usr/bin/env python3
"""Runs the same commands with the Linux CLI and with the Windows CLI under Wine and
compares what they do.

Usage:
  wine_cli_check.py --linux-cli PATH --windows-cli PATH.exe|PATH.zip [--keep] [--no-wine]
                    [--wine-locale LOCALE]
(a zip is the Windows package: it is unpacked into the scratch folder and its
tessellon-cli.exe is run).

Both programs work on their own copy of the same small pictures, in folders of their own
under one scratch folder, and are given the same relative file names, so that their
messages can be compared word for word. The cases:
  measure   every picture format, and a picture with a Chinese name: same output;
  slice     equal and smart cuts of a GIF, a progressive JPEG, a PNG, a TIFF, a picture with
            a Chinese name into a folder with a Chinese name, JPEG and WebP strips, and
            absolute paths (a drive letter on Windows): the same file names in the output
            folder and every strip byte for byte the same;
  resize    smaller, larger and nearest: the same BMP byte for byte;
  upload    resumable (one block, and more than one) and form uploads to the storage
            emulator, also with the settings file in a folder with a Chinese name: the
            emulator holds the same objects (key, size, hash, type) after each program's run
            and was sent the same kinds of requests;
  publish   cut and uploaded, also resized, with content names, and two pictures at once:
            same stored objects, same lines;
  refusal   a missing file, a file that is no picture, a cut-short picture and a name code
            page 936 cannot hold: same message and exit status.
Each case prints "PASS name" or "FAIL name: why", and the run ends with the line
"N passed, M failed"; the exit status is 0 only when nothing failed.

Wine runs in its own prefix (WINEPREFIX, else ${XDG_CACHE_HOME:-~/.cache}/tessellon-wine-test,
made on first use as Windows 10) under a Chinese locale, so that the Windows program sees code
page 936 as on the shops' machines (the locale is compiled into the cache folder when the
system lacks it); wine_setup.py beside this file sets it up. --no-wine runs the second program directly, for a dry run
of this check with the Linux program on both sides.

Python 3 standard library and Pillow (python3-pil, for the pictures) only.
"""

import argparse
import http.client
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

from wine_setup import clean_env, prepare_wine

HERE = os.path.dirname(os.path.abspath(__file__))
EMULATOR = os.path.join(HERE, "..", "..", "tools", "storage_emulator.py")
AK, SK, BUCKET = "wine-check-ak", "wine-check-sk", "wine-check"
# One run of a program under Wine, the prefix's start included, takes a few seconds; a
# program still running after this long is reported as hung.
RUN_TIMEOUT = 180

try:
    from PIL import Image, ImageDraw
except ImportError:
    sys.exit("Pillow is missing: install python3-pil and run this with /usr/bin/python3")


# ----------------------------------------------------------------------------- pictures

CHINESE_PICTURE = "长图 副本.png"
CHINESE_FOLDER = "切片 一"
NOT_A_PICTURE = "说明.png"
# Code page 936 has no emoji: such a picture is read and cut like any other, but its name
# is refused as a file to upload or a key rather than sent mangled.
BEYOND_936 = "图😀.png"


def draw_page(width, height, seed):
    """A small long page: bands of colour with lines across them and white gaps between
    them, and some noise, so that smart cuts have blank rows to find and every encoder has
    work to do."""
    rng = random.Random(seed)
    picture = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(picture)
    y = 8
    while y < height - 20:
        band = rng.randint(20, 70)
        colour = (rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255))
        draw.rectangle([6, y, width - 7, min(y + band, height - 8)], fill=colour)
        for x in range(10, width - 10, 17):
            draw.line([x, y + 3, x + 9, y + band - 3], fill=(255 - colour[0], y % 256, x % 256))
        y += band + rng.randint(6, 30)
    for _ in range(width * height // 50):
        draw.point((rng.randrange(width), rng.randrange(height)),
                   fill=(rng.randrange(256), rng.randrange(256), rng.randrange(256)))
    return picture


def make_pictures(folder):
    os.makedirs(folder)
    page = draw_page(240, 900, 1)
    page.save(os.path.join(folder, "page.png"))
    page.save(os.path.join(folder, "page.jpg"), quality=90)
    page.save(os.path.join(folder, "progressive.jpg"), quality=85, progressive=True)
    page.convert("P", palette=Image.ADAPTIVE, colors=64).save(os.path.join(folder, "page.gif"))
    page.save(os.path.join(folder, "page.bmp"))
    page.save(os.path.join(folder, "page.tif"), compression="tiff_lzw")
    page.save(os.path.join(folder, "page.webp"), quality=80)
    rgba = draw_page(200, 700, 2).convert("RGBA")
    rgba.putalpha(Image.linear_gradient("L").resize((200, 700)))
    rgba.save(os.path.join(folder, "alpha.png"))
    draw_page(300, 1100, 3).save(os.path.join(folder, CHINESE_PICTURE))
    shutil.copy(os.path.join(folder, "page.png"), os.path.join(folder, BEYOND_936))
    for whole, cut in (("page.png", "cut.png"), ("progressive.jpg", "cut.jpg")):
        with open(os.path.join(folder, whole), "rb") as f:
            data = f.read()
        with open(os.path.join(folder, cut), "wb") as f:
            f.write(data[:len(data) // 3])
    with open(os.path.join(folder, NOT_A_PICTURE), "wb") as f:
        f.write("这不是图片，只是一行字。\n".encode("utf-8"))
    # More than one 4 MB block of the resumable upload; it need not be a picture.
    with open(os.path.join(folder, "blocks.bin"), "wb") as f:
        f.write(random.Random(4).randbytes(4 * 1024 * 1024 + 300 * 1024))


# ----------------------------------------------------------------------------- the emulator


class Emulator:
    """The storage emulator on a free loopback port."""

    def __init__(self, log_path):
        self.log = open(log_path, "wb")
        self.proc = subprocess.Popen(
            [sys.executable, EMULATOR, "--access-key", AK, "--secret-key", SK, "--bucket", BUCKET,
             "--port", "0"], stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("port "):
            self.stop()
            sys.exit("the emulator did not start: %r" % line)
        self.port = int(line.split()[1])
        self.host = "http://127.0.0.1:%d" % self.port

    def control(self, method, path, body=b""):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            conn.request(method, path, body)
            response = conn.getresponse()
            data = response.read()
            if response.status != 200:
                raise RuntimeError("emulator %s %s: %d %r" % (method, path, response.status, data))
            return json.loads(data)
        finally:
            conn.close()

    def empty(self):
        self.control("POST", "/_emulator/reset", b'{"objects": true}')

    def objects(self):
        return self.control("GET", "/_emulator/objects")

    def request_kinds(self):
        """How many requests of each kind (mkblk, bput, mkfile, form, stat, ...) came in."""
        counts = {}
        for entry in self.control("GET", "/_emulator/log"):
            counts[entry["kind"]] = counts.get(entry["kind"], 0) + 1
        return counts

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.log.close()


# ----------------------------------------------------------------------------- the programs


def decode(data):
    """The program's output as text: UTF-8, or code page 936 when it is not UTF-8 (a
    Windows console left at the system's code page). Windows line ends count as line ends."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("gbk", "replace")
    return text.replace("\r\n", "\n")


class Result:
    def __init__(self, status, out, err):
        self.status, self.out, self.err = status, out, err

    def show(self):
        return "exit %s, stdout %r, stderr %r" % (self.status, clip(self.out), clip(self.err))


def clip(text, limit=300):
    return text if len(text) <= limit else text[:limit] + "…"


class Program:
    """One build of the CLI, run in a folder of its own (its copy of the pictures)."""

    def __init__(self, name, cli, folder, wine_env=None):
        self.name, self.cli, self.folder, self.wine_env = name, cli, folder, wine_env

    def windows_path(self, path):
        """The name Wine gives a Unix path (Z:\\...)."""
        done = subprocess.run(["winepath", "-w", path], env=dict(clean_env(), **self.wine_env),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
        return decode(done.stdout).strip()

    def run(self, args, env=None):
        command = [self.cli] + args
        full_env = clean_env()
        if self.wine_env is not None:
            command = ["wine"] + command
            full_env.update(self.wine_env)
        if env:
            full_env.update(env)
        # The output goes to files, not pipes: Wine's server and services, started by the
        # first program that needs them, inherit its handles and would hold a pipe open
        # for seconds after the program has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            try:
                done = subprocess.run(command, cwd=self.folder, env=full_env,
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                      timeout=RUN_TIMEOUT)
            except subprocess.TimeoutExpired:
                return Result("hung (%d s)" % RUN_TIMEOUT, "", "")
            except OSError as e:
                return Result("not started (%s)" % e, "", "")
            out.seek(0)
            err.seek(0)
            return Result(done.returncode, decode(out.read()), decode(err.read()))


# ----------------------------------------------------------------------------- the cases


class Check:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def report(self, name, why):
        """why is None for a pass, else what differed."""
        if why is None:
            self.passed += 1
            print("PASS %s" % name, flush=True)
        else:
            self.failed += 1
            print("FAIL %s: %s" % (name, why), flush=True)


def same_result(a, b, names, normalise=lambda text: text):
    """None when both runs gave the same exit status and text, else the difference."""
    if a.status != b.status:
        return "exit status differs: %s %s, %s %s (%s: %s; %s: %s)" % (
            names[0], a.status, names[1], b.status, names[0], a.show(), names[1], b.show())
    for what, x, y in (("stdout", normalise(a.out), normalise(b.out)),
                       ("stderr", normalise(a.err), normalise(b.err))):
        if x != y:
            where, x, y = first_difference(x, y)
            return "%s differs%s: %s %r; %s %r" % (what, where, names[0], clip(x), names[1],
                                                   clip(y))
    return None


def first_difference(x, y):
    """Where two texts part, and the line of each there (the whole texts when short)."""
    if len(x) <= 300 and len(y) <= 300:
        return "", x, y
    lines_x, lines_y = x.split("\n"), y.split("\n")
    for i in range(max(len(lines_x), len(lines_y))):
        line_x = lines_x[i] if i < len(lines_x) else "(no line)"
        line_y = lines_y[i] if i < len(lines_y) else "(no line)"
        if line_x != line_y:
            return " at line %d" % (i + 1), line_x, line_y
    return "", x, y


def tree(folder):
    """{relative path with "/": bytes} of every file under folder; None when it is missing."""
    if not os.path.isdir(folder):
        return None
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder).replace(os.sep, "/")] = f.read()
    return files


def slash_paths(text):
    """A Windows program names the files it writes with "\\"; the names are what counts."""
    return text.replace("\\", "/")


def check_measure(check, programs):
    for picture in ("page.png", "page.jpg", "progressive.jpg", "page.gif", "page.bmp", "page.tif",
                    "page.webp", "alpha.png", CHINESE_PICTURE):
        results = [p.run(["measure", picture]) for p in programs]
        why = same_result(*results, [p.name for p in programs])
        if why is None and results[0].status != 0 and not picture.endswith(".webp"):
            why = "neither program read it: " + results[0].show()
        check.report("measure %s" % picture, why)


SLICES = [
    # (picture, count, output folder, options)
    ("page.gif", "4", "gif-equal", []),
    ("progressive.jpg", "5", "jpeg-equal", []),
    ("progressive.jpg", "5", "jpeg-smart", ["--cuts", "smart"]),
    ("page.png", "3", "png-smart", ["--cuts", "smart"]),
    ("page.tif", "6", "tiff-equal", []),
    ("alpha.png", "2", "alpha-equal", []),
    (CHINESE_PICTURE, "3", CHINESE_FOLDER, []),
    ("page.png", "4", "jpeg-strips", ["--format", "jpeg", "--quality", "80"]),
    ("page.png", "4", "webp-strips", ["--format", "webp", "--quality", "75"]),
    ("page.png", "3", "webp-lossless", ["--format", "webp", "--lossless"]),
]


def check_slice(check, programs):
    names = [p.name for p in programs]
    for picture, count, folder, options in SLICES:
        name = "slice %s %s %s%s" % (picture, count, folder, "".join(" " + o for o in options))
        results = [p.run(["slice", picture, count, folder] + options) for p in programs]
        why = same_result(*results, names, slash_paths)
        if why is None and results[0].status != 0:
            why = "both failed: " + results[0].show()
        if why is None:
            trees = [tree(os.path.join(p.folder, folder)) for p in programs]
            if trees[0] is None or trees[1] is None:
                why = "no folder %s from %s" % (folder, names[trees.index(None)])
            elif sorted(trees[0]) != sorted(trees[1]):
                why = "different files: %s %s; %s %s" % (names[0], sorted(trees[0]), names[1],
                                                         sorted(trees[1]))
            elif len(trees[0]) != int(count):
                why = "%d files for %s strips: %s" % (len(trees[0]), count, sorted(trees[0]))
            else:
                differ = [f for f in sorted(trees[0]) if trees[0][f] != trees[1][f]]
                if differ:
                    why = "strips differ in bytes: %s" % ", ".join(
                        "%s (%d and %d bytes)" % (f, len(trees[0][f]), len(trees[1][f]))
                        for f in differ)
        check.report(name, why)


RESIZES = [
    # (picture, width, height, output, options)
    ("page.png", "170", "637", "smaller.bmp", []),
    ("progressive.jpg", "333", "1249", "larger.bmp", []),
    ("alpha.png", "97", "300", "nearest.bmp", ["--nearest"]),
    (CHINESE_PICTURE, "150", "550", "缩小 图.bmp", []),
]


def check_resize(check, programs):
    names = [p.name for p in programs]
    for picture, width, height, output, options in RESIZES:
        name = "resize %s %s %s %s%s" % (picture, width, height, output,
                                        "".join(" " + o for o in options))
        results = [p.run(["resize", picture, width, height, output] + options) for p in programs]
        why = same_result(*results, names, slash_paths)
        if why is None and results[0].status != 0:
            why = "both failed: " + results[0].show()
        if why is None:
            pictures = []
            for p in programs:
                path = os.path.join(p.folder, output)
                pictures.append(open(path, "rb").read() if os.path.isfile(path) else None)
            if None in pictures:
                why = "no %s from %s" % (output, names[pictures.index(None)])
            elif pictures[0] != pictures[1]:
                why = "the pictures differ in bytes (%d and %d bytes)" % tuple(map(len, pictures))
        check.report(name, why)


def check_absolute_paths(check, programs):
    """A picture and an output folder named by absolute paths (a drive letter on Windows),
    both under a folder with a Chinese name."""
    results, trees = [], []
    for p in programs:
        folder = os.path.join(p.folder, "绝对 路径")
        os.makedirs(folder)
        shutil.copy(os.path.join(p.folder, CHINESE_PICTURE), folder)
        picture, out = os.path.join(folder, CHINESE_PICTURE), os.path.join(folder, "条")
        if p.wine_env is not None:
            picture, out = p.windows_path(picture), p.windows_path(out)
        result = p.run(["slice", picture, "3", out])
        for text in (out, folder):
            result.out = result.out.replace(text, "FOLDER")
        results.append(result)
        trees.append(tree(os.path.join(folder, "条")))
    why = same_result(*results, [p.name for p in programs], slash_paths)
    if why is None and results[0].status != 0:
        why = "both failed: " + results[0].show()
    if why is None and (trees[0] is None or trees[0] != trees[1] or len(trees[0]) != 3):
        why = "different strips: %s; %s" % (sorted(trees[0] or []), sorted(trees[1] or []))
    check.report("slice with absolute paths", why)


def global_options(emulator, settings="qnconfig.ini"):
    options = ["--config", settings, "--library", "pages.sqlite"]
    for option in ("--upload-host", "--rs-host", "--rsf-host", "--uc-host"):
        options += [option, emulator.host]
    return options


SETTINGS_ELSEWHERE = "设置 文件夹/qnconfig.ini"


def write_settings(program, emulator):
    # The settings file is code page 936 text, as the Windows program has always kept it.
    for settings in ("qnconfig.ini", SETTINGS_ELSEWHERE):
        path = os.path.join(program.folder, settings)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(("%s|%s|%s|%s" % (AK, SK, BUCKET, emulator.host)).encode("gbk"))


def run_against_emulator(programs, emulator, commands, env=None):
    """Runs the commands with each program in turn on an emptied emulator; per program the
    results, the objects stored and the kinds of requests sent. A command may start with
    its own global options."""
    outcomes = []
    for program in programs:
        emulator.empty()
        results = []
        for c in commands:
            settings = "qnconfig.ini"
            if c[0] == "--config":
                settings, c = c[1], c[2:]
            results.append(program.run(global_options(emulator, settings) + c, env))
        outcomes.append((results, emulator.objects(), emulator.request_kinds()))
    return outcomes


def compare_storage(programs, emulator, outcomes, normalise):
    names = [p.name for p in programs]
    (results_a, objects_a, kinds_a), (results_b, objects_b, kinds_b) = outcomes
    for a, b in zip(results_a, results_b):
        why = same_result(a, b, names, normalise)
        if why is not None:
            return why
        if a.status != 0:
            return "both failed: " + a.show()
    if objects_a != objects_b:
        return "the emulator holds different objects: %s %s; %s %s" % (
            names[0], json.dumps(objects_a, ensure_ascii=False), names[1],
            json.dumps(objects_b, ensure_ascii=False))
    if not objects_a:
        return "nothing was stored"
    if kinds_a != kinds_b:
        return "different requests: %s %s; %s %s" % (names[0], kinds_a, names[1], kinds_b)
    return None


def host_normaliser(emulator):
    pattern = re.compile(re.escape(emulator.host) + r"|127\.0\.0\.1:%d" % emulator.port)
    return lambda text: pattern.sub("EMULATOR", text)


UPLOADS = [
    ("upload resumable", [["upload", "page.png", "页面/page.png"]]),
    ("upload resumable, more than one block", [["upload", "blocks.bin", "blocks.bin"]]),
    ("upload --form", [["upload", "page.gif", "表单 上传.gif", "--form"],
                       ["upload", "progressive.jpg", "p.jpg", "--form"]]),
    ("upload of a Chinese file name", [["upload", CHINESE_PICTURE, CHINESE_PICTURE]]),
    ("upload with the settings in a Chinese folder",
     [["--config", SETTINGS_ELSEWHERE, "upload", "page.bmp", "设置/page.bmp"]]),
]

PUBLISHES = [
    ("publish --parts 3", [["publish", "page.png", "--parts", "3"]]),
    ("publish of a Chinese name --parts 4", [["publish", CHINESE_PICTURE, "--parts", "4"]]),
    ("publish --parts 5 --names content", [["publish", "progressive.jpg", "--parts", "5",
                                           "--names", "content"]]),
    ("publish --cuts smart --format webp --names content",
     [["publish", "page.gif", "--parts", "4", "--cuts", "smart", "--format", "webp",
       "--names", "content"]]),
    ("publish --width 170 --parts 2", [["publish", "page.png", "--width", "170", "--parts", "2"]]),
    ("publish of two pictures", [["publish", "page.tif", "alpha.png", "--parts", "2"]]),
]


def check_storage(check, programs, emulator):
    normalise = host_normaliser(emulator)
    env = {"TESSELLON_FUSION_HOST": emulator.host}
    for name, commands in UPLOADS + PUBLISHES:
        outcomes = run_against_emulator(programs, emulator, commands, env)
        check.report(name, compare_storage(programs, emulator, outcomes, normalise))


REFUSALS = [
    ("measure of a missing file", ["measure", "不在这里.png"]),
    ("measure of a file that is no picture", ["measure", NOT_A_PICTURE]),
    ("slice of a missing file", ["slice", "missing.png", "3", "refused-out"]),
    ("slice of a file that is no picture", ["slice", NOT_A_PICTURE, "3", "refused-out"]),
    ("upload of a missing file", ["upload", "missing.png", "missing.png"]),
    ("publish of a missing file", ["publish", "missing.png", "--parts", "2"]),
    ("publish of a file that is no picture", ["publish", NOT_A_PICTURE, "--parts", "2"]),
    ("measure of a cut-short JPEG", ["measure", "cut.jpg"]),
    ("slice of a cut-short PNG", ["slice", "cut.png", "2", "refused-out"]),
    ("publish of a cut-short PNG", ["publish", "cut.png", "--parts", "2"]),
    ("publish of a name code page 936 cannot hold", ["publish", BEYOND_936, "--parts", "2"]),
    ("upload of a name code page 936 cannot hold", ["upload", BEYOND_936, "a.png"]),
    ("upload to a key code page 936 cannot hold", ["upload", "page.png", BEYOND_936]),
]


def check_refusals(check, programs, emulator):
    normalise = host_normaliser(emulator)
    names = [p.name for p in programs]
    for name, command in REFUSALS:
        if command[0] in ("upload", "publish"):
            command = global_options(emulator) + command
        results = [p.run(command) for p in programs]
        why = same_result(*results, names, normalise)
        if why is None and results[0].status == 0:
            why = "neither program refused it: " + results[0].show()
        if why is None and not results[0].err.strip():
            why = "neither program said why"
        check.report(name, why)


# ----------------------------------------------------------------------------- main


def copy_with_dlls(program, folder):
    """A copy of the program in folder with the DLLs beside it (not the rest of a build)."""
    os.makedirs(folder)
    source = os.path.dirname(os.path.abspath(program))
    for name in os.listdir(source):
        if name.lower().endswith(".dll") and os.path.isfile(os.path.join(source, name)):
            shutil.copy2(os.path.join(source, name), folder)
    shutil.copy2(program, folder)
    return os.path.join(folder, os.path.basename(program))


def unpack(package, folder):
    """The package's tessellon-cli.exe, unpacked with everything beside it into folder."""
    with zipfile.ZipFile(package) as z:
        z.extractall(folder)
    for root, _, names in os.walk(folder):
        if "tessellon-cli.exe" in names:
            return os.path.join(root, "tessellon-cli.exe")
    sys.exit("no tessellon-cli.exe in %s" % package)


def main():
    parser = argparse.ArgumentParser(
        description="Compares the Windows CLI under Wine with the Linux CLI.")
    parser.add_argument("--linux-cli", required=True, help="the Linux tessellon-cli")
    parser.add_argument("--windows-cli", required=True,
                        help="tessellon-cli.exe with its DLLs beside it, or the zip holding them")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder and say where")
    parser.add_argument("--no-wine", action="store_true",
                        help="run --windows-cli directly (a dry run with the Linux CLI twice)")
    parser.add_argument("--wine-locale", default="zh_CN.UTF-8",
                        help="the locale Wine runs under (zh_CN.UTF-8: code page 936)")
    args = parser.parse_args()
    for path in (args.linux_cli, args.windows_cli):
        if not os.path.isfile(path):
            sys.exit("no such program: %s" % path)

    started = time.monotonic()
    scratch = tempfile.mkdtemp(prefix="tessellon-wine-check-")
    emulator = None
    check = Check()
    try:
        make_pictures(os.path.join(scratch, "pictures"))
        # Copies of the programs, so that a build finishing elsewhere meanwhile changes
        # neither of them halfway through the run.
        linux_cli = os.path.join(scratch, "linux-cli", "tessellon-cli")
        os.makedirs(os.path.dirname(linux_cli))
        shutil.copy2(args.linux_cli, linux_cli)
        if args.windows_cli.lower().endswith(".zip"):
            windows_cli = unpack(args.windows_cli, os.path.join(scratch, "package"))
        else:
            windows_cli = copy_with_dlls(args.windows_cli, os.path.join(scratch, "package"))
        wine_env = None if args.no_wine else prepare_wine(args.wine_locale)
        programs = [
            Program("linux", linux_cli, os.path.join(scratch, "linux")),
            Program("windows", windows_cli, os.path.join(scratch, "windows"),
                    wine_env),
        ]
        emulator = Emulator(os.path.join(scratch, "emulator.log"))
        for program in programs:
            shutil.copytree(os.path.join(scratch, "pictures"), program.folder)
            write_settings(program, emulator)
            probe = program.run(["--version"])
            if probe.status != 0:
                sys.exit("the %s program does not run: %s" % (program.name, probe.show()))

        check_measure(check, programs)
        check_slice(check, programs)
        check_absolute_paths(check, programs)
        check_resize(check, programs)
        check_storage(check, programs, emulator)
        check_refusals(check, programs, emulator)
    finally:
        if emulator is not None:
            emulator.stop()
        if args.keep:
            print("(scratch folder kept: %s)" % scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    print("(took %.0f s)" % (time.monotonic() - started))
    print("%d passed, %d failed" % (check.passed, check.failed))
    return 0 if check.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
