#!/usr/bin/python3
"""Journey: a large picture dropped while a field is being typed into.

A product page of 1000 x 100000 pixels, its file padded after its end to
300 MB (a sparse tail, as a camera's or an editor's trailing data would be), is
dropped, and while the window reads it, a bucket name is typed into the Bucket field (selected beforehand, so
the typing replaces it). The field then holds the name typed, in full and in
order, and the picture is taken (its size in the output box). Nothing here
measures time: the waits only bound how long the journey may hang.
"""

import os

import journey
import pictures
from journey import check

WIDTH, HEIGHT = 1000, 100000
PADDED_BYTES = 300 << 20
TYPED = "autumn-collection-2024-ceramics-outlet"
# Four colour bands of 5000 rows each, over and over: equal rows cost next to
# nothing to write.
BANDS = [bytes(colour) * WIDTH for colour in
         ((240, 232, 216), (42, 157, 143), (231, 111, 81), (38, 70, 83))]


def body(session):
    window = session.start()
    picture = session.path("whole-catalogue.png")
    pictures.write_png(picture, WIDTH, HEIGHT, lambda y: BANDS[(y // 5000) % 4], level=1)
    # Long enough to read that the typing falls inside the drop.
    os.truncate(picture, PADDED_BYTES)

    window.click("bucket")
    session.desktop.key("ctrl+a")
    drop = window.drop_in_background(picture)
    session.desktop.type(TYPED)
    drop.join(journey.SLOW * 2)
    check(not drop.is_alive(), "the window did not finish the drop")
    if drop.error is not None:
        raise drop.error
    output = window.wait_for_output("图片高度：%d" % HEIGHT, "the large picture to be taken")
    check("图片宽度:%d" % WIDTH in output, "the picture's width is not in the output box:\n" +
          output)
    typed = window.field_text("bucket")
    check(typed == TYPED, "typed %r into the Bucket field during the drop; it holds %r" %
          (TYPED, typed))


journey.run(body, "large_drop_typing",
            settings=(journey.AK, journey.SK, journey.BUCKET, journey.SITE))
