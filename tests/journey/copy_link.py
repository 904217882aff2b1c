#!/usr/bin/python3
"""Journey: 复制单图链接, before and after an upload.

Before anything is uploaded the button is greyed, and pressing it leaves the
clipboard as it was (the preview opened after the press shows the window has
taken the press). After an upload of three strips it is no longer greyed, and
pressing it puts the strips' links on the clipboard, one per line, in order.
"""

import journey
import pictures
from journey import check, wait_for

WIDTH, HEIGHT = 100, 1200


def darkest(window):
    """The darkest grey of the button's caption: a greyed caption is light."""
    width, height, rgb = window.pixels("copy")
    inset = 6  # the frame stays out
    values = [sum(rgb[3 * (y * width + x):3 * (y * width + x) + 3]) // 3
              for y in range(inset, height - inset) for x in range(inset, width - inset)]
    return min(values)


def body(session):
    window = session.start()
    picture = session.path("cup.png")
    pictures.write_counted_png(picture, WIDTH, HEIGHT)
    window.drop(picture)
    window.wait_for_output("图片高度：%d" % HEIGHT, "the dropped picture's size in the output box")

    greyed = darkest(window)
    session.mark_clipboard()
    window.click("copy")
    # The window takes the press before the key after it: once the preview
    # (F5) shows, the press has been dealt with.
    session.desktop.key("F5")
    preview = wait_for(lambda: session.desktop.find_window("预览"), journey.SLOW, "the preview")
    text = session.clipboard_text()
    check(text == journey.EMPTY_MARK,
          "复制单图链接 before any upload changed the clipboard to %r" % text)
    session.desktop.request_close(preview)
    wait_for(lambda: session.desktop.find_window("预览") is None, journey.SLOW,
             "the preview to close")

    session.mark_clipboard()
    window.click("upload")
    session.wait_for_clipboard_change("the upload to end (its lines on the clipboard)")
    links = journey.img_links(window.output())
    check(len(links) == 3, "3 img lines expected after the upload, got %s" % links)
    live = darkest(window)
    check(live + 60 < greyed, "the button's caption was no darker after the upload than "
          "before (darkest grey %d before, %d after): it should be greyed before" % (greyed, live))

    session.mark_clipboard()
    window.click("copy")
    copied = session.wait_for_clipboard_change("复制单图链接 to put the links on the clipboard")
    check(copied == "\n".join(links),
          "复制单图链接 copied %r, the uploaded strips' links are %s" % (copied, links))
    check(sorted(session.emulator.objects()) == sorted(journey.key_of(l) for l in links),
          "the links copied are not what the emulator holds")


journey.run(body, "copy_link", settings=(journey.AK, journey.SK, journey.BUCKET, journey.SITE))
