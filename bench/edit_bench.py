#!/usr/bin/python3
"""Edit benchmark: a long page published with content names, then one section
of it edited and published again, against publishing it whole.

Over the storage emulator's simulated link of publish_bench.py (by default
30 ms each way and 2 500 000 bytes per second, 20 Mbit/s, shared by every
connection), in each round, on an emptied bucket:
  whole   `tessellon-cli publish PICTURE --parts PARTS --names content`: every
          strip is sent
  edit    the same command for the picture with a band of rows inside one strip
          changed: the strips the bucket holds already are asked for (one stat
          each) and not sent; the changed one goes up under a new key
and, for reference, `original`: the whole publish with original names (no
stats) on an emptied bucket.
Each is timed as a whole process. Reported per way: the median wall time, the
bytes the requests carried to the service, the objects sent, the stats asked,
the connections, and the ratios edit / whole and whole / original.

  /usr/bin/python3 bench/edit_bench.py BUILD_DIR [--rounds N] [--parts N]
      [--band-rows N] [--latency-ms MS] [--read-rate BYTES_PER_SECOND]

The picture is the photo-like 790 x 20000 JPEG of the imaging benchmark (Pillow,
Debian python3-pil). Both pictures are encoded from the same pixels, with the
band's rows aligned to the JPEG's 16-row blocks, so that every strip but the
edited one decodes to the same rows, as an edit of one section in an image
editor leaves them.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "imaging"))
import publish_bench  # noqa: E402  the emulator over the simulated link, and run()

UPLOADS = ("mkblk", "bput", "mkfile", "form", "upload_part", "complete_multipart")


def make_pictures(folder, band_top, band_rows):
    """photo.jpg in folder/whole and in folder/edit, the second with the rows
    band_top .. band_top + band_rows repainted: the same name, so the same keys."""
    from imaging_bench import make_picture
    from PIL import Image, ImageDraw
    source = os.path.join(folder, "source.jpg")
    make_picture(source)
    pixels = Image.open(source).convert("RGB")
    paths = []
    for way in ("whole", "edit"):
        os.makedirs(os.path.join(folder, way))
        path = os.path.join(folder, way, "photo.jpg")
        picture = pixels.copy()
        if way == "edit":
            draw = ImageDraw.Draw(picture)
            draw.rectangle((0, band_top, picture.width - 1, band_top + band_rows - 1),
                           fill=(250, 240, 230))
            draw.text((40, band_top + band_rows // 3), "New price: 59.90", fill=(200, 30, 30))
        picture.save(path, quality=90)
        paths.append(path)
    return paths


def requests_of(emulator):
    """Of the emulator's log since it was last emptied: the bytes of the request
    bodies, the objects stored by uploads, the stats, and the connections."""
    log = emulator.control("GET", "/_emulator/log")
    body = sum(e.get("body_length", 0) for e in log)
    stored = sum(1 for e in log if e["kind"] in ("mkfile", "form", "complete_multipart"))
    stats = sum(1 for e in log if e["kind"] == "stat")
    connections = len({e["connection"] for e in log})
    return body, stored, stats, connections


def clear_log(emulator):
    emulator.control("POST", "/_emulator/reset", b'{"objects": false}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", help="the build folder (holds tessellon-cli)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--parts", type=int, default=41)
    parser.add_argument("--band-rows", type=int, default=96)
    parser.add_argument("--latency-ms", type=float, default=30)
    parser.add_argument("--read-rate", type=int, default=2500000)
    args = parser.parse_args()
    cli = os.path.join(args.build, "tessellon-cli")
    if not os.access(cli, os.X_OK):
        sys.exit("no tessellon-cli in " + args.build)

    # A band in the middle of the middle strip, on 16-row block boundaries.
    height = 20000
    strip = height // args.parts
    middle = args.parts // 2
    band_top = (middle * strip + strip // 2 - args.band_rows // 2) // 16 * 16
    band_rows = (args.band_rows + 15) // 16 * 16

    scratch = tempfile.mkdtemp(prefix="edit_bench_")
    emulator = None
    results = {"original": [], "whole": [], "edit": []}
    try:
        whole_picture, edited_picture = make_pictures(scratch, band_top, band_rows)
        emulator = publish_bench.Emulator(args.latency_ms, args.read_rate)
        settings = os.path.join(scratch, "qnconfig.ini")
        with open(settings, "w") as f:
            f.write("%s|%s|%s|%s" % (publish_bench.AK, publish_bench.SK, publish_bench.BUCKET,
                                     emulator.host))
        command = [cli, "--config", settings]
        for option in ("--upload-host", "--rs-host", "--rsf-host", "--uc-host"):
            command += [option, emulator.host]
        command += ["publish"]
        env = dict(os.environ, TMPDIR=scratch)
        for _ in range(args.rounds):
            for way, picture in (("original", whole_picture), ("whole", whole_picture),
                                 ("edit", edited_picture)):
                if way != "edit":
                    emulator.empty()
                clear_log(emulator)
                names = "original" if way == "original" else "content"
                options = ["--parts", str(args.parts), "--names", names]
                start = time.perf_counter()
                publish_bench.run(command + [picture] + options, env)
                seconds = time.perf_counter() - start
                results[way].append((seconds,) + requests_of(emulator))
    finally:
        if emulator is not None:
            emulator.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    print("link: %g ms each way, %d bytes/s (%.1f Mbit/s), shared by every connection"
          % (args.latency_ms, args.read_rate, args.read_rate * 8 / 1e6))
    print("picture: generated 790 x %d JPEG, %d parts, --names content; rows %d-%d repainted "
          "(strip %d); %d rounds, medians"
          % (height, args.parts, band_top, band_top + band_rows - 1, middle + 1, args.rounds))
    print("%-8s %8s %12s %8s %6s %11s" % ("way", "seconds", "bytes sent", "objects", "stats",
                                          "connections"))
    medians = {}
    for way in ("original", "whole", "edit"):
        columns = list(zip(*results[way]))
        medians[way] = [statistics.median(c) for c in columns]
        seconds, body, stored, stats, connections = medians[way]
        print("%-8s %8.2f %12d %8d %6d %11d" % (way, seconds, body, stored, stats, connections))
    original, whole, edit = medians["original"], medians["whole"], medians["edit"]
    print("edit / whole: time %.3f, bytes %.4f" % (edit[0] / whole[0], edit[1] / whole[1]))
    print("whole / original (what the stats cost a first publish): time %.3f, bytes %.4f"
          % (whole[0] / original[0], whole[1] / original[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
