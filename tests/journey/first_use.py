#!/usr/bin/python3
"""Journey: the first use, the account typed key by key.

A fresh start without a settings file: the four fields are typed in, a
picture is dropped and uploaded whole. The emulator then holds the picture as
it was dropped under the link the output box gives, and the settings file
already holds the typed fields (an upload with new fields keeps them at once).
The site is then typed anew and the window closed with its title bar's close
button: the settings file holds the fields as they stand at the close.
"""

import journey
import pictures
from journey import check

OTHER_SITE = "https://cdn.journey.example"


def body(session):
    window = session.start()
    check(session.settings() is None, "a settings file exists before the first use")
    for field, text in (("id", journey.AK), ("secret", journey.SK), ("bucket", journey.BUCKET),
                        ("site", journey.SITE)):
        window.type_into(field, text)
    check(window.field_text("id") == journey.AK, "the ID field does not hold what was typed")

    # Under 500 rows: one strip, the picture uploaded as it is.
    picture = session.path("shop-banner.png")
    pictures.write_counted_png(picture, 160, 420)
    window.drop(picture)
    window.wait_for_output("图片高度：420", "the dropped picture's size in the output box")

    session.mark_clipboard()
    window.click("upload")
    copied = session.wait_for_clipboard_change("the upload to end (its lines on the clipboard)")
    output = window.output()
    links = journey.img_links(output)
    check(len(links) == 1, "one img line expected after the upload, the output box holds:\n"
          + output)
    check(journey.img_links(copied) == links, "the clipboard does not hold the output's line: %r"
          % copied)
    key = journey.key_of(links[0])
    stored = session.emulator.objects()
    check(list(stored) == [key], "the emulator holds %s, the output names %s" % (list(stored), key))
    with open(picture, "rb") as f:
        check(session.emulator.object_bytes(key) == f.read(),
              "the stored object is not the dropped file")
    check(session.settings() == [journey.AK, journey.SK, journey.BUCKET, journey.SITE],
          "after the upload the settings file holds %r" % session.settings())

    window.type_into("site", OTHER_SITE)
    status = session.close_window()
    check(status == 0, "the program ended with status %s" % status)
    check(session.settings() == [journey.AK, journey.SK, journey.BUCKET, OTHER_SITE],
          "after the close the settings file holds %r" % session.settings())


journey.run(body, "first_use")
