#!/usr/bin/python3
"""Journey: drop, cut, upload, result.

A counted picture (each row says which row it is) of 2000 rows is dropped, the
window proposes 5 strips, 4 is typed into the slice count, and the picture is
uploaded. The output box then holds one img line per strip, in order, and so
does the clipboard; the emulator holds exactly those strips, and the strips,
read back from it and laid one under the other, are the dropped picture row
for row.
"""

import journey
import pictures
from journey import check

WIDTH, HEIGHT, COUNT = 100, 2000, 4


def body(session):
    window = session.start()
    picture = session.path("product-page.png")
    pictures.write_counted_png(picture, WIDTH, HEIGHT)
    window.drop(picture)
    window.wait_for_output("图片高度：%d" % HEIGHT, "the dropped picture's size in the output box")
    proposed = window.field_text("slices")
    check(proposed == "5", "the slice count proposed for %d rows is %r, not 5" % (HEIGHT, proposed))
    window.type_into("slices", str(COUNT))

    session.mark_clipboard()
    window.click("upload")
    copied = session.wait_for_clipboard_change("the upload to end (its lines on the clipboard)")
    output = window.output()
    links = journey.img_links(output)
    check(len(links) == COUNT, "%d img lines expected, the output box holds:\n%s" % (COUNT, output))
    check(journey.img_links(copied) == links,
          "the clipboard does not hold the output's lines:\n" + copied)
    keys = [journey.key_of(link) for link in links]
    check(keys == ["product-page_%d.png" % n for n in range(1, COUNT + 1)],
          "the strips' keys, in the output's order, are %s" % keys)
    stored = session.emulator.objects()
    check(sorted(stored) == sorted(keys),
          "the emulator holds %s, the output names %s" % (sorted(stored), keys))

    rows = []
    heights = []
    for key in keys:
        width, height, strip = pictures.decode_png(session.emulator.object_bytes(key))
        check(width == WIDTH, "%s is %d pixels wide, not %d" % (key, width, WIDTH))
        heights.append(height)
        rows.extend(strip)
    # Equal strips; the last one would take the rows a division leaves over.
    check(heights[:-1] == [HEIGHT // COUNT] * (COUNT - 1),
          "the strips are %s rows high" % heights)
    check(len(rows) == HEIGHT, "the strips hold %d rows in all, not %d" % (len(rows), HEIGHT))
    for y, row in enumerate(rows):
        check(row == pictures.counted_row(WIDTH, y),
              "row %d of the strips laid one under the other is not row %d of the picture" %
              (y, y))


journey.run(body, "cut_upload", settings=(journey.AK, journey.SK, journey.BUCKET, journey.SITE))
