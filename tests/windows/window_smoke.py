#!/usr/bin/python3
"""The Windows package's window under Wine, on an X screen of its own, against
the storage emulator: does the cross-built window start, load a picture, upload
it, and take a picture handed over by a second start?

  window_smoke.py --zip build-windows/tessellon-windows-x64.zip \\
      --emulator tools/storage_emulator.py --wineprefix DIR --screenshot smoke.png

The zip is unpacked into a scratch folder, with the settings file (code page
936, "AK|SK|BUCKET|SITE") beside tessellon.exe pointing at the emulator, whose
address the program takes from the TESSELLON_*_HOST variables (Wine passes the
environment on). Then, as a person would:

  1. `wine tessellon.exe PICTURE`, the picture's name in Chinese (through the
     UTF-16 command line, Qt and UTF-8 into the program's paths);
  2. a click on 上传: the emulator then holds the picture's strips, which laid
     one under the other are the picture row for row;
  3. a second `wine tessellon.exe OTHER` hands OTHER over to the running window
     (the named pipe and its peer check) and ends; 上传 then stores OTHER's
     strips;
  4. the window is closed as its title bar's button does; it ends.

The window is photographed after the first upload (--screenshot), and on a
failure as it stands then. The Wine prefix should be one of this test's own:
its Wine processes are ended at the end (wineserver -k), and a new prefix is
made on the first run (a minute or two). Needs Xvfb, xdotool, python3-xlib,
wine.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "journey"))

import journey  # noqa: E402  (the journeys' emulator and the window's layout)
import pictures  # noqa: E402
import xsession  # noqa: E402
from xsession import wait_for  # noqa: E402

SITE = "http://img.smoke.example"
WIDTH, HEIGHT = 60, 2000  # 2000 rows: five strips proposed
STRIPS = 5
# A first start in a new Wine prefix makes the prefix first.
START_SECONDS = 240


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def windows_name(path):
    """The path as a Windows program under Wine names it (drive Z: is /)."""
    return "Z:" + path.replace("/", "\\")


class Smoke:
    def __init__(self, args):
        self.args = args
        self.scratch = tempfile.mkdtemp(prefix="tessellon-window-smoke-")
        self.processes = []
        self.emulator = journey.Emulator(args.emulator, self.scratch)
        self.x = xsession.XServer()
        with zipfile.ZipFile(args.zip) as z:
            z.extractall(self.scratch)
        self.folder = os.path.join(self.scratch, "Tessellon")
        self.program = os.path.join(self.folder, "tessellon.exe")
        check(os.path.isfile(self.program), "the zip holds no Tessellon/tessellon.exe")
        with open(os.path.join(self.folder, "qnconfig.ini"), "wb") as f:
            f.write("|".join((journey.AK, journey.SK, journey.BUCKET, SITE)).encode("gbk"))
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "TESSELLON_", "WINE"))}
        self.env.update(DISPLAY=self.x.display, WINEPREFIX=args.wineprefix, WINEDEBUG="-all",
                        # No offer to install Mono or Gecko when the prefix is made.
                        WINEDLLOVERRIDES="mscoree,mshtml=",
                        TESSELLON_TEST_RETRY_PAUSE_SCALE="0.01", LANG="C.UTF-8")
        for name in ("UPLOAD", "RS", "RSF", "FUSION"):
            self.env["TESSELLON_%s_HOST" % name] = self.emulator.host
        self.desktop = xsession.Desktop(self.x.display, self.env)
        self.window = None

    def path(self, *names):
        return os.path.join(self.scratch, *names)

    def start(self, picture):
        log = self.path("tessellon-%d.log" % (len(self.processes) + 1))
        with open(log, "wb") as out:
            process = subprocess.Popen(["wine", self.program, windows_name(picture)],
                                       env=self.env, cwd=self.scratch, stdout=out,
                                       stderr=subprocess.STDOUT,
                                       preexec_fn=xsession.die_with_parent)
        process.log = log
        self.processes.append(process)
        return process

    def picture(self, name, height):
        path = self.path(name)
        pictures.write_counted_png(path, WIDTH, height)
        return path

    def click_upload(self):
        """Clicks 上传, placed as the window test holds it below the menu bar."""
        _, _, width, height = self.desktop.geometry(self.window)
        menu = height - journey.CLIENT_HEIGHT if height > journey.CLIENT_HEIGHT else 21
        x, y, w, h = journey.PLACES["upload"]
        self.desktop.click(self.window, x + w // 2, menu + y + h // 2)

    def upload_and_check(self, stem, height):
        """Clicks 上传 until the emulator hears a request (the picture may still
        be being read), then waits for the strips of `stem` and checks them."""
        keys = ["%s_%d.png" % (stem, n) for n in range(1, STRIPS + 1)]
        heard = len(self.emulator.log())
        for attempt in range(6):
            self.click_upload()
            try:
                wait_for(lambda: len(self.emulator.log()) > heard, 10, "a request")
                break
            except xsession.TimedOut:
                if attempt == 5:
                    raise
        wait_for(lambda: all(k in self.emulator.objects() for k in keys), 60,
                 "the strips %s in the emulator" % keys)
        rows = []
        for key in keys:
            width, _, strip = pictures.decode_png(self.emulator.object_bytes(key))
            check(width == WIDTH, "%s is %d pixels wide, not %d" % (key, width, WIDTH))
            rows.extend(strip)
        check(len(rows) == height, "the strips hold %d rows, not %d" % (len(rows), height))
        check(all(row == pictures.counted_row(WIDTH, y) for y, row in enumerate(rows)),
              "the strips laid one under the other are not the picture")

    def screenshot(self):
        target = self.window if self.window is not None else self.desktop.d.screen().root.id
        width, height, rgb = self.desktop.pixels(target)
        pictures.write_png(self.args.screenshot, width, height,
                           lambda y: rgb[3 * width * y:3 * width * (y + 1)])
        print("screenshot: %s (%dx%d)" % (self.args.screenshot, width, height))

    def run(self):
        first = self.picture("长图-窗口.png", HEIGHT)
        started = time.monotonic()
        process = self.start(first)

        def shown():
            if process.poll() is not None:
                raise AssertionError("tessellon.exe ended at start (status %s)" %
                                     process.returncode)
            return self.desktop.find_window(journey.WINDOW_TITLE)

        self.window = wait_for(shown, START_SECONDS, "the window", interval=0.5)
        print("the window showed after %.1f s; its geometry %s" %
              (time.monotonic() - started, self.desktop.geometry(self.window)))
        self.upload_and_check("长图-窗口", HEIGHT)
        print("the command line's picture uploaded: %d strips" % STRIPS)
        self.screenshot()

        second = self.picture("第二张.png", HEIGHT)
        offering = self.start(second)
        wait_for(lambda: offering.poll() is not None, 60, "the second start to end")
        check(offering.returncode == 0, "the second start ended with %s" % offering.returncode)
        check(self.window in self.desktop.windows(journey.WINDOW_TITLE),
              "the first window is gone after the second start")
        self.upload_and_check("第二张", HEIGHT)
        print("the second start handed its picture over; it uploaded")

        self.desktop.request_close(self.window)
        wait_for(lambda: process.poll() is not None, 60, "the program to end after its close")
        print("the window closed; the program ended with %d" % process.returncode)

    def stop(self):
        for process in self.processes:
            xsession.stop_process(process)
        # Whatever Wine still runs in this prefix (its wineserver, explorer).
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        self.desktop.close_connection()
        self.x.stop()
        self.emulator.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zip", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--wineprefix", required=True)
    parser.add_argument("--screenshot", required=True)
    args = parser.parse_args()
    missing = xsession.missing_tools()
    if missing or shutil.which("wine") is None:
        sys.exit("missing: %s (run scripts/install-deps.sh)" % (missing or "wine"))
    args.zip, args.screenshot = os.path.abspath(args.zip), os.path.abspath(args.screenshot)
    args.wineprefix = os.path.abspath(args.wineprefix)
    smoke = Smoke(args)
    failed = False
    try:
        smoke.run()
    except Exception:  # noqa: BLE001  (reported with what the window showed)
        failed = True
        traceback.print_exc()
        try:
            smoke.screenshot()
        except Exception:  # noqa: BLE001
            pass
        for process in smoke.processes:
            with open(process.log, "rb") as f:
                said = f.read().decode("utf-8", "replace").strip()
            if said:
                print("%s said:\n%s" % (os.path.basename(process.log), said[-3000:]))
    finally:
        smoke.stop()
    if failed:
        print("the scratch folder is kept: " + smoke.scratch)
        sys.exit(1)
    shutil.rmtree(smoke.scratch, ignore_errors=True)
    print("window smoke test passed")


if __name__ == "__main__":
    main()
