"""The built window on a private X screen against the storage emulator, driven
as a person drives it.

A journey script calls run(body): it starts the storage emulator, an Xvfb of
its own and a copy of the built `tessellon` in a temporary folder (the program
keeps its settings file, qnconfig.ini, beside its own file, so the copy has its
own), with its own user folders and runtime folder, then calls body(session).
Everything a journey does goes through the X server as a person's desktop
would (xsession.py); what it checks is what a person sees or gets (the output
box's text copied out of it, the clipboard, the windows on the screen) and
what the outside world holds (the emulator's objects, the settings file).

  journey_script.py --program BUILD/tessellon --emulator tools/storage_emulator.py

A failing journey leaves a picture of the screen beside where it ran
(journey-NAME-failed.png, in the test's folder of the build) and the output
box's text in its report.
"""

import argparse
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import traceback
import urllib.parse
import urllib.request

try:
    import xsession
except ImportError as e:  # python3-xlib missing, or another interpreter than Debian's
    sys.exit("cannot load python3-xlib (%s): run scripts/install-deps.sh and run the journeys "
             "with /usr/bin/python3" % e)
import pictures
from xsession import wait_for

AK, SK, BUCKET = "journey-access-key", "journey-secret-key", "journey-bucket"
SITE = "http://img.journey.example"
WINDOW_TITLE = "七牛Tessellon"
# The window's height at its smallest size below the menu bar (status bar
# included) and its width.
CLIENT_HEIGHT = 592
CLIENT_WIDTH = 302
# Where each control sits in the client area at the window's smallest size
# (x, y, width, height), as the window test ControlsHaveTheirTextsPlacesAndSizes
# holds them; a fresh start has the smallest size.
PLACES = {
    "id": (54, 13, 240, 24),
    "secret": (54, 39, 240, 24),
    "bucket": (54, 65, 240, 24),
    "site": (54, 91, 240, 24),
    "picture": (3, 128, 285, 160),
    "width": (45, 292, 72, 24),
    "height": (45, 317, 72, 24),
    "resize": (123, 293, 64, 48),
    "upload": (221, 293, 64, 48),
    "slices": (230, 346, 48, 22),
    "output": (3, 376, 287, 144),
    "copy": (8, 529, 101, 35),
    "clear": (184, 528, 101, 35),
    "overwrite": (110, 534, 73, 24),
}
# What the journey puts on the clipboard before something is copied, so that
# the copy shows as a change.
EMPTY_MARK = "\u2400journey-nothing-copied\u2400"
SLOW = 30  # seconds: the generous bound of every wait for the window


class Emulator:
    """tools/storage_emulator.py on a free loopback port, for one account."""

    def __init__(self, script, folder, extra=(), account=(AK, SK, BUCKET)):
        port_file = os.path.join(folder, "emulator-port")
        access_key, secret_key, bucket = account
        self.process = subprocess.Popen(
            [sys.executable, script, "--access-key", access_key, "--secret-key", secret_key,
             "--bucket", bucket, "--port", "0", "--port-file", port_file, *extra],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=xsession.die_with_parent)

        def port():
            if self.process.poll() is not None:
                raise AssertionError("the storage emulator ended at start")
            return os.path.exists(port_file) and open(port_file).read().strip()

        self.host = "http://127.0.0.1:" + wait_for(port, 20, "the storage emulator")

    def request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        with urllib.request.urlopen(urllib.request.Request(self.host + path, data=data,
                                                           method=method), timeout=20) as r:
            return r.read()

    def objects(self):
        """{key: {"fsize", "hash", "mimeType"}} of everything stored."""
        return json.loads(self.request("GET", "/_emulator/objects"))

    def object_bytes(self, key):
        return self.request("GET", "/" + urllib.parse.quote(key))

    def log(self):
        return json.loads(self.request("GET", "/_emulator/log"))

    def plan_failure(self, **plan):
        self.request("POST", "/_emulator/fail", plan)

    def stop(self):
        xsession.stop_process(self.process)


