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
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import zlib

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


def etag_v1(data):
    """The service's hash of a file: the SHA-1 of its only 4 MiB block, or of
    its blocks' SHA-1s, behind a prefix byte."""
    blocks = [data[i:i + BLOCK] for i in range(0, len(data), BLOCK)] or [b""]
    if len(blocks) == 1:
        return b64(b"\x16" + hashlib.sha1(blocks[0]).digest())
    joined = b"".join(hashlib.sha1(block).digest() for block in blocks)
    return b64(b"\x96" + hashlib.sha1(joined).digest())


def etag_v2(parts):
    """The hash of a file uploaded in parts whose sizes are not all 4 MiB:
    each part's own hash without its prefix byte, joined and hashed, behind
    the prefix 0x9e."""
    joined = b"".join(base64.urlsafe_b64decode(etag_v1(part))[1:] for part in parts)
    return b64(b"\x9e" + hashlib.sha1(joined).digest())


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

    def form_upload(self, data, key, token=None, extra_fields=(),
                    file_type="application/octet-stream"):
        """A form upload; the file part has no Content-Type when file_type is None."""
        boundary = "emulatortestboundary"
        fields = [("token", token or upload_token())]
        if key is not None:
            fields.append(("key", key))
        fields += list(extra_fields)
        body = b"".join(('--%s\r\nContent-Disposition: form-data; name="%s"\r\n\r\n%s\r\n'
                         % (boundary, n, v)).encode() for n, v in fields)
        body += ('--%s\r\nContent-Disposition: form-data; name="file"; filename="f"\r\n'
                 % boundary).encode()
        if file_type is not None:
            body += ("Content-Type: %s\r\n" % file_type).encode()
        body += b"\r\n"
        body += data + ("\r\n--%s--" % boundary).encode()
        return self.json_request(
            "POST", "/", body, {"Content-Type": "multipart/form-data; boundary=" + boundary})

    def uploads_path(self, key, upload_id=None, part=None, bucket=BUCKET):
        path = "/buckets/%s/objects/%s/uploads" % (bucket, "~" if key is None else b64(key.encode()))
        if upload_id is not None:
            path += "/" + upload_id
        if part is not None:
            path += "/%d" % part
        return path

    def init_multipart(self, key, token=None, bucket=BUCKET):
        return self.json_request("POST", self.uploads_path(key, bucket=bucket), b"",
                                 {"Authorization": "UpToken " + (token or upload_token())})

    def put_part(self, key, upload_id, number, data, token=None, md5=True):
        headers = self.up(token or upload_token())
        if md5 is True:
            headers["Content-MD5"] = hashlib.md5(data).hexdigest()
        elif md5:
            headers["Content-MD5"] = md5
        return self.json_request("PUT", self.uploads_path(key, upload_id, number), data, headers)

    def complete_multipart(self, key, upload_id, parts, token=None, content_type="application/json",
                           **fields):
        body = json.dumps(dict(fields, parts=parts)).encode()
        return self.json_request("POST", self.uploads_path(key, upload_id), body,
                                 {"Authorization": "UpToken " + (token or upload_token()),
                                  "Content-Type": content_type})

    def upload_v2(self, data, key, token=None, part_size=BLOCK):
        """A whole resumable upload v2 of `data` in parts of `part_size`."""
        token = token or upload_token()
        status, reply = self.init_multipart(key, token)
        self.assertEqual(status, 200, reply)
        upload_id, parts = reply["uploadId"], []
        for number, start in enumerate(range(0, len(data), part_size), 1):
            status, part = self.put_part(key, upload_id, number, data[start:start + part_size], token)
            self.assertEqual(status, 200, part)
            parts.append({"partNumber": number, "etag": part["etag"]})
        return self.complete_multipart(key, upload_id, parts, token)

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

    def test_form_upload_stores_the_file_parts_type(self):
        # The object's type is the file part's Content-Type, whatever it says;
        # a part without one gives application/octet-stream.
        cases = [("image/webp", "image/webp"), ("text/plain; charset=utf-8",
                                                "text/plain; charset=utf-8"),
                 ("multipart/form-data", "multipart/form-data"),
                 (None, "application/octet-stream")]
        for i, (sent, stored) in enumerate(cases):
            with self.subTest(sent):
                key = "typed%d" % i
                token = upload_token(return_body='{"type":"$(mimeType)"}')
                status, reply = self.form_upload(b"RIFF....WEBP", key, token, file_type=sent)
                self.assertEqual((status, reply), (200, {"type": stored}))
                stat = self.management("/stat/" + b64(("%s:%s" % (BUCKET, key)).encode()))[1]
                self.assertEqual(stat["mimeType"], stored)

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
        # The last page: an empty marker, no prefixes without a delimiter.
        self.assertEqual((reply["marker"], reply["commonPrefixes"]), ("", []))
        q = "/list?bucket=%s&marker=&limit=1000&prefix=&delimiter=/" % BUCKET
        status, reply = self.management(q)
        self.assertEqual(reply["commonPrefixes"], ["a/", "b/"])
        self.assertEqual([i["key"] for i in reply["items"]], ["c"])

        entry = "/delete/" + b64(("%s:a/1" % BUCKET).encode())
        self.assertEqual(self.management(entry), (200, {}))
        self.assertEqual(self.fetch("a/1")[0], 404)
        self.assertEqual(self.management(entry), (612, {"error": "no such file or directory"}))

    def test_batch_delete_answers_each_operation(self):
        def batch(keys, content_type="application/x-www-form-urlencoded", extra=""):
            body = "&".join("op=" + urllib.parse.quote("/delete/" + b64(
                ("%s:%s" % (BUCKET, key)).encode()), safe="") for key in keys) + extra
            headers = {"Authorization": "QBox " + access_token("/batch", body.encode()),
                       "Content-Type": content_type}
            return self.json_request("POST", "/batch", body.encode(), headers)

        for key in ("x/1", "x/2", "x/3"):
            self.assertEqual(self.upload(key.encode(), key)[0], 200)
        self.assertEqual(batch(["x/1", "x/2"]), (200, [{"code": 200}, {"code": 200}]))
        self.assertEqual(self.fetch("x/2")[0], 404)
        # One op not done: 298, and the others are done all the same.
        self.assertEqual(batch(["x/1", "x/3"]), (298, [
            {"code": 612, "data": {"error": "no such file or directory"}}, {"code": 200}]))
        self.assertEqual(self.fetch("x/3")[0], 404)
        # A planned failure of one operation: answered, not done.
        self.assertEqual(self.upload(b"y", "y")[0], 200)
        status, _ = self.json_request("POST", "/_emulator/fail", json.dumps(
            {"kind": "batch_op", "action": "status", "status": 599,
             "body": {"error": "busy"}}).encode())
        self.assertEqual(status, 200)
        self.assertEqual(batch(["y"]), (298, [{"code": 599, "data": {"error": "busy"}}]))
        self.assertEqual(self.fetch("y")[0], 200)
        # Refused whole: no op, more than 1000, another operation; a body that
        # is not a form is not signed, so its signature is wrong.
        self.assertEqual(batch([])[0], 400)
        self.assertEqual(batch(["y"] * 1001)[0], 400)
        self.assertEqual(batch(["y"], extra="&op=" + urllib.parse.quote("/stat/x", safe=""))[0],
                         400)
        self.assertEqual(batch(["y"], content_type="application/json")[0], 401)
        self.assertEqual(self.fetch("y")[0], 200)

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

    def test_overwrite_rules(self):
        # Each interface uploads "old" under a key, then the same and other
        # content with a token of the given scope and insertOnly. The same
        # content always succeeds; other content either replaces the old or is
        # refused with 614 and leaves it.
        uploads = {"form": self.form_upload, "v1": self.upload, "v2": self.upload_v2}
        cases = [  # interface, scope, insertOnly, other content replaces the old
            ("form", "bucket", None, False),
            ("form", "bucket", 1, False),
            ("form", "bucket:key", None, True),
            ("form", "bucket:key", 1, False),
            ("v1", "bucket", None, True),
            ("v1", "bucket", 1, False),
            ("v1", "bucket:key", None, True),
            ("v1", "bucket:key", 1, False),
            ("v2", "bucket", None, False),
            ("v2", "bucket", 1, False),
            ("v2", "bucket:key", None, True),
            ("v2", "bucket:key", 1, False),
        ]
        for interface, scope, insert_only, replaces in cases:
            with self.subTest(interface=interface, scope=scope, insertOnly=insert_only):
                self.request("POST", "/_emulator/reset", b'{"objects": true}')
                self.assertEqual(self.upload(b"old", "k")[0], 200)
                extra = {} if insert_only is None else {"insertOnly": insert_only}
                token = upload_token(scope=BUCKET if scope == "bucket" else BUCKET + ":k", **extra)
                upload = uploads[interface]
                self.assertEqual(upload(b"old", "k", token)[0], 200)
                if replaces:
                    self.assertEqual(upload(b"new", "k", token)[0], 200)
                    self.assertEqual(self.fetch("k"), (200, b"new"))
                else:
                    self.assertEqual(upload(b"new", "k", token), (614, {"error": "file exists"}))
                    self.assertEqual(self.fetch("k"), (200, b"old"))

    def test_key_scope_allows_no_other_key(self):
        token = upload_token(scope=BUCKET + ":k")
        for name, upload in [("form", self.form_upload), ("v1", self.upload),
                             ("v2 init", lambda d, k, t: self.init_multipart(k, t))]:
            with self.subTest(name):
                self.assertEqual(upload(b"x", "other", token),
                                 (403, {"error": "key doesn't match with scope"}))
        # Without a key of its own, an upload takes the scope's key.
        self.assertEqual(self.form_upload(b"x", None, token)[1]["key"], "k")
        self.assertEqual(self.upload_v2(b"y", None, token)[1]["key"], "k")
        self.assertEqual(self.fetch("k"), (200, b"y"))

    def test_refused_insert_leaves_its_blocks_for_a_key_scoped_mkfile(self):
        self.assertEqual(self.upload(b"old", "k")[0], 200)
        insert_only = upload_token(insertOnly=1)
        status, reply = self.mkblk(b"new", insert_only)
        self.assertEqual(status, 200, reply)
        self.assertEqual(self.mkfile(3, [reply["ctx"]], "k", insert_only),
                         (614, {"error": "file exists"}))
        status, _ = self.mkfile(3, [reply["ctx"]], "k", upload_token(scope=BUCKET + ":k"))
        self.assertEqual(status, 200)
        self.assertEqual(self.fetch("k"), (200, b"new"))

    def test_put_policy_insert_only_must_be_a_number(self):
        for value in ("1", True, 1.5):
            with self.subTest(value=value):
                self.assertEqual(self.mkblk(b"x", upload_token(insertOnly=value)),
                                 (400, {"error": "invalid put policy"}))

    def test_form_upload_checks_crc32(self):
        data = b"content of the form"
        crc = str(zlib.crc32(data))
        self.assertEqual(self.form_upload(data, "a", extra_fields=[("crc32", crc)])[0], 200)
        wrong = str(zlib.crc32(data) ^ 1)
        self.assertEqual(self.form_upload(data, "b", extra_fields=[("crc32", wrong)]),
                         (406, {"error": "crc32 not match"}))
        self.assertEqual(self.fetch("b")[0], 404)

    # --- resumable upload v2 ---------------------------------------------------

    def test_multipart_upload_stores_the_bytes_with_the_service_hash(self):
        mib = 1024 * 1024
        data = bytes(range(251)) * (9 * mib // 251 + 1)
        data = data[:9 * mib + 77]
        cases = [  # part size, the hash the service gives the file
            (BLOCK, etag_v1(data)),  # 4 MiB parts: the plain etag
            (2 * mib, etag_v2([data[i:i + 2 * mib] for i in range(0, len(data), 2 * mib)])),
            (5 * mib, etag_v2([data[:5 * mib], data[5 * mib:]])),
        ]
        for part_size, digest in cases:
            with self.subTest(part_size=part_size):
                status, reply = self.upload_v2(data, "big-%d" % part_size, part_size=part_size)
                self.assertEqual((status, reply), (200, {"hash": digest,
                                                         "key": "big-%d" % part_size}))
                entry = "/stat/" + b64(("%s:big-%d" % (BUCKET, part_size)).encode())
                stat = self.management(entry)[1]
                self.assertEqual((stat["hash"], stat["fsize"]), (digest, len(data)))
                self.assertEqual(self.fetch("big-%d" % part_size), (200, data))
        # Without a key the file's hash becomes its key, as with the other uploads.
        self.assertEqual(self.upload_v2(b"small", None)[1]["key"], etag_v1(b"small"))

    def test_multipart_part_sent_again_replaces_the_earlier(self):
        status, reply = self.init_multipart("k")
        upload_id = reply["uploadId"]
        first = self.put_part("k", upload_id, 1, b"first")[1]
        second = self.put_part("k", upload_id, 1, b"second")[1]
        self.assertEqual(second["md5"], hashlib.md5(b"second").hexdigest())
        # The first etag no longer names the part.
        self.assertEqual(self.complete_multipart("k", upload_id, [{"partNumber": 1,
                                                                   "etag": first["etag"]}])[0], 400)
        self.assertEqual(self.complete_multipart("k", upload_id, [{"partNumber": 1,
                                                                   "etag": second["etag"]}])[0], 200)
        self.assertEqual(self.fetch("k"), (200, b"second"))

    def test_multipart_part_rejections(self):
        upload_id = self.init_multipart("k")[1]["uploadId"]
        cases = [  # name, key, upload id, part number, Content-MD5, expected
            ("part number 0", "k", upload_id, 0, True,
             (400, {"error": "partNum should be set from 1 to 10000"})),
            ("part number 10001", "k", upload_id, 10001, True,
             (400, {"error": "partNum should be set from 1 to 10000"})),
            ("wrong md5", "k", upload_id, 1, hashlib.md5(b"other").hexdigest(),
             (406, {"error": "hash not match"})),
            ("unknown upload id", "k", "0" * 32, 1, True, (612, {"error": "no such uploadId"})),
            ("upload id of another key", "j", upload_id, 1, True,
             (612, {"error": "no such uploadId"})),
        ]
        for name, key, target, number, md5, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.put_part(key, target, number, b"data", md5=md5), expected)
        # Without Content-MD5 nothing is checked; upper-case hexadecimal is the same MD5.
        self.assertEqual(self.put_part("k", upload_id, 1, b"data", md5=None)[0], 200)
        self.assertEqual(self.put_part("k", upload_id, 2, b"data",
                                       md5=hashlib.md5(b"data").hexdigest().upper())[0], 200)
        self.assertEqual(self.init_multipart("k", bucket="elsewhere"),
                         (631, {"error": "no such bucket"}))

    def test_multipart_completion_rejections(self):
        mib = 1024 * 1024
        upload_id = self.init_multipart("k")[1]["uploadId"]
        etags = {n: self.put_part("k", upload_id, n, bytes([n]) * size)[1]["etag"]
                 for n, size in [(1, mib), (2, mib - 1), (3, mib), (5, 10)]}

        def part(n, etag=None):
            return {"partNumber": n, "etag": etag or etags[n]}

        cases = [
            ("numbers not ascending", [part(3), part(1)], {}),
            ("a number twice", [part(1), part(1)], {}),
            ("a part never sent", [part(1), part(4, etags[3])], {}),
            ("another part's etag", [part(1), part(3, etags[1])], {}),
            ("a part under 1 MiB before the last", [part(1), part(2), part(3)], {}),
            ("no parts field", None, {}),
            ("customVars without x:", [part(1)], {"customVars": {"name": "v"}}),
            ("metadata without x-qn-meta-", [part(1)], {"metadata": {"name": "v"}}),
        ]
        for name, parts, fields in cases:
            with self.subTest(name):
                body = dict(fields)
                if parts is not None:
                    body["parts"] = parts
                status, _ = self.json_request(
                    "POST", self.uploads_path("k", upload_id), json.dumps(body).encode(),
                    {"Authorization": "UpToken " + upload_token(),
                     "Content-Type": "application/json"})
                self.assertEqual(status, 400)
        self.assertEqual(self.complete_multipart("k", upload_id, [part(1)],
                                                 content_type="text/plain")[0], 400)
        self.assertEqual(self.fetch("k")[0], 404)
        # Gaps are allowed; once completed the upload id is spent.
        status, reply = self.complete_multipart("k", upload_id, [part(1), part(3), part(5)],
                                                fname="k.png", mimeType="image/png",
                                                customVars={"x:a": "b"},
                                                metadata={"x-qn-meta-c": "d"})
        self.assertEqual(status, 200, reply)
        self.assertEqual(self.fetch("k"), (200, b"\x01" * mib + b"\x03" * mib + b"\x05" * 10))
        stat = self.management("/stat/" + b64(("%s:k" % BUCKET).encode()))[1]
        self.assertEqual(stat["mimeType"], "image/png")
        self.assertEqual(self.complete_multipart("k", upload_id, [part(1)]),
                         (612, {"error": "no such uploadId"}))
        self.assertEqual(self.put_part("k", upload_id, 1, b"x"), (612, {"error": "no such uploadId"}))

    def test_multipart_abort_and_refused_completion(self):
        self.assertEqual(self.upload(b"old", "k")[0], 200)
        upload_id = self.init_multipart("k")[1]["uploadId"]
        etag = self.put_part("k", upload_id, 1, b"new")[1]["etag"]
        # Insert-only: refused, and the upload id stays open ...
        self.assertEqual(self.complete_multipart("k", upload_id, [{"partNumber": 1, "etag": etag}]),
                         (614, {"error": "file exists"}))
        # ... until it is aborted; then nothing more can be done with it.
        path = self.uploads_path("k", upload_id)
        auth = {"Authorization": "UpToken " + upload_token()}
        self.assertEqual(self.json_request("DELETE", path, b"", auth), (200, {}))
        self.assertEqual(self.json_request("DELETE", path, b"", auth),
                         (612, {"error": "no such uploadId"}))
        self.assertEqual(self.complete_multipart("k", upload_id, [{"partNumber": 1, "etag": etag}],
                                                 upload_token(scope=BUCKET + ":k")),
                         (612, {"error": "no such uploadId"}))
        self.assertEqual(self.fetch("k"), (200, b"old"))
        # Each step has its method.
        self.assertEqual(self.json_request("GET", path, b"", auth)[0], 405)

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

    def test_qiniu_access_token(self):
        self.upload(b"x", "k")
        path = "/stat/" + b64(("%s:k" % BUCKET).encode())
        date = "20240102T030405Z"

        def qiniu(method="GET", host="rs.example", content_type="application/x-www-form-urlencoded",
                  date=date, body=b""):
            # The signing text of the access token document, written out.
            text = "%s %s\nHost: %s\n" % (method, path, host)
            if content_type is not None:
                text += "Content-Type: %s\n" % content_type
            if date is not None:
                text += "X-Qiniu-Date: %s\n" % date
            return "Qiniu " + AK + ":" + sign(text.encode() + b"\n" + body)

        cases = [  # name, Authorization, headers sent besides it, status
            ("as signed", qiniu(), {}, 200),
            ("header names in another case", qiniu(), {"x-qiniu-date": date}, 200),
            ("another host", qiniu(host="rs2.example"), {}, 401),
            ("another method", qiniu(method="POST"), {}, 401),
            ("date changed", qiniu(date="20240102T030406Z"), {}, 401),
            ("date not signed", qiniu(date=None), {}, 401),
            ("content type not signed", qiniu(content_type=None), {}, 401),
            ("old form of the token", "QBox " + access_token(path), {}, 200),
        ]
        for name, auth, extra, status in cases:
            with self.subTest(name):
                headers = {"Host": "rs.example", "Authorization": auth,
                           "Content-Type": "application/x-www-form-urlencoded"}
                headers.update(extra if extra else {"X-Qiniu-Date": date})
                got = self.json_request("GET", path, b"", headers)
                self.assertEqual(got[0], status, got[1])
        # A form body is signed after the two LFs.
        body = b"a=b"
        headers = {"Host": "rs.example", "X-Qiniu-Date": date,
                   "Content-Type": "application/x-www-form-urlencoded"}
        for signed, status in [(body, 200), (b"", 401)]:
            with self.subTest(body_signed=bool(signed)):
                headers["Authorization"] = qiniu(method="POST", body=signed)
                self.assertEqual(self.json_request("POST", path, body, headers)[0], status)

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

    def test_chunked_bodies(self):
        def send(head, body):
            # Raw, to send the body's chunks as they are.
            sock = socket.create_connection(("127.0.0.1", self.port), timeout=30)
            try:
                sock.sendall(head.encode() + b"\r\n" + body)
                conn = http.client.HTTPResponse(sock)
                conn.begin()
                return conn.status, json.loads(conn.read())
            finally:
                sock.close()

        head = ("POST /mkblk/6 HTTP/1.1\r\nHost: up.example\r\n"
                "Authorization: UpToken %s\r\n" % upload_token())
        chunked = head + "Transfer-Encoding: chunked\r\n"
        cases = [  # name, head, body, status
            ("chunks", chunked, b"2\r\nab\r\n4;ext=1\r\ncdef\r\n0\r\nX-Trailer: t\r\n\r\n", 200),
            ("size not hexadecimal", chunked, b"zz\r\nab\r\n0\r\n\r\n", 400),
            ("chunk longer than its size", chunked, b"2\r\nabc\r\n0\r\n\r\n", 400),
            ("with a Content-Length too", chunked + "Content-Length: 6\r\n",
             b"6\r\nabcdef\r\n0\r\n\r\n", 400),
            ("another coding", head + "Transfer-Encoding: gzip\r\n", b"", 400),
        ]
        for name, request_head, body, status in cases:
            with self.subTest(name):
                got = send(request_head, body)
                self.assertEqual(got[0], status, got[1])
                if status == 200:
                    self.assertEqual(got[1]["offset"], 6)
                    self.assertEqual(got[1]["checksum"], b64(hashlib.sha1(b"abcdef").digest()))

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
