"""A private X screen and the ways a person's desktop talks to a window on it.

Python 3 standard library and Debian's python3-xlib; xdotool for the pointer
and the keyboard. Everything here goes through the X server as it does on a
desktop: the keys and clicks are XTEST events (xdotool keys, types and clicks
without --window, which would send synthetic events instead), a drop is a drag
and drop by the XDND protocol from a source window of our own, and the
clipboard is owned and read by the selection protocol (ICCCM).

  XServer      an Xvfb of its own, on a display number it chooses itself
  Desktop      a connection to it: xdotool, windows by title, a window's
               pixels, closing a window as its title bar's button does
  drop_file    drags a file onto a window and drops it (text/uri-list)
  ClipboardOwner
               owns CLIPBOARD and answers for what it offers, as a file
               manager or an image viewer does after "copy"
  read_clipboard
               what CLIPBOARD holds, as a program pasting asks for it

Used by the journey tests (tests/journey/) and by scripts/take-screenshots.py.
"""

import os
import select
import shutil
import subprocess
import threading
import time

from Xlib import X, Xatom, display, error
from Xlib.protocol import event


class TimedOut(AssertionError):
    """A condition waited for did not come about in time."""


def wait_for(condition, seconds, what, interval=0.05):
    """Polls `condition` until it returns something true, and returns that;
    raises TimedOut naming `what` after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimedOut("timed out after %g s waiting for %s" % (seconds, what))
        time.sleep(interval)


def missing_tools():
    """The Debian packages of the programs this module runs that are missing,
    as one text; empty when all are there."""
    return ", ".join(package for program, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool"))
                     if shutil.which(program) is None)


def die_with_parent():
    """For Popen's preexec_fn: the child is sent SIGTERM when the process that
    started it ends, however it ends, so that no X server or program outlives a
    journey that was killed (Linux only; elsewhere nothing)."""
    try:
        import ctypes
        import signal
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


class XServer:
    """An Xvfb started on a free display number of its own choosing
    (-displayfd), so that parallel runs never pick the same one."""

    def __init__(self, size="1024x768x24"):
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp",
                 "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=die_with_parent)
        finally:
            os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + 20
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise TimedOut("Xvfb did not say its display number")
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise AssertionError("Xvfb ended before it said its display number")
                number += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        stop_process(self.process)


def stop_process(process, seconds=5):
    """Terminates `process` (a Popen this program started) and reaps it."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Desktop:
    """What a person's desktop does with the windows on one X display."""

    def __init__(self, display_name, env=None):
        self.display_name = display_name
        self.env = dict(env if env is not None else os.environ, DISPLAY=display_name)
        self.d = display.Display(display_name)

    def close_connection(self):
        self.d.close()

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env,
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise AssertionError("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                             result.stderr.strip()))
        return result.stdout.strip()

    def windows(self, title):
        """The visible windows whose title contains `title`."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                               env=self.env, capture_output=True, text=True, timeout=60)
        return [int(w) for w in found.stdout.split()]

    def find_window(self, title):
        found = self.windows(title)
        return found[-1] if found else None

    def title(self, window):
        w = self.d.create_resource_object("window", window)
        try:
            net_name = w.get_full_property(self.d.intern_atom("_NET_WM_NAME"),
                                           self.d.intern_atom("UTF8_STRING"))
            if net_name is not None:
                value = net_name.value
                return value.decode("utf-8") if isinstance(value, bytes) else value
            name = w.get_wm_name()
            return name if isinstance(name, str) else (name or b"").decode("latin-1")
        except error.BadWindow:
            return None

    def geometry(self, window):
        """The window's place on the screen and its size: (x, y, width, height)."""
        w = self.d.create_resource_object("window", window)
        g = w.get_geometry()
        origin = w.translate_coords(self.d.screen().root, 0, 0)
        return -origin.x, -origin.y, g.width, g.height

    def pixels(self, window, x=0, y=0, width=None, height=None):
        """The window's pixels in a rectangle: (width, height, RGB bytes)."""
        w = self.d.create_resource_object("window", window)
        g = w.get_geometry()
        width = g.width - x if width is None else width
        height = g.height - y if height is None else height
        raw = w.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
        rgb = bytearray(width * height * 3)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        return width, height, bytes(rgb)

    def click(self, window, x, y, button=1):
        """Moves the pointer to (x, y) of `window` and clicks there. The click is
        a command of its own, without a window, so that xdotool sends it through
        XTEST as the mouse would."""
        self.xdotool("mousemove", "--window", window, x, y)
        self.xdotool("click", button)

    def key(self, *chords):
        """Presses key chords ("ctrl+v", "Return") at the window with the focus."""
        self.xdotool("key", "--clearmodifiers", *chords)

    def type(self, text, delay_ms=12):
        """Types `text` key by key at the window with the focus."""
        self.xdotool("type", "--clearmodifiers", "--delay", delay_ms, text)

    def request_close(self, window):
        """What a title bar's close button does: WM_DELETE_WINDOW."""
        d = self.d
        target = d.create_resource_object("window", window)
        protocols = d.intern_atom("WM_PROTOCOLS")
        target.send_event(event.ClientMessage(
            window=target, client_type=protocols,
            data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])),
            event_mask=0)
        d.flush()


def _atom(d, name):
    return d.intern_atom(name)


