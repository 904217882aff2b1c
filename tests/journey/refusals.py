#!/usr/bin/python3
"""Journey: a file that is no picture, then a picture cut short.

notes.txt dropped on the window is refused with a line naming it, and 上传
then sends nothing. A PNG whose data stops part way (a download broken off)
is said to be damaged once the picture box has read it; 上传 then says that
nothing was uploaded, and the emulator was sent no upload at all.
"""

import journey
import pictures
from journey import check

UPLOADS = {"mkblk", "bput", "mkfile", "form", "init_multipart", "upload_part",
           "complete_multipart"}


def check_nothing_sent(session, after):
    sent = [entry["kind"] for entry in session.emulator.log() if entry["kind"] in UPLOADS]
    check(not sent, "after %s the emulator was sent %s" % (after, sent))
    check(not session.emulator.objects(), "after %s the emulator holds %s" %
          (after, session.emulator.objects()))


def body(session):
    window = session.start()

    notes = session.path("notes.txt")
    with open(notes, "w") as f:
        f.write("Order 40 cups, 12 saucers\n")
    window.drop(notes)
    window.wait_for_output("不是可以识别的图片，没有加载：notes.txt", "the refusal of notes.txt")
    window.click("upload")
    window.wait_for_output("没有上传任何图片", "the upload without a picture to say it sent nothing")
    check_nothing_sent(session, "notes.txt")

    # A picture of 3000 rows of which the file keeps the first part only: the
    # header is whole, so the drop measures it; the rows stop short.
    broken = session.path("broken-download.png")
    data = pictures.png_bytes(200, 3000, lambda y: bytes((y * 7 + x) & 255
                                                         for x in range(600)))
    with open(broken, "wb") as f:
        f.write(data[:len(data) * 2 // 3])
    window.drop(broken)
    window.wait_for_output("图片文件不完整或已损坏", "the damage to be said")
    output = window.output()
    check("broken-download.png" in output, "the damage notice does not name the file:\n" + output)
    window.click("upload")
    output = window.wait_for_output("没有上传任何图片", "the upload of the damaged picture to be "
                                    "refused")
    check("图片文件不完整或已损坏" in output, "the refused upload does not say why:\n" + output)
    check_nothing_sent(session, "the damaged picture")


journey.run(body, "refusals", settings=(journey.AK, journey.SK, journey.BUCKET, journey.SITE))
