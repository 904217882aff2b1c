#!/usr/bin/python3
"""Publish under faults: does the program's report match what the service stored?

Each run empties the storage emulator, plans a random handful of faults on the
upload and stat requests (each strip of the page is one form upload: dropped
connections, 5xx answers, answers lost after the work was done, answers a
proxy garbled after the work was done, slow answers, a 614 told without the
work), publishes one
long picture with `tessellon-cli publish --links url`, and compares the lines
printed with the objects the emulator holds. A reference publish without faults
gives the etag each strip must have. Counted over every run:
  stored, reported failed   a strip the service holds with the right content
                            that the program did not print
  reported, not stored      a line printed for a strip the service does not
                            hold with the right content
Both must be 0. The faults are drawn from a seeded random generator, so a run
can be repeated.

  /usr/bin/python3 bench/publish_chaos.py BUILD_DIR [--runs N] [--jobs J ...]
      [--parts N] [--seed S]

Needs Pillow (Debian python3-pil) for the picture.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from publish_bench import AK, SK, BUCKET, Emulator  # noqa: E402

# The faults a run draws from: the kind of request, and the plan's action. The
# page's strips are small, so each goes up in one form (no mkblk, no mkfile).
FAULTS = [
    ("form", {"action": "drop"}),
    ("form", {"action": "status", "status": 503}),
    ("form", {"action": "status", "status": 502}),
    ("form", {"action": "lost"}),
    ("form", {"action": "garbled"}),
    ("form", {"action": "late", "seconds": 0.3}),
    ("form", {"action": "late", "seconds": 0.5}),
    ("form", {"action": "status", "status": 614, "body": {"error": "file exists"}}),
    ("stat", {"action": "drop"}),
    ("stat", {"action": "status", "status": 503}),
]


def make_picture(path, height):
    from PIL import Image, ImageDraw
    picture = Image.new("RGB", (790, height), (250, 250, 245))
    draw = ImageDraw.Draw(picture)
    for y in range(0, height, 37):
        draw.rectangle([20, y, 770, y + 18], fill=((y * 7) % 256, (y * 3) % 256, 120))
    picture.save(path)


def keys_printed(stdout, site):
    keys = set()
    for line in stdout.splitlines():
        line = line.strip()
        if line.startswith(site + "/"):
            keys.add(urllib.parse.unquote(line[len(site) + 1:]))
    return keys


def publish(cli, options, picture, parts, jobs, env):
    done = subprocess.run(
        [cli] + options + ["publish", picture, "--parts", str(parts), "--jobs", str(jobs),
                           "--links", "url"],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", help="the build folder (holds tessellon-cli)")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--jobs", type=int, nargs="+", default=[4, 1])
    parser.add_argument("--parts", type=int, default=40)
    parser.add_argument("--seed", type=int, default=18)
    args = parser.parse_args()
    cli = os.path.join(args.build, "tessellon-cli")
    if not os.access(cli, os.X_OK):
        sys.exit("no tessellon-cli in " + args.build)

    scratch = tempfile.mkdtemp(prefix="publish_chaos_")
    emulator = None
    try:
        picture = os.path.join(scratch, "chaos.png")
        make_picture(picture, 20000)
        emulator = Emulator(0, 0)
        site = emulator.host
        settings = os.path.join(scratch, "qnconfig.ini")
        with open(settings, "w") as f:
            f.write("%s|%s|%s|%s" % (AK, SK, BUCKET, site))
        options = ["--config", settings]
        for option in ("--upload-host", "--rs-host", "--rsf-host", "--uc-host"):
            options += [option, emulator.host]
        env = dict(os.environ, TMPDIR=scratch, TESSELLON_FUSION_HOST=emulator.host)

        emulator.empty()
        status, out = publish(cli, options, picture, args.parts, 4, env)
        reference = {k: o["hash"] for k, o in emulator.control("GET", "/_emulator/objects").items()}
        if status != 0 or len(reference) != args.parts:
            sys.exit("the publish without faults failed (%d): %s" % (status, out))

        rng = random.Random(args.seed)
        print("%-6s %5s %8s %8s %8s %10s %10s" % ("jobs", "runs", "faults", "stored",
                                                 "failed", "lost-lies", "false-ok"))
        for jobs in args.jobs:
            totals = {"faults": 0, "stored": 0, "failed": 0, "lies": 0, "false": 0}
            for _ in range(args.runs):
                emulator.empty()
                for _ in range(rng.randint(3, 8)):
                    kind, plan = rng.choice(FAULTS)
                    plan = dict(plan, kind=kind, nth=rng.randint(1, args.parts),
                                times=rng.choice([1, 1, 2, 4]))
                    emulator.control("POST", "/_emulator/fail", json.dumps(plan).encode())
                    totals["faults"] += 1
                _, out = publish(cli, options, picture, args.parts, jobs, env)
                printed = keys_printed(out, site)
                objects = emulator.control("GET", "/_emulator/objects")
                held = {k for k, o in objects.items() if reference.get(k) == o["hash"]}
                totals["stored"] += len(held)
                totals["failed"] += args.parts - len(printed)
                totals["lies"] += len(held - printed)
                totals["false"] += len(printed - held)
            print("%-6d %5d %8d %8d %8d %10d %10d" % (
                jobs, args.runs, totals["faults"], totals["stored"], totals["failed"],
                totals["lies"], totals["false"]))
    finally:
        if emulator is not None:
            emulator.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    print("lost-lies: stored but reported failed; false-ok: reported stored but not held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
