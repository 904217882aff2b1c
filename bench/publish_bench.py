#!/usr/bin/python3
"""Publish benchmark: a long picture published over a shop's link to the
service, against the same strips sent one after the other on new connections.

The link is the storage emulator's simulated one (by default 30 ms each way and
2 500 000 bytes per second, 20 Mbit/s, shared by every connection; --both-links
adds a second run over 100 ms each way and 1 000 000 bytes per second, 8 Mbit/s).
In one run, alternating, for several rounds:
  sequential  `tessellon-cli slice PICTURE PARTS`, then one `tessellon-cli
              upload` process per strip, in order: every strip on new
              connections, one after the other (--no-sequential leaves it out)
  publish     `tessellon-cli publish PICTURE --parts PARTS` (its default jobs),
              and with `--jobs 1` too when the command has that option
  sdk ...     the service's official Node.js SDK (npm package qiniu, the version
              pinned in tests/tools/node-sdk, installed into a cache folder by
              scripts/install-node-sdk.sh) sending the same strips, cut once
              before the rounds, through bench/sdk_upload.js: its form upload
              and its resumable upload v1, one file at a time and 4 at once. Left
              out, with a message, when node or npm is missing (or --no-sdk).
Each is timed as whole processes, from the picture file (the SDK: the strips'
files) to every strip stored; the emulator's objects are emptied before each.
Reported: the median wall time of each, the bytes stored, the wire's own limit
(bytes / rate), the connections each opened, the ratios to sequential and to
the wire limit, and publish against the SDK's best.

  /usr/bin/python3 bench/publish_bench.py BUILD_DIR [--rounds N] [--picture JPEG]
      [--parts N] [--latency-ms MS] [--read-rate BYTES_PER_SECOND] [--both-links]
      [--no-sdk] [--no-sequential]

Without --picture it makes the photo-like 790 x 20000 JPEG of the imaging
benchmark, which needs Pillow (Debian python3-pil).
"""

import argparse
import http.client
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EMULATOR = os.path.join(HERE, "..", "tools", "storage_emulator.py")
AK, SK, BUCKET = "bench-access-key", "bench-secret-key", "bench-bucket"


class Emulator:
    """The storage emulator on a free port, over the simulated link."""

    def __init__(self, latency_ms, read_rate):
        self.proc = subprocess.Popen(
            [sys.executable, EMULATOR, "--access-key", AK, "--secret-key", SK, "--bucket", BUCKET,
             "--port", "0", "--latency-ms", str(latency_ms), "--read-rate", str(read_rate)],
            stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("port "):
            self.stop()
            sys.exit("the emulator did not start: " + line)
        self.port = int(line.split()[1])
        self.host = "http://127.0.0.1:%d" % self.port

    def control(self, method, path, body=b""):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            conn.request(method, path, body)
            response = conn.getresponse()
            data = response.read()
            if response.status != 200:
                sys.exit("emulator %s %s: %d %r" % (method, path, response.status, data))
            return json.loads(data)
        finally:
            conn.close()

    def empty(self):
        self.control("POST", "/_emulator/reset", b'{"objects": true}')

    def stored(self):
        """The bytes stored, the objects, and the connections their requests came on."""
        objects = self.control("GET", "/_emulator/objects")
        log = self.control("GET", "/_emulator/log")
        connections = {e["connection"] for e in log}
        return sum(o["fsize"] for o in objects.values()), len(objects), len(connections)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()


def run(command, env):
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command[:6]), done.returncode,
                                         done.stderr.decode("utf-8", "replace")))


def sequential(cli, global_options, picture, parts, scratch, env):
    """Today's way: slice, then one upload process per strip, in order."""
    strips = os.path.join(scratch, "strips")
    shutil.rmtree(strips, ignore_errors=True)
    stem = os.path.splitext(os.path.basename(picture))[0]
    start = time.perf_counter()
    run([cli] + global_options + ["slice", picture, str(parts), strips], env)
    for i in range(1, parts + 1):
        run([cli] + global_options + ["upload", os.path.join(strips, "%d.png" % i),
                                      "%s_%d.png" % (stem, i)], env)
    return time.perf_counter() - start


def publish(cli, global_options, picture, parts, jobs, env):
    command = [cli] + global_options + ["publish", picture, "--parts", str(parts)]
    if jobs is not None:
        command += ["--jobs", str(jobs)]
    start = time.perf_counter()
    run(command, env)
    return time.perf_counter() - start


