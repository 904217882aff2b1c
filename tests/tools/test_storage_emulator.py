#!/usr/bin/env python3
"""Tests of the local storage emulator: that it serves the upload, management
and site endpoints, and that it refuses what the real service refuses.

The tokens are computed here with hmac and base64, independently of the client
code. The emulator script comes from the environment variable
TESSELLON_EMULATOR, or from its place in the source tree.
"""

import base64
import hashlib
import hmac
import http.client
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
EMULATOR = os.environ.get("TESSELLON_EMULATOR",
                          os.path.join(HERE, "..", "..", "tools", "storage_emulator.py"))

AK, SK, BUCKET = "ak-test", "sk-test", "pics"
BLOCK = 4 * 1024 * 1024


def b64(data):
    return base64.urlsafe_b64encode(data).decode("ascii")


def sign(message):
    return b64(hmac.new(SK.encode(), message, hashlib.sha1).digest())


def upload_token(scope=BUCKET, deadline=None, return_body=None, **extra):
    policy = {"scope": scope, "deadline": int(time.time()) + 3600 if deadline is None else deadline}
    if return_body is not None:
        policy["returnBody"] = return_body
    policy.update(extra)
    encoded = b64(json.dumps(policy, separators=(",", ":")).encode())
    return "%s:%s:%s" % (AK, sign(encoded.encode()), encoded)


def access_token(path, body=b""):
    return "%s:%s" % (AK, sign(path.encode("utf-8") + b"\n" + body))


class EmulatorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.proc = subprocess.Popen(
            [sys.executable, EMULATOR, "--access-key", AK, "--secret-key", SK,
             "--bucket", BUCKET, "--port", "0"], stdout=subprocess.PIPE, text=True)
        line = cls.proc.stdout.readline()
        assert line.startswith("port "), line
        cls.port = int(line.split()[1])

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(10)
        cls.proc.stdout.close()

    def setUp(self):
        self.request("POST", "/_emulator/reset", b'{"objects": true}')

    def request(self, method, path, body=b"", headers=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.putrequest(method, path, skip_host="Host" in (headers or {}),
                            skip_accept_encoding=True)
            for name, value in (headers or {}).items():
                conn.putheader(name, value)
            conn.putheader("Content-Length", str(len(body)))
            conn.endheaders(body)
            response = conn.getresponse()
            return response.status, response.read()
        finally:
            conn.close()

    def json_request(self, method, path, body=b"", headers=None):
        status, data = self.request(method, path, body, headers)
        return status, json.loads(data) if data else None

    def up(self, token):
        return {"Authorization": "UpToken " + token, "Content-Type": "application/octet-stream"}

    def mkblk(self, data, token=None, size=None):
        return self.json_request("POST", "/mkblk/%d" % (len(data) if size is None else size),
                                 data, self.up(token or upload_token()))

    def mkfile(self, size, ctxs, key=None, token=None, fname=None):
        path = "/mkfile/%d" % size
        if fname is not None:
            path += "/fname/" + b64(fname.encode())
        if key is not None:
            path += "/key/" + b64(key.encode())
        return self.json_request("POST", path, ",".join(ctxs).encode(),
                                 self.up(token or upload_token()))

    def upload(self, data, key, token=None):
        token = token or upload_token()
        ctxs = []
        for i in range(0, max(len(data), 1), BLOCK):
            status, reply = self.mkblk(data[i:i + BLOCK], token)
            self.assertEqual(status, 200, reply)
            ctxs.append(reply["ctx"])
        return self.mkfile(len(data), ctxs, key, token)

    def fetch(self, key):
        return self.request("GET", "/" + urllib.parse.quote(key.encode()))

    def management(self, path):
        headers = {"Authorization": "QBox " + access_token(path),
                   "Content-Type": "application/x-www-form-urlencoded"}
        return self.json_request("POST", path, b"", headers)

    # --- what it serves ----------------------------------------------------

    def test_resumable_upload_stores_the_bytes(self):
        data = bytes(range(256)) * (BLOCK // 256) + b"tail"
        rb = '{"name":"$(fname)","hash":"$(etag)","size":$(fsize)}'
        token = upload_token(return_body=rb)
        ctxs = [self.mkblk(data[:BLOCK], token)[1]["ctx"], self.mkblk(data[BLOCK:], token)[1]["ctx"]]
        status, reply = self.mkfile(len(data), ctxs, "长图/一.png", token, fname="长图/一.png")
        self.assertEqual(status, 200, reply)
        self.assertEqual(reply["name"], "长图/一.png")
        self.assertEqual(reply["size"], len(data))
        self.assertEqual(self.fetch("长图/一.png"), (200, data))

    def test_empty_file(self):
        status, reply = self.upload(b"", "empty")
        self.assertEqual(status, 200, reply)
        self.assertEqual(self.fetch("empty"), (200, b""))

    def test_chunks_of_a_block_with_bput(self):
        token = upload_token()
        status, reply = self.mkblk(b"abc", token, size=6)
        self.assertEqual(status, 200)
        status, reply = self.json_request("POST", "/bput/%s/3" % reply["ctx"], b"def",
                                          self.up(token))
        self.assertEqual((status, reply["offset"]), (200, 6), reply)
        status, reply = self.mkfile(6, [reply["ctx"]], "six", token)
        self.assertEqual(status, 200, reply)
        self.assertEqual(self.fetch("six"), (200, b"abcdef"))

    def test_form_upload(self):
        boundary = "qwertyuiop"
        body = ("--{b}\r\nContent-Disposition:       form-data; name=\"key\"\r\n\r\n图.png\r\n"
                "--{b}\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n{t}\r\n"
                "--{b}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"图.png\"\r\n"
                "Content-Type: multipart/form-data\r\n\r\n").format(
                    b=boundary, t=upload_token(return_body='{"name":"$(fname)"}')).encode()
        body += b"\x00payload\xff" + ("\r\n--%s--" % boundary).encode()
        status, reply = self.json_request(
            "POST", "/", body, {"Content-Type": "multipart/form-data; boundary=" + boundary})
        self.assertEqual((status, reply), (200, {"name": "图.png"}))
        self.assertEqual(self.fetch("图.png"), (200, b"\x00payload\xff"))

    def test_delete_and_list(self):
        for key in ("a/1", "a/2", "b/1", "c"):
            self.assertEqual(self.upload(key.encode(), key)[0], 200)
        q = "/list?bucket=%s&marker=&limit=2&prefix=&delimiter=" % BUCKET
        status, reply = self.management(q)
        self.assertEqual(status, 200, reply)
        self.assertEqual([i["key"] for i in reply["items"]], ["a/1", "a/2"])
        q = "/list?bucket=%s&marker=%s&limit=1000&prefix=&delimiter=" % (BUCKET, reply["marker"])
        status, reply = self.management(q)
        self.assertEqual([i["key"] for i in reply["items"]], ["b/1", "c"])
        self.assertNotIn("marker", reply)
        q = "/list?bucket=%s&marker=&limit=1000&prefix=&delimiter=/" % BUCKET
        status, reply = self.management(q)
        self.assertEqual(reply["commonPrefixes"], ["a/", "b/"])
        self.assertEqual([i["key"] for i in reply["items"]], ["c"])

        entry = "/delete/" + b64(("%s:a/1" % BUCKET).encode())
        self.assertEqual(self.management(entry), (200, {}))
        self.assertEqual(self.fetch("a/1")[0], 404)
        self.assertEqual(self.management(entry), (612, {"error": "no such file or directory"}))

    def test_list_query_is_decoded_strictly(self):
        keys = ["a&b", "a#b", "a+b", "a b", "长图"]
        for key in keys:
            self.assertEqual(self.upload(key.encode(), key)[0], 200)

        def listed(raw_prefix):
            q = "/list?bucket=%s&marker=&limit=1000&prefix=%s&delimiter=" % (BUCKET, raw_prefix)
            status, reply = self.management(q)
            return status, [i["key"] for i in reply["items"]] if status == 200 else reply

        for key in keys:
            self.assertEqual(listed(urllib.parse.quote(key, safe="")), (200, [key]), key)
        # Form encoding: an unencoded "+" is a blank.
        self.assertEqual(listed("a+b"), (200, ["a b"]))
        for bad in ("%zz", "a%4", "%FF", "a<b", 'a"b', "a%"):
            self.assertEqual(listed(bad), (400, {"error": "invalid query"}), bad)

    # --- what it refuses -----------------------------------------------------

    def test_upload_token_rejections(self):
        good = upload_token()
        ak, signature, policy = good.split(":")
        flipped = signature[:5] + ("A" if signature[5] != "A" else "B") + signature[6:]
        cases = [
            ("flipped signature character", ":".join([ak, flipped, policy]), 401, "bad token"),
            ("unknown access key", ":".join(["other", signature, policy]), 401, "bad token"),
            ("two parts", ak + ":" + signature, 401, "bad token"),
            ("expired deadline", upload_token(deadline=int(time.time()) - 10), 401, "expired token"),
            ("other bucket", upload_token(scope="elsewhere"), 631, "no such bucket"),
        ]
        for name, token, status, error in cases:
            with self.subTest(name):
                self.assertEqual(self.mkblk(b"x", token), (status, {"error": error}))
        status, reply = self.json_request("POST", "/mkblk/1", b"x", {})
        self.assertEqual((status, reply), (401, {"error": "bad token"}))

    def test_block_rejections(self):
        token = upload_token()
        self.assertEqual(self.mkblk(b"xy", token, size=1)[0], 400)
        self.assertEqual(self.mkblk(b"", token, size=BLOCK + 1)[0], 400)
        ctx = self.mkblk(b"abc", token, size=6)[1]["ctx"]
        tampered = ctx[:-3] + ("A" if ctx[-3] != "A" else "B") + ctx[-2:]
        self.assertEqual(self.json_request("POST", "/bput/%s/3" % tampered, b"d", self.up(token)),
                         (701, {"error": "invalid ctx"}))
        self.assertEqual(self.json_request("POST", "/bput/%s/2" % ctx, b"d", self.up(token)),
                         (701, {"error": "offset mismatch"}))
        self.assertEqual(self.json_request("POST", "/bput/%s/3" % ctx, b"defg", self.up(token))[0],
                         400)
        newer = self.json_request("POST", "/bput/%s/3" % ctx, b"d", self.up(token))[1]["ctx"]
        # The old context no longer names the block's state.
        self.assertEqual(self.json_request("POST", "/bput/%s/4" % ctx, b"e", self.up(token))[0], 701)
        # An incomplete block cannot make a file.
        self.assertEqual(self.mkfile(4, [newer], "k", token), (701, {"error": "incomplete block"}))

    def test_file_rejections(self):
        token = upload_token()
        full = self.mkblk(b"\x01" * BLOCK, token)[1]["ctx"]
        small = self.mkblk(b"\x02" * 10, token)[1]["ctx"]
        small2 = self.mkblk(b"\x03" * 10, token)[1]["ctx"]
        cases = [
            ("blocks do not add up", BLOCK + 11, [full, small], 400),
            ("short block before the last", 20, [small, small2], 400),
            ("empty context in the list", BLOCK + 10, [full, "", small], 701),
            ("same context twice", 20, [small, small], 701),
            ("tampered context", 10, [small[:-1] + ("A" if small[-1] != "A" else "B")], 701),
        ]
        for name, size, ctxs, status in cases:
            with self.subTest(name):
                self.assertEqual(self.mkfile(size, ctxs, "k", token)[0], status)
        self.assertEqual(self.mkfile(BLOCK + 10, [full, small], "k", token)[0], 200)
        # Contexts are spent once the file is made.
        self.assertEqual(self.mkfile(BLOCK + 10, [full, small], "k2", token)[0], 701)

    def test_scopes(self):
        self.assertEqual(self.upload(b"one", "k")[0], 200)
        # Insert-only (bucket scope): same content is fine, other content is 614.
        self.assertEqual(self.upload(b"one", "k")[0], 200)
        self.assertEqual(self.upload(b"two", "k"), (614, {"error": "file exists"}))
        # A key scope may overwrite its key, and only its key.
        self.assertEqual(self.upload(b"two", "k", upload_token(scope=BUCKET + ":k"))[0], 200)
        self.assertEqual(self.fetch("k"), (200, b"two"))
        self.assertEqual(self.upload(b"x", "other", upload_token(scope=BUCKET + ":k")),
                         (403, {"error": "key doesn't match with scope"}))
        self.assertEqual(self.upload(b"three", "k", upload_token(scope=BUCKET + ":k", insertOnly=1))[0],
                         614)

    def test_refused_insert_leaves_its_blocks_for_a_key_scoped_mkfile(self):
        self.assertEqual(self.upload(b"old", "k")[0], 200)
        status, reply = self.mkblk(b"new")
        self.assertEqual(status, 200, reply)
        self.assertEqual(self.mkfile(3, [reply["ctx"]], "k"), (614, {"error": "file exists"}))
        status, _ = self.mkfile(3, [reply["ctx"]], "k", upload_token(scope=BUCKET + ":k"))
        self.assertEqual(status, 200)
        self.assertEqual(self.fetch("k"), (200, b"new"))

    def refresh(self, urls, auth=None, content_type="application/json", path="/v2/tune/refresh"):
        body = json.dumps({"urls": urls}).encode()
        headers = {"Authorization": auth or "QBox " + access_token("/v2/tune/refresh"),
                   "Content-Type": content_type}
        return self.json_request("POST", path, body, headers)

    def test_cdn_refresh(self):
        links = ["https://cdn.example.com/a.png", "http://cdn.example.com/%E4%B8%AD.png"]
        status, reply = self.refresh(links)
        self.assertEqual(status, 200)
        self.assertEqual((reply["code"], reply["urlQuotaDay"], reply["urlSurplusDay"]),
                         (200, 500, 498))
        self.assertEqual(sorted(reply["taskIds"]), sorted(links))
        self.assertEqual(self.json_request("GET", "/_emulator/refreshes"),
                         (200, {"requests": [links], "urlSurplusDay": 498}))

        body = json.dumps({"urls": links}).encode()
        signed_with_body = "QBox %s:%s" % (AK, sign(b"/v2/tune/refresh\n" + body))
        cases = [
            ("body signed too", dict(auth=signed_with_body), (401, {"error": "bad token"})),
            ("another path signed", dict(auth="QBox " + access_token("/v2/tune/prefetch")),
             (401, {"error": "bad token"})),
            ("form content type", dict(content_type="application/x-www-form-urlencoded"),
             (401, {"error": "bad token"})),
            ("text content type", dict(content_type="text/plain"),
             (400, {"error": "invalid content type"})),
        ]
        for name, options, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.refresh(links, **options), expected)
        for name, urls, code in [("none", [], 400), ("61 links", links[:1] * 61, 400),
                                 ("not http", ["ftp://cdn.example.com/a"], 400031)]:
            with self.subTest(name):
                self.assertEqual(self.refresh(urls)[1]["code"], code)
        self.assertEqual(self.refresh(links[:1] * 60)[1]["urlSurplusDay"], 438)

        # Over the quota: the service's code, and nothing taken or recorded.
        self.assertEqual(self.request("POST", "/_emulator/refresh_quota",
                                      b'{"urlSurplusDay": 1}')[0], 200)
        self.assertEqual(self.refresh(links),
                         (200, {"code": 400034, "error": "refresh url limit error"}))
        self.assertEqual(self.refresh(links[:1])[1]["urlSurplusDay"], 0)
        refreshes = self.json_request("GET", "/_emulator/refreshes")[1]
        self.assertEqual(len(refreshes["requests"]), 3)
        # A reset forgets the refreshes and restores the quota.
        self.request("POST", "/_emulator/reset")
        self.assertEqual(self.json_request("GET", "/_emulator/refreshes")[1],
                         {"requests": [], "urlSurplusDay": 500})

    def test_access_token_rejections(self):
        self.upload(b"x", "k")
        path = "/delete/" + b64(("%s:k" % BUCKET).encode())
        other = "/delete/" + b64(("%s:j" % BUCKET).encode())
        list_path = "/list?bucket=%s&marker=&limit=1000&prefix=&delimiter=" % BUCKET
        cases = [
            ("token of another path", path, "QBox " + access_token(other), 401),
            ("without the LF", path, "QBox %s:%s" % (AK, sign(path.encode())), 401),
            ("upload token instead", path, "UpToken " + upload_token(), 401),
            ("one blank of QBox missing", path, "QBox" + access_token(path), 401),
            ("query changed", list_path.replace("1000", "999"), "QBox " + access_token(list_path), 401),
        ]
        for name, target, auth, status in cases:
            with self.subTest(name):
                got = self.json_request("POST", target, b"", {"Authorization": auth})
                self.assertEqual(got, (status, {"error": "bad token"}))
        self.assertEqual(self.fetch("k"), (200, b"x"))
        wrong_bucket = "/delete/" + b64(b"elsewhere:k")
        self.assertEqual(self.management(wrong_bucket)[0], 631)

    def test_headers_sent_twice(self):
        token = upload_token()
        for name, first, second in [
                ("Content-Length", "1", "1"),
                ("Host", "a.example", "b.example"),
                ("Authorization", "UpToken " + token, "UpToken " + token),
                ("Content-Type", "application/octet-stream", "text/plain")]:
            with self.subTest(name):
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
                try:
                    conn.putrequest("POST", "/mkblk/1", skip_host=True,
                                    skip_accept_encoding=True)
                    headers = [("Host", "up.example"), ("Authorization", "UpToken " + token),
                               ("Content-Type", "application/octet-stream"),
                               ("Content-Length", "1")]
                    headers = [(n, v) for n, v in headers if n != name]
                    headers += [(name, first), (name, second)]
                    for n, v in headers:
                        conn.putheader(n, v)
                    conn.endheaders(b"x")
                    response = conn.getresponse()
                    self.assertEqual((response.status, json.loads(response.read())),
                                     (400, {"error": "duplicate header " + name}))
                finally:
                    conn.close()
        # The same request with each header once is served.
        self.assertEqual(self.mkblk(b"x", token)[0], 200)

    # --- log and failures ------------------------------------------------------

    def test_log_keeps_headers_as_received(self):
        self.request("POST", "/mkblk/1", b"x",
                     {"Host": "up.example", "content-type": "a/b", "Authorization": "UpToken z"})
        status, log = self.json_request("GET", "/_emulator/log")
        self.assertEqual(len(log), 1)
        entry = log[0]
        self.assertEqual((entry["method"], entry["path"], entry["kind"]), ("POST", "/mkblk/1", "mkblk"))
        self.assertEqual([h[0] for h in entry["headers"]],
                         ["Host", "content-type", "Authorization", "Content-Length"])
        self.assertEqual((entry["body_length"], entry["status"]), (1, 401))
        self.assertEqual(base64.b64decode(entry["body_b64"]), b"x")

    def test_planned_failures(self):
        def plan(**p):
            status, reply = self.json_request("POST", "/_emulator/fail", json.dumps(p).encode())
            self.assertEqual(status, 200, reply)

        plan(kind="mkblk", nth=2, action="status", status=599, body='{"error":"busy"}')
        self.assertEqual(self.mkblk(b"a")[0], 200)
        self.assertEqual(self.mkblk(b"a"), (599, {"error": "busy"}))
        self.assertEqual(self.mkblk(b"a")[0], 200)

        plan(kind="mkblk", action="not_json")
        status, data = self.request("POST", "/mkblk/1", b"a", self.up(upload_token()))
        self.assertTrue(data.startswith(b"<html>"))

        plan(kind="mkblk", action="no_ctx")
        status, reply = self.mkblk(b"a")
        self.assertEqual(status, 200)
        self.assertNotIn("ctx", reply)
        self.assertIn("offset", reply)

        plan(kind="mkfile", action="drop")
        ctx = self.mkblk(b"a")[1]["ctx"]
        with self.assertRaises((http.client.HTTPException, ConnectionError)):
            self.mkfile(1, [ctx], "k")

        plan(kind="any", action="delay", seconds=0.3)
        start = time.monotonic()
        self.assertEqual(self.mkblk(b"a")[0], 200)
        self.assertGreaterEqual(time.monotonic() - start, 0.3)

        _, log = self.json_request("GET", "/_emulator/log")
        self.assertEqual([e["injected"] for e in log],
                         [None, "status", None, "not_json", "no_ctx", None, "drop", "delay"])
        self.assertEqual(log[6]["status"], 0)

        status, _ = self.request("POST", "/_emulator/fail", b'{"kind":"nope","action":"drop"}')
        self.assertEqual(status, 400)

    def test_planned_redirect(self):
        status, _ = self.request("POST", "/_emulator/fail", b'{"kind":"form","action":"redirect"}')
        self.assertEqual(status, 400)  # the Location is required
        target = "http://127.0.0.1:%d/elsewhere" % self.port
        self.assertEqual(self.json_request("POST", "/_emulator/fail", json.dumps(
            {"kind": "mkblk", "action": "redirect", "location": target}).encode())[0], 200)
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request("POST", "/mkblk/1", b"a", self.up(upload_token()))
            response = conn.getresponse()
            self.assertEqual((response.status, response.getheader("Location"), response.read()),
                             (307, target, b""))
        finally:
            conn.close()
        _, log = self.json_request("GET", "/_emulator/log")
        self.assertEqual([(e["kind"], e["status"], e["injected"]) for e in log],
                         [("mkblk", 307, "redirect")])


    def test_connections_are_numbered(self):
        opened = self.json_request("GET", "/_emulator/connections")[1]["opened"]
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            for _ in range(2):  # two requests on one kept-alive connection
                conn.request("POST", "/mkblk/1", b"a", self.up(upload_token()))
                response = conn.getresponse()
                self.assertEqual(response.status, 200, response.read())
                response.read()
        finally:
            conn.close()
        self.assertEqual(self.mkblk(b"a")[0], 200)  # and one on a connection of its own
        _, log = self.json_request("GET", "/_emulator/log")
        numbers = [e["connection"] for e in log]
        self.assertEqual(numbers[0], numbers[1])
        self.assertGreater(numbers[2], numbers[1])
        # Every connection counts, the control requests' too: the one that read
        # the count first, the two above, the log's, and this one.
        self.assertEqual(self.json_request("GET", "/_emulator/connections"),
                         (200, {"opened": opened + 4}))


def start_emulator(*options):
    """An emulator with the test account and `options`; its process and port."""
    proc = subprocess.Popen(
        [sys.executable, EMULATOR, "--access-key", AK, "--secret-key", SK,
         "--bucket", BUCKET, "--port", "0"] + list(options), stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    assert line.startswith("port "), line
    return proc, int(line.split()[1])


def stop_emulator(proc):
    proc.terminate()
    proc.wait(10)
    proc.stdout.close()


class LinkEmulatorTest(unittest.TestCase):
    """The simulated link of --latency-ms and --read-rate. Only lower bounds of
    time are checked: a loaded machine may always be slower."""

    def post_mkblk(self, conn, size):
        conn.request("POST", "/mkblk/%d" % size, b"\x07" * size,
                     {"Authorization": "UpToken " + upload_token()})
        response = conn.getresponse()
        self.assertEqual(response.status, 200, response.read())
        response.read()

    def test_latency_delays_answers_and_new_connections(self):
        proc, port = start_emulator("--latency-ms", "50")
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            try:
                start = time.monotonic()
                self.post_mkblk(conn, 1)
                first = time.monotonic() - start
                for _ in range(2):
                    self.post_mkblk(conn, 1)
                total = time.monotonic() - start
            finally:
                conn.close()
            # The handshake's round trip and the answer's, then one per answer.
            self.assertGreaterEqual(first, 0.195)
            self.assertGreaterEqual(total, 0.395)
            # The site answers over the link too.
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            try:
                start = time.monotonic()
                conn.request("GET", "/missing")
                conn.getresponse().read()
                self.assertGreaterEqual(time.monotonic() - start, 0.195)
            finally:
                conn.close()
        finally:
            stop_emulator(proc)

    def test_read_rate_is_shared_by_every_connection(self):
        proc, port = start_emulator("--read-rate", "2000000")
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            try:
                start = time.monotonic()
                self.post_mkblk(conn, 1000000)
                self.assertGreaterEqual(time.monotonic() - start, 0.45)
            finally:
                conn.close()

            # Four connections at once get the rate of one link between them.
            failures = []

            def send():
                c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
                try:
                    self.post_mkblk(c, 250000)
                except Exception as e:  # reported on the test's thread
                    failures.append(e)
                finally:
                    c.close()

            threads = [threading.Thread(target=send) for _ in range(4)]
            start = time.monotonic()
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            self.assertEqual(failures, [])
            self.assertGreaterEqual(time.monotonic() - start, 0.45)
            status = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            try:
                status.request("GET", "/_emulator/log")
                log = json.loads(status.getresponse().read())
            finally:
                status.close()
            self.assertEqual([e["status"] for e in log], [200] * 5)
        finally:
            stop_emulator(proc)

    def test_bad_link_options_are_refused(self):
        for options in (["--latency-ms", "-1"], ["--read-rate", "-5"], ["--read-rate", "fast"]):
            with self.subTest(options):
                run = subprocess.run(
                    [sys.executable, EMULATOR, "--access-key", AK, "--secret-key", SK,
                     "--bucket", BUCKET, "--port", "0"] + options,
                    capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, 2, run.stderr)


class TlsEmulatorTest(unittest.TestCase):
    """The emulator with --tls-cert and --tls-key, on a certificate made for
    this run."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="emulator_tls_")
        cls.cert = os.path.join(cls.folder, "cert.pem")
        key = os.path.join(cls.folder, "key.pem")
        made = subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
             "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
             "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cls.cert],
            capture_output=True)
        if made.returncode != 0:
            shutil.rmtree(cls.folder)
            raise unittest.SkipTest("openssl could not make a certificate")
        cls.proc = subprocess.Popen(
            [sys.executable, EMULATOR, "--access-key", AK, "--secret-key", SK,
             "--bucket", BUCKET, "--port", "0", "--tls-cert", cls.cert, "--tls-key", key],
            stdout=subprocess.PIPE, text=True)
        line = cls.proc.stdout.readline()
        assert line.startswith("port "), line
        cls.port = int(line.split()[1])

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(10)
        cls.proc.stdout.close()
        shutil.rmtree(cls.folder)

    def exchange(self, conn, method, path, body=b"", headers=None):
        try:
            conn.request(method, path, body, headers or {})
            response = conn.getresponse()
            return response.status, response.read()
        finally:
            conn.close()

    def plain(self, method, path, body=b"", headers=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        return self.exchange(conn, method, path, body, headers)

    def over_tls(self, method, path, body=b"", headers=None, trusted=True):
        # Untrusted: the system's certificates alone, which never hold this one.
        context = ssl.create_default_context(cafile=self.cert if trusted else None)
        conn = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=30, context=context)
        return self.exchange(conn, method, path, body, headers)

    def test_service_only_over_tls_control_either_way(self):
        self.assertEqual(self.plain("POST", "/_emulator/reset", b'{"objects": true}')[0], 200)
        up = {"Authorization": "UpToken " + upload_token()}
        status, body = self.over_tls("POST", "/mkblk/1", b"a", up)
        self.assertEqual(status, 200, body)
        self.assertIn("ctx", json.loads(body))
        self.assertEqual(self.plain("POST", "/mkblk/1", b"a", up),
                         (400, b'{"error":"plain HTTP request sent to an HTTPS port"}'))

        # A client that does not trust the certificate ends the handshake.
        with self.assertRaises(ssl.SSLError):
            self.over_tls("POST", "/mkblk/1", b"a", up, trusted=False)

        status, log = self.over_tls("GET", "/_emulator/log")
        self.assertEqual(status, 200)
        self.assertEqual([(e["kind"], e["status"]) for e in json.loads(log)],
                         [("mkblk", 200), ("mkblk", 400)])


if __name__ == "__main__":
    unittest.main()