class Session:
    """One journey's emulator, X screen, program folder and window."""

    def __init__(self, name, program, emulator_script, emulator_args=(), settings=None):
        self.name = name
        self.scratch = tempfile.mkdtemp(prefix="tessellon-journey-%s-" % name)
        self.processes = []
        self._owners = []
        self.window = None
        self.window_process = None
        self.emulator = Emulator(emulator_script, self.scratch, emulator_args)
        self.x = xsession.XServer()
        self.folder = self.path("program")
        os.makedirs(self.folder)
        self.program = os.path.join(self.folder, "tessellon")
        # A link of the same file where the file system allows it: the program
        # finds its folder through /proc/self/exe, which names the path it was
        # started by.
        try:
            os.link(program, self.program)
        except OSError:
            shutil.copy2(program, self.program)
        self.settings_file = os.path.join(self.folder, "qnconfig.ini")
        if settings is not None:
            with open(self.settings_file, "wb") as f:
                f.write("|".join(settings).encode("gbk"))
        runtime = self.path("runtime")
        os.makedirs(runtime)
        os.chmod(runtime, stat.S_IRWXU)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "TESSELLON_", "XDG_"))}
        self.env.update(DISPLAY=self.x.display, HOME=self.path("home"),
                        XDG_CONFIG_HOME=self.path("config"), XDG_CACHE_HOME=self.path("cache"),
                        XDG_RUNTIME_DIR=runtime, TMPDIR=self.path("tmp"), QT_QPA_PLATFORM="xcb",
                        TESSELLON_TEST_RETRY_PAUSE_SCALE="0.01", LANG="C.UTF-8")
        for folder in ("home", "config", "cache", "tmp"):
            os.makedirs(self.path(folder))
        for name_ in ("UPLOAD", "RS", "RSF", "FUSION"):
            self.env["TESSELLON_%s_HOST" % name_] = self.emulator.host
        self.desktop = xsession.Desktop(self.x.display, self.env)

    def path(self, *names):
        return os.path.join(self.scratch, *names)

    # --- the program ---------------------------------------------------------

    def start(self, *args, wait=True):
        """Starts the program (with `args`); with `wait`, returns its window once
        it shows."""
        # What it says goes to a file: a pipe nobody reads could fill and stop it.
        log = self.path("program-%d.log" % (len(self.processes) + 1))
        with open(log, "wb") as out:
            process = subprocess.Popen([self.program, *args], env=self.env, cwd=self.scratch,
                                       stdout=out, stderr=subprocess.STDOUT,
                                       preexec_fn=xsession.die_with_parent)
        process.log = log
        self.processes.append(process)
        if not wait:
            return process
        self.window_process = process

        def shown():
            if process.poll() is not None:
                raise AssertionError("the window program ended at start (status %s): %s" %
                                     (process.returncode, said(process)))
            return self.desktop.find_window(WINDOW_TITLE)

        self.window = Window(self, wait_for(shown, SLOW, "the window"))
        return self.window

    def close_window(self):
        """Closes the window as its title bar's button does and waits for the
        program to end."""
        self.desktop.request_close(self.window.id)
        wait_for(lambda: self.window_process.poll() is not None, SLOW, "the program to end")
        self.window = None
        return self.window_process.returncode

    def settings(self):
        """The settings file's fields, or None when there is none."""
        if not os.path.exists(self.settings_file):
            return None
        with open(self.settings_file, "rb") as f:
            return f.read().decode("gbk").split("|")

    def dialogs(self):
        """The titles of the visible windows other than the main window."""
        titles = []
        for w in self.desktop.windows(""):
            title = self.desktop.title(w)
            if title and WINDOW_TITLE not in title:
                titles.append(title)
        return titles

    # --- the clipboard -------------------------------------------------------

    def own_clipboard(self, **offers):
        """Puts on the clipboard what another program copied, each target by
        its name: own_clipboard(UTF8_STRING=b"...", **{"text/uri-list": b"..."})."""
        owner = xsession.ClipboardOwner(self.x.display, offers)
        # Only the newest owner can hold the clipboard now.
        for earlier in self._owners:
            earlier.stop()
        self._owners = [owner]
        return owner

    def clipboard_text(self):
        """The clipboard's text, or None when it holds none."""
        data = xsession.read_clipboard(self.x.display, "UTF8_STRING")
        return None if data is None else data.decode("utf-8")

    def mark_clipboard(self):
        """Puts EMPTY_MARK on the clipboard, so that what comes next shows."""
        self.own_clipboard(UTF8_STRING=EMPTY_MARK.encode())

    def wait_for_clipboard_change(self, what, seconds=SLOW):
        """Waits until the clipboard holds other text than EMPTY_MARK; returns it."""
        def changed():
            text = self.clipboard_text()
            return text if text is not None and text != EMPTY_MARK else None
        return wait_for(changed, seconds, what, interval=0.1)

    # --- the end ---------------------------------------------------------------

    def save_screen(self, file_name):
        """A picture of the whole screen, for a failure's report."""
        root = self.desktop.d.screen().root
        width, height, rgb = self.desktop.pixels(root.id)
        pictures.write_png(file_name, width, height,
                           lambda y: rgb[3 * width * y:3 * width * (y + 1)], level=1)

    def stop(self):
        for owner in self._owners:
            owner.stop()
        self._owners.clear()
        for process in reversed(self.processes):
            xsession.stop_process(process)
        try:
            self.desktop.close_connection()
        except Exception:
            pass
        self.x.stop()
        self.emulator.stop()
        shutil.rmtree(self.scratch, ignore_errors=True)