def sdk_folder(env):
    """The official SDK's folder, installed when missing; None (with the reason
    printed) when it cannot be had here."""
    if shutil.which("node") is None or shutil.which("npm") is None:
        print("(node or npm is missing: the official SDK's lines are left out)")
        return None
    install = os.path.join(HERE, "..", "scripts", "install-node-sdk.sh")
    done = subprocess.run(["bash", install], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        print("(the official SDK could not be installed: %s)" % done.stderr.strip())
        return None
    return done.stdout.strip().splitlines()[-1]


def sdk_upload(sdk, emulator, way, concurrency, strips, env):
    command = ["node", os.path.join(HERE, "sdk_upload.js"), sdk, "127.0.0.1:%d" % emulator.port,
               AK, SK, BUCKET, way, str(concurrency)] + strips
    start = time.perf_counter()
    run(command, env)
    return time.perf_counter() - start


def measure_link(args, cli, picture, scratch, sdk, latency_ms, read_rate):
    """Every way over one link, round after round; returns the report's lines."""
    emulator = Emulator(latency_ms, read_rate)
    try:
        settings = os.path.join(scratch, "qnconfig.ini")
        with open(settings, "w") as f:
            f.write("%s|%s|%s|%s" % (AK, SK, BUCKET, emulator.host))
        global_options = ["--config", settings]
        for option in ("--upload-host", "--rs-host", "--rsf-host", "--uc-host"):
            global_options += [option, emulator.host]
        env = dict(os.environ, TMPDIR=scratch, TESSELLON_FUSION_HOST=emulator.host)
        help_text = subprocess.run([cli, "publish", "--help"], capture_output=True, text=True)
        has_jobs = "--jobs" in help_text.stdout + help_text.stderr

        ways = []
        if not args.no_sequential:
            ways.append(("sequential", lambda: sequential(cli, global_options, picture,
                                                          args.parts, scratch, env)))
        ways.append(("publish", lambda: publish(cli, global_options, picture, args.parts, None,
                                                env)))
        if has_jobs:
            ways.append(("publish --jobs 1",
                         lambda: publish(cli, global_options, picture, args.parts, 1, env)))
        if sdk is not None:
            strips_dir = os.path.join(scratch, "sdk-strips")
            shutil.rmtree(strips_dir, ignore_errors=True)
            run([cli] + global_options + ["slice", picture, str(args.parts), strips_dir], env)
            strips = [os.path.join(strips_dir, "%d.png" % i) for i in range(1, args.parts + 1)]
            for way in ("form", "v1"):
                for concurrency in (1, 4):
                    ways.append(("sdk %s x%d" % (way, concurrency),
                                 lambda way=way, c=concurrency: sdk_upload(
                                     sdk, emulator, way, c, strips, env)))
        times = {name: [] for name, _ in ways}
        stored = {}
        for _ in range(args.rounds):
            for name, way in ways:
                emulator.empty()
                times[name].append(way())
                stored[name] = emulator.stored()
    finally:
        emulator.stop()

    lines = ["link: %g ms each way, %d bytes/s (%.1f Mbit/s), shared by every connection"
             % (latency_ms, read_rate, read_rate * 8 / 1e6)]
    if not has_jobs:
        lines.append("(publish has no --jobs option: that line is left out)")
    base = statistics.median(times["sequential"]) if "sequential" in times else None
    lines.append("%-18s %8s %10s %7s %11s %8s %11s %7s" % (
        "way", "seconds", "bytes", "objects", "connections", "wire s", "/sequential", "/wire"))
    for name, _ in ways:
        median = statistics.median(times[name])
        total, count, connections = stored[name]
        wire = total / read_rate
        lines.append("%-18s %8.2f %10d %7d %11d %8.2f %11s %7.3f" % (
            name, median, total, count, connections, wire,
            "%.2f" % (median / base) if base else "-", median / wire))
    sdk_ways = [name for name, _ in ways if name.startswith("sdk")]
    if sdk_ways:
        best = min(sdk_ways, key=lambda name: statistics.median(times[name]))
        lines.append("publish / the SDK's best (%s): %.3f" % (
            best, statistics.median(times["publish"]) / statistics.median(times[best])))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", help="the build folder (holds tessellon-cli)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--picture", help="a JPEG to publish instead of the generated one")
    parser.add_argument("--parts", type=int, default=41)
    parser.add_argument("--latency-ms", type=float, default=30)
    parser.add_argument("--read-rate", type=int, default=2500000)
    parser.add_argument("--both-links", action="store_true",
                        help="also over 100 ms each way and 8 Mbit/s")
    parser.add_argument("--no-sdk", action="store_true", help="leave the official SDK out")
    parser.add_argument("--no-sequential", action="store_true",
                        help="leave the slice-then-upload baseline out")
    args = parser.parse_args()
    cli = os.path.join(args.build, "tessellon-cli")
    if not os.access(cli, os.X_OK):
        sys.exit("no tessellon-cli in " + args.build)

    scratch = tempfile.mkdtemp(prefix="publish_bench_")
    try:
        picture = args.picture
        if picture is None:
            sys.path.insert(0, os.path.join(HERE, "imaging"))
            from imaging_bench import make_picture
            picture = os.path.join(scratch, "photo.jpg")
            make_picture(picture)
        sdk = None if args.no_sdk else sdk_folder(dict(os.environ))
        links = [(args.latency_ms, args.read_rate)]
        if args.both_links:
            links.append((100, 1000000))
        reports = [measure_link(args, cli, picture, scratch, sdk, latency, rate)
                   for latency, rate in links]
        size = os.path.getsize(picture)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print("picture: %s (%d bytes), %d parts; %d rounds, median wall time"
          % (args.picture or "generated 790 x 20000 JPEG", size, args.parts, args.rounds))
    for lines in reports:
        print("\n".join(lines))
    print("goals: publish within 1.05 x the wire limit on both links, and at least 5 % faster "
          "than the SDK's best")
    return 0


if __name__ == "__main__":
    sys.exit(main())
