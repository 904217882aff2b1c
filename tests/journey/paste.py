#!/usr/bin/python3
"""Journey: Ctrl+V with a copied file and with a copied picture, the focus in
the ID field.

A file manager's copy offers the file as text/uri-list and as
x-special/gnome-copied-files, and its path as plain text too; an image
viewer's copy offers image/png, and here a link as text beside it. Each time
the ID field has the focus when Ctrl+V is pressed: the picture is taken as a
drop (its size in the output box; a copied picture is kept in the working
folder as 粘贴-*.png, holding the picture copied), and the ID field keeps what
it held. Copied text alone is still pasted into the field with the focus.
"""

import glob
import os
import time

import journey
import pictures
from journey import check, wait_for
from xsession import TimedOut


def check_id_kept(window, case):
    text = window.field_text("id")
    check(text == journey.AK, "after Ctrl+V with %s the ID field holds %r" % (case, text))


def paste(session, case):
    """Presses Ctrl+V, then F5, and waits for the preview F5 opens. The window
    takes keys in order, so once the preview shows it is done with the paste,
    and the clipboard may change without changing what was pasted (reading
    the output box or a field goes through the clipboard). F5 needs a picture,
    and the window reads a pasted picture in the background: until the first
    one is taken F5 opens nothing, so it is pressed again each second.
    Without the preview, the paste took none."""
    session.desktop.key("ctrl+v")
    deadline = time.monotonic() + journey.SLOW
    preview = None
    while preview is None and time.monotonic() < deadline:
        session.desktop.key("F5")
        try:
            preview = wait_for(lambda: session.desktop.find_window("预览"), 1,
                               "the preview after Ctrl+V and F5")
        except TimedOut:
            preview = None
    try:
        if preview is None:
            raise TimedOut("no preview after Ctrl+V and F5 in %d s" % journey.SLOW)
    except TimedOut as e:
        raise AssertionError("%s: Ctrl+V with %s took no picture; the ID field holds %r" %
                             (e, case, session.window.field_text("id")))
    session.desktop.request_close(preview)
    wait_for(lambda: session.desktop.find_window("预览") is None, journey.SLOW,
             "the preview to close")


def wait_for_picture(window, width, height, case):
    """The output box once the picture pasted shows in it; a paste that was not
    taken is reported with what the ID field then holds."""
    try:
        output = window.wait_for_output("图片宽度:%d" % width, "%s taken as a drop" % case)
    except TimedOut as e:
        raise AssertionError("%s; the ID field holds %r" % (e, window.field_text("id")))
    check("图片高度：%d" % height in output,
          "the size of %s is not in the output box:\n%s" % (case, output))


def body(session):
    window = session.start()

    # A file copied in a file manager.
    copied = session.path("copied file.png")
    pictures.write_counted_png(copied, 120, 700)
    uri = "file://" + copied.replace(" ", "%20")
    session.own_clipboard(**{"text/uri-list": (uri + "\r\n").encode(),
                             "x-special/gnome-copied-files": ("copy\n" + uri).encode(),
                             "UTF8_STRING": copied.encode(), "text/plain": copied.encode()})
    window.click("id")
    session.desktop.key("End")
    paste(session, "a copied file")
    wait_for_picture(window, 120, 700, "the copied file")
    check_id_kept(window, "a copied file")

    # A picture copied in another program.
    width, height = 90, 650
    data = pictures.png_bytes(width, height, lambda y: pictures.counted_row(width, y))
    session.own_clipboard(**{"image/png": data,
                             "UTF8_STRING": b"https://shop.example/cup.png"})
    window.click("id")
    session.desktop.key("End")
    paste(session, "a copied picture")
    wait_for_picture(window, width, height, "the copied picture")
    check_id_kept(window, "a copied picture")
    kept = glob.glob(os.path.join(session.folder, "temp", "粘贴-*.png"))
    check(len(kept) == 1, "the working folder holds %s as the pasted picture" % kept)
    with open(kept[0], "rb") as f:
        got_width, got_height, rows = pictures.decode_png(f.read())
    check((got_width, got_height) == (width, height),
          "the pasted picture kept is %dx%d" % (got_width, got_height))
    check(all(row == pictures.counted_row(width, y) for y, row in enumerate(rows)),
          "the pasted picture kept is not the picture copied")

    # Text alone goes into the field, as in any text field.
    session.own_clipboard(UTF8_STRING=b"pasted-bucket", **{"text/plain": b"pasted-bucket"})
    window.click("bucket")
    session.desktop.key("ctrl+a")
    paste(session, "copied text")
    text = window.field_text("bucket")
    check(text == "pasted-bucket", "Ctrl+V with copied text left the Bucket field %r" % text)


journey.run(body, "paste", settings=(journey.AK, journey.SK, journey.BUCKET, journey.SITE))
