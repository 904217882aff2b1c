#!/usr/bin/python3
"""Journey: 取消 in the middle of an upload.

The emulator answers the first two strips' requests (one form each) at once and
stores every later one without answering it for minutes, as a service that
has stored a file and then stalls does. A picture of 12 strips is uploaded;
once the emulator holds the two answered strips and one unanswered strip for
each upload the window runs at once, so that no other strip is on its way,
取消 is pressed.
The job ends without the stalled answers: the output box says 已取消, its img
lines name exactly the strips the emulator holds (the unanswered ones
included, which only asking the service tells), its notice names every other
strip as not uploaded, and the clipboard holds the img lines of the stored
strips.
"""

import re

import journey
import pictures
from journey import check, wait_for

WIDTH, HEIGHT, COUNT = 100, 2400, 12
STALL = 600  # seconds: longer than the whole journey may take
JOBS = 4  # the uploads the window runs at once (kDefaultPublishJobs)


def stalled(emulator):
    """True once the emulator holds the two answered strips and one more for
    each upload at once: each strip is one form, stored as it arrives, so every
    upload then waits for an answer that does not come, and none is on the
    wire."""
    return len(emulator.objects()) >= 2 + JOBS


def body(session):
    session.emulator.plan_failure(kind="form", nth=3, times=1000, action="late", seconds=STALL)
    window = session.start()
    picture = session.path("long-page.png")
    pictures.write_counted_png(picture, WIDTH, HEIGHT)
    window.drop(picture)
    window.wait_for_output("图片高度：%d" % HEIGHT, "the dropped picture's size in the output box")
    window.type_into("slices", str(COUNT))
    all_keys = ["long-page_%d.png" % n for n in range(1, COUNT + 1)]

    session.mark_clipboard()
    window.click("upload")
    wait_for(lambda: stalled(session.emulator), journey.SLOW,
             "six strips stored (four of them unanswered) and no other under way")
    window.click("upload")  # it reads 取消 while the upload runs
    copied = session.wait_for_clipboard_change("the cancelled job to end (the stored strips' "
                                               "lines on the clipboard)")
    output = window.output()
    check("已取消" in output, "the output box does not say the upload was cancelled:\n" + output)

    stored = sorted(session.emulator.objects())
    reported = [journey.key_of(link) for link in journey.img_links(output)]
    check(sorted(reported) == stored, "the output reports %s stored, the emulator holds %s" %
          (sorted(reported), stored))
    check(journey.img_links(copied) == journey.img_links(output),
          "the clipboard does not hold the stored strips' lines:\n" + copied)
    not_sent = re.search("已取消，以下图片没有上传：(.*)", output)
    check(not_sent is not None, "no line names the strips not uploaded:\n" + output)
    named = [key for key in re.split("[、\\s]+", not_sent.group(1).strip()) if key]
    check(sorted(named + reported) == sorted(all_keys),
          "stored %s and not uploaded %s are not the %d strips" % (reported, named, COUNT))
    check(len(reported) < COUNT, "every strip was stored: the cancel came too late to test")


journey.run(body, "cancel", settings=(journey.AK, journey.SK, journey.BUCKET, journey.SITE))
