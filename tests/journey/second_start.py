#!/usr/bin/python3
"""Journey: "Open with" while the window is open.

With the window running, the program is started a second time with a picture
(tessellon PICTURE, as a file manager's "Open with" does). The second start
ends at once with status 0 and without a notice; the running window has taken
the picture as a drop (its size in the output box), and uploading it stores
the picture handed over.
"""

import journey
import pictures
from journey import check, wait_for

WIDTH, HEIGHT = 130, 430


def body(session):
    window = session.start()
    picture = session.path("opened-with.png")
    pictures.write_counted_png(picture, WIDTH, HEIGHT)

    second = session.start(picture, wait=False)

    def ended():
        # The notice a second start shows when the hand-over fails keeps it
        # waiting for its OK: said at once rather than after the timeout.
        check(not session.dialogs(), "the second start shows a notice: %s" % session.dialogs())
        return second.poll() is not None

    wait_for(ended, journey.SLOW, "the second start to end")
    check(second.returncode == 0, "the second start ended with status %s: %s" %
          (second.returncode, journey.said(second)))
    output = window.wait_for_output("图片高度：%d" % HEIGHT, "the running window to take the "
                                    "picture handed over")
    check("图片宽度:%d" % WIDTH in output, "the picture's width is not in the output box:\n" +
          output)
    check(session.window_process.poll() is None, "the running window ended")
    check(session.dialogs() == [], "a notice shows: %s" % session.dialogs())

    session.mark_clipboard()
    window.click("upload")
    session.wait_for_clipboard_change("the upload to end (its lines on the clipboard)")
    links = journey.img_links(window.output())
    check([journey.key_of(link) for link in links] == ["opened-with.png"],
          "the upload of the picture handed over gave %s" % links)
    with open(picture, "rb") as f:
        check(session.emulator.object_bytes("opened-with.png") == f.read(),
              "the emulator does not hold the picture handed over")


journey.run(body, "second_start", settings=(journey.AK, journey.SK, journey.BUCKET, journey.SITE))