class Window:
    """The main window: its controls by their places, as a person finds them."""

    def __init__(self, session, window_id):
        self.session = session
        self.desktop = session.desktop
        self.id = window_id
        _, _, width, height = wait_for(self._settled, SLOW, "the window at its first size")
        self.menu_bar = height - CLIENT_HEIGHT

    def _settled(self):
        geometry = self.desktop.geometry(self.id)
        return geometry if geometry[2] == CLIENT_WIDTH and geometry[3] > CLIENT_HEIGHT else None

    def centre(self, control):
        x, y, w, h = PLACES[control]
        return x + w // 2, self.menu_bar + y + h // 2

    def click(self, control):
        self.desktop.click(self.id, *self.centre(control))

    def type_into(self, control, text):
        """Clicks into a text field, selects what it holds and types `text` over it."""
        self.click(control)
        self.desktop.key("ctrl+a")
        self.desktop.type(text)

    def field_text(self, control):
        """What a text field holds, as a person gets it out: a click into it,
        a "#" typed at its end so that the copy is never empty, Ctrl+A, Ctrl+C,
        the clipboard read, and the "#" taken out again. (The Secret field,
        shown as dots, copies nothing.)"""
        self.session.mark_clipboard()
        self.click(control)
        self.desktop.key("End", "numbersign", "ctrl+a", "ctrl+c", "End", "BackSpace")
        text = self.session.wait_for_clipboard_change("the copy of the %s field" % control)
        check(text.endswith("#"), "the copy of the %s field does not end with the # typed: %r"
              % (control, text))
        return text[:-1]

    def output(self):
        """The output box's text, as a person gets it: a click into it, Ctrl+A,
        Ctrl+C, and the clipboard read. The box is never empty where a journey
        reads it; an empty box would copy nothing and read as "" after a few
        seconds."""
        self.session.mark_clipboard()
        self.click("output")
        self.desktop.key("ctrl+a", "ctrl+c")
        try:
            return self.session.wait_for_clipboard_change("the copy of the output box", 5)
        except xsession.TimedOut:
            return ""

    def drop(self, path, at="picture", dropped_event=None):
        """Drags `path` from a file manager onto the window and drops it; returns
        once the window has finished with the drop."""
        x, y = self.centre(at)
        xsession.drop_file(self.session.x.display, self.id, path, x, y, SLOW, dropped_event)

    def drop_in_background(self, path, at="picture"):
        """Starts the drop on a thread of its own and returns the thread once
        the drop has been sent. join() it; its `error` is the exception the
        drop ended with, if any."""
        thread = threading.Thread(target=self._drop_on_thread, daemon=True)
        thread.error = None
        thread.dropped = threading.Event()
        thread.args = (path, at)
        thread.start()
        wait_for(lambda: thread.dropped.is_set() or not thread.is_alive(), SLOW,
                 "the drop to be sent")
        if thread.error is not None:
            raise thread.error
        return thread

    def _drop_on_thread(self):
        thread = threading.current_thread()
        try:
            self.drop(*thread.args, dropped_event=thread.dropped)
        except BaseException as e:  # handed to the journey through the thread
            thread.error = e

    def wait_for_output(self, needle, what, seconds=SLOW):
        """Waits until the output box holds `needle`; returns its text."""
        return wait_for(lambda: (lambda t: t if needle in t else None)(self.output()), seconds,
                        what, interval=0.2)

    def pixels(self, control):
        x, y, w, h = PLACES[control]
        return self.desktop.pixels(self.id, x, self.menu_bar + y, w, h)


def said(process):
    """What a program started by Session.start wrote to its output so far."""
    with open(process.log, "rb") as f:
        return f.read().decode(errors="replace")


def img_links(text):
    """The links of the output's img lines, in order."""
    links = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("<img "):
            start = line.index('src="') + 5
            links.append(line[start:line.index('"', start)])
    return links


def key_of(link):
    """The object key a link names (the part after the site address)."""
    if not link.startswith(SITE + "/"):
        raise AssertionError("%r is not a link of the site %s" % (link, SITE))
    return urllib.parse.unquote(link[len(SITE) + 1:])


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(body, name, **session_options):
    """Runs the journey `body(session)` and exits 0 when it passes."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator", required=True)
    args = parser.parse_args()
    missing = xsession.missing_tools()
    if missing:
        sys.exit("missing: %s (run scripts/install-deps.sh)" % missing)
    # A journey stopped from outside (CTest's timeout, a Ctrl+C) still ends
    # what it started and says where it was.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("the journey was stopped from outside"))
    session = Session(name, os.path.abspath(args.program), os.path.abspath(args.emulator),
                      **session_options)
    try:
        body(session)
    except BaseException:
        traceback.print_exc()
        report_failure(session)
        session.stop()
        sys.exit(1)
    session.stop()
    print("journey %s: passed" % name)


def report_failure(session):
    """What a failure leaves to look at: the screen, the output box, the windows."""
    try:
        shot = os.path.abspath("journey-%s-failed.png" % session.name)
        session.save_screen(shot)
        print("the screen at the failure:", shot)
    except Exception as e:
        print("no picture of the screen:", e)
    try:
        print("windows:", session.dialogs())
        if session.window is not None:
            print("output box:\n" + session.window.output())
    except Exception as e:
        print("no output box:", e)
    for process in session.processes:
        status = process.poll()
        print("%s (%s) said:\n%s" % (" ".join(["tessellon", *process.args[1:]]),
                                     "running" if status is None else "status %s" % status,
                                     said(process)))