def drop_file(display_name, window, path, x, y, seconds=60, dropped_event=None):
    """Drags the file `path` over `window` to (x, y) of the window and drops it,
    as a file manager does (XDND version 5, text/uri-list, action copy).
    Returns once the window said the drop is finished (XdndFinished); raises
    when the window refused the drag or did not finish within `seconds`.

    Runs on a connection of its own, so it may run on a thread of its own while
    the keyboard is used meanwhile; `dropped_event` (a threading.Event), when
    given, is set once the drop has been sent."""
    d = display.Display(display_name)
    try:
        root = d.screen().root
        source = root.create_window(0, 0, 1, 1, 0, d.screen().root_depth,
                                    override_redirect=True)
        source.map()
        selection = _atom(d, "XdndSelection")
        status, finished = _atom(d, "XdndStatus"), _atom(d, "XdndFinished")
        uri_list = _atom(d, "text/uri-list")
        targets = _atom(d, "TARGETS")
        target = d.create_resource_object("window", window)
        origin = target.translate_coords(root, x, y)
        root_x, root_y = origin.x, origin.y
        source.set_selection_owner(selection, X.CurrentTime)
        d.sync()
        uri = ("file://" + path + "\r\n").encode()

        def send(kind, data):
            target.send_event(event.ClientMessage(window=target, client_type=_atom(d, kind),
                                                  data=(32, data + [0] * (5 - len(data)))),
                              event_mask=0)
            d.flush()

        send("XdndEnter", [source.id, 5 << 24, uri_list])
        send("XdndPosition", [source.id, 0, (root_x << 16) | root_y, X.CurrentTime,
                              _atom(d, "XdndActionCopy")])
        dropped = done = False
        deadline = time.monotonic() + seconds
        while not done:
            if time.monotonic() >= deadline:
                raise TimedOut("the window did not finish the drop of %s" % path)
            if not d.pending_events():
                select.select([d], [], [], 0.05)
                continue
            e = d.next_event()
            if e.type == X.ClientMessage and e.client_type == status and not dropped:
                if not e.data[1][1] & 1:
                    send("XdndLeave", [source.id])
                    raise AssertionError("the window refused the drag of %s" % path)
                send("XdndDrop", [source.id, 0, X.CurrentTime])
                dropped = True
                if dropped_event is not None:
                    dropped_event.set()
            elif e.type == X.ClientMessage and e.client_type == finished:
                done = True
            elif e.type == X.SelectionRequest:
                _answer(d, e, {uri_list: uri}, targets)
        source.destroy()
        d.sync()
    finally:
        d.close()


def _answer(d, request, offers, targets_atom):
    """Answers a SelectionRequest from `offers` (atom -> bytes)."""
    prop = request.property if request.property != X.NONE else request.target
    if request.target == targets_atom:
        request.requestor.change_property(prop, Xatom.ATOM, 32,
                                          [targets_atom] + list(offers))
    elif request.target in offers:
        request.requestor.change_property(prop, request.target, 8, offers[request.target])
    else:
        prop = X.NONE
    request.requestor.send_event(event.SelectionNotify(
        time=request.time, requestor=request.requestor, selection=request.selection,
        target=request.target, property=prop))
    d.flush()


class ClipboardOwner:
    """Owns CLIPBOARD on a connection and a thread of its own and answers every
    request for TARGETS or one of `offers` ({target name: bytes}) until another
    program takes the clipboard or stop() is called. Data is sent whole (no
    INCR), so each offer must stay under a few hundred kilobytes."""

    def __init__(self, display_name, offers):
        self.d = display.Display(display_name)
        self.offers = {_atom(self.d, name): data for name, data in offers.items()}
        self.targets = _atom(self.d, "TARGETS")
        self.clipboard = _atom(self.d, "CLIPBOARD")
        self._stop = threading.Event()
        self.window = self.d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.window.set_selection_owner(self.clipboard, X.CurrentTime)
        self.d.sync()
        if self.d.get_selection_owner(self.clipboard) != self.window:
            raise AssertionError("could not take the clipboard")
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        d = self.d
        while not self._stop.is_set():
            if not d.pending_events():
                select.select([d], [], [], 0.05)
                continue
            e = d.next_event()
            if e.type == X.SelectionRequest:
                _answer(d, e, self.offers, self.targets)

    def stop(self):
        self._stop.set()
        self.thread.join(5)
        self.d.close()


def read_clipboard(display_name, target="UTF8_STRING", seconds=10):
    """What CLIPBOARD holds as `target`: bytes, or None when nobody owns it or
    its owner does not offer that target."""
    d = display.Display(display_name)
    try:
        clipboard = _atom(d, "CLIPBOARD")
        if d.get_selection_owner(clipboard) == X.NONE:
            return None
        window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        prop = _atom(d, "JOURNEY_CLIPBOARD")
        window.convert_selection(clipboard, _atom(d, target), prop, X.CurrentTime)
        d.flush()
        deadline = time.monotonic() + seconds
        while True:
            if time.monotonic() >= deadline:
                raise TimedOut("the clipboard's owner did not answer")
            if not d.pending_events():
                select.select([d], [], [], 0.05)
                continue
            e = d.next_event()
            if e.type == X.SelectionNotify:
                break
        if e.property == X.NONE:
            return None
        value = window.get_full_property(prop, X.AnyPropertyType, sizehint=1 << 20)
        if value is None:
            return None
        if value.property_type == _atom(d, "INCR"):
            raise AssertionError("the clipboard's owner sent its data in parts (INCR)")
        data = value.value
        return data if isinstance(data, bytes) else data.encode("utf-8")
    finally:
        d.close()
