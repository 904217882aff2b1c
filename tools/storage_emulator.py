#!/usr/bin/env python3
"""Local emulator of the cloud storage service, for tests and benchmarks.

Python 3 standard library only. One process serves, on one loopback port, every
endpoint the client talks to: the upload host (form upload, resumable upload
v1: mkblk, bput, mkfile, and resumable upload v2: the multipart interface under
/buckets/), the resource-management host (stat, delete), the listing host
(list), the region query (v4/query), the CDN's refresh host (refresh) and the
bucket's site (GET /<key>). The Host header is logged but not used for routing
(a "Qiniu" access token signs it, though).

It is strict the way the real service is, so that a client mistake fails a test:
upload tokens and management access tokens are verified (signature, access key,
deadline, scope), block sizes, block contexts and chunk offsets are checked,
the blocks of a file must add up to its size, v2 part numbers, part sizes, part
MD5s and the part list of a completion are checked, and an insert-only upload
over an existing key with different content is refused.

Each rule comes from the service's documents, named beside the code that
applies it; the official Node.js SDK (npm package qiniu) checks the emulator in
tests/tools/sdk_conformance.js.

Usage:
  storage_emulator.py --access-key AK --secret-key SK --bucket B [--port 0]
                      [--account AK:SK:BUCKET ...] [--port-file PATH]
                      [--tls-cert FILE --tls-key FILE]
                      [--region NAME[=PORT] ...] [--bucket-region BUCKET=NAME ...]
                      [--region-names-bucket] [--hosts-scheme SCHEME]
                      [--region-ttl SECONDS]
                      [--latency-ms MS] [--read-rate BYTES_PER_SECOND]
It binds 127.0.0.1, prints "port N" on standard output once it accepts
connections (and writes N to --port-file when given), and runs until it is
terminated.

A simulated link (a shop's connection to the service), off by default:
  --latency-ms MS      one-way latency. Every answer of a service request (the
                       upload, management, listing, refresh and site endpoints
                       and the region query) waits one round trip, 2 x MS,
                       before it goes out, and a new connection waits one more
                       round trip, for its TCP handshake, before its first
                       request is read. The control endpoints answer at once.
  --read-rate BYTES_PER_SECOND
                       the link's rate: every request body byte read, on every
                       connection and listener, takes its turn in one token
                       bucket (a burst of 64 KiB), so connections at once share
                       the rate as they would share one link.
Connections are numbered from 1 in the order they are accepted, over every
listener; each log entry names its connection, and GET /_emulator/connections
tells how many were accepted since start (a reset keeps the count).

Regions: the port above is the upload host of region "z0". Each --region
starts one more listener, on PORT or a free port, as the upload host of region
NAME; every listener serves every endpoint alike, but an upload (mkblk, bput,
mkfile, form) for a bucket at another region's listener is refused as the
service refuses it: 400 {"error":"incorrect region, please use HOST"}, HOST
being the bucket's region listener as "127.0.0.1:PORT" (no scheme, as the
service names its hosts; with --hosts-scheme SCHEME, as "SCHEME://HOST" in this
message and in the region query's answer). With --region-names-bucket the message ends, as the
newer answers do, with ", bucket is: BUCKET". A bucket lives in z0 unless
--bucket-region puts it elsewhere. GET /_emulator/regions tells every
region's host.

  GET /v4/query?ak=AK&bucket=BUCKET
                                   the region query, unsigned: the bucket's
                                   region and hosts, {"hosts":[{"region",
                                   "ttl" (--region-ttl, 86400 by default),
                                   "up":{"domains":[its listener],"old":[]},
                                   "io", "rs", "rsf", "api", "uc" each
                                   {"domains":[the z0 listener]}, "s3":
                                   {"domains":[its listener], "region_alias":
                                   its region}}]}; 631 "no such bucket" when AK
                                   does not own BUCKET.

TLS: with --tls-cert and --tls-key (PEM files) a connection that opens with a
TLS handshake is served over TLS with that certificate. A client that refuses
the certificate ends the handshake, and nothing is logged. A request to an
upload, management or listing endpoint that comes over plain HTTP is then
refused: 400 {"error":"plain HTTP request sent to an HTTPS port"} (logged, and
the connection closes). The control endpoints and the site answer either way,
so that test helpers reach them without TLS.

Upload token: accessKey ":" encodedSign ":" encodedPolicy, where encodedSign is
the URL-safe Base64 of HMAC-SHA1(secretKey, encodedPolicy) and encodedPolicy the
URL-safe Base64 of the JSON put policy {"scope": "bucket" or "bucket:key",
"deadline": unix seconds, "returnBody": optional JSON text with $(fname),
$(etag), $(key), $(fsize), $(bucket), $(mimeType), "insertOnly": optional
integer}.

Overwriting, after 上传策略 (https://developer.qiniu.com/kodo/1206/put-policy):
an upload is either insert-only, or it replaces what the key holds.
  - insertOnly other than 0: insert-only, whatever the scope and interface;
  - scope "bucket:key": replaces that key's content; allows no other key (403);
  - scope of the bucket alone: insert-only for the form upload and resumable
    upload v2, but resumable upload v1 (mkblk/bput/mkfile) replaces the
    content unless insertOnly is 1.
An insert-only upload over a key holding the same hash succeeds (the object is
stored again); over other content it is refused with 614 "file exists" and the
key keeps its content.

Management access token, header "Authorization", in either form of 管理凭证
(https://developer.qiniu.com/kodo/1201/access-token):
  "QBox accessKey:encodedSign", encodedSign being the URL-safe Base64 of
    HMAC-SHA1(secretKey, signing text), the signing text the request path with
    its query, one LF, and the body when the request's Content-Type is
    application/x-www-form-urlencoded;
  "Qiniu accessKey:encodedSign", the signing text being "METHOD path[?query]",
    LF "Host: <Host header>", LF "Content-Type: <type>" when the request has
    one, LF "<Name>: <value>" for every X-Qiniu-* header (names written with
    capitals after each hyphen, sorted), two LFs, and the body unless the
    Content-Type is application/octet-stream.

Endpoints (all replies are JSON unless said otherwise):
  POST /mkblk/<blockSize>          body: the block's first chunk.
                                   Header "Authorization: UpToken <token>".
                                   0 <= blockSize <= 4194304; the chunk may not be
                                   longer than the block. Reply {"ctx", "checksum"
                                   (the block's SHA-1, URL-safe Base64), "crc32",
                                   "offset", "host", "expired_at"}.
  POST /bput/<ctx>/<offset>        next chunk of the block; offset must be the
                                   block's current end and ctx its latest context.
  POST /mkfile/<fileSize>[/key/<b64>][/fname/<b64>][/mimeType/<b64>][/x:n/<b64>]
               [/x-qn-meta-n/<b64>]
                                   body: the contexts of the blocks, in order,
                                   joined by ",". Every block but the last must be
                                   4194304 bytes and every block complete; their
                                   sizes must add up to fileSize. <b64> is URL-safe
                                   Base64 (padding optional) of UTF-8 text. Without
                                   a key the file's etag becomes its key. Reply:
                                   the policy's returnBody filled in, or
                                   {"hash", "key"}.
  POST /                           multipart/form-data form upload with the fields
                                   token, key (optional), crc32 (optional: the
                                   CRC-32 of the file in decimal, checked: 406
                                   "crc32 not match"), x:* and x-qn-meta-*
                                   (optional) and file (its filename is $(fname),
                                   its part's Content-Type the object's mimeType;
                                   application/octet-stream when it has none).
  Resumable upload v2 ("分片上传 v2 版"), each request with the header
  "Authorization: UpToken <token>" of the path's bucket; <b64key> is the
  URL-safe Base64 of the key, or "~" for none (the scope's key, else the hash):
  POST /buckets/<bucket>/objects/<b64key>/uploads
                                   begins an upload: {"uploadId", "expireAt"
                                   (seven days on)}; the key's object is untouched.
  PUT  /buckets/<bucket>/objects/<b64key>/uploads/<uploadId>/<partNumber>
                                   body: a part. partNumber 1..10000 (else 400
                                   "partNum should be set from 1 to 10000"); the
                                   header Content-MD5, when sent, is the part's MD5
                                   in hexadecimal (else 406 "hash not match"). A
                                   number sent again replaces its part. Reply
                                   {"etag" (the part's hash), "md5"}.
  POST /buckets/<bucket>/objects/<b64key>/uploads/<uploadId>
                                   Content-Type application/json; body {"parts":
                                   [{"partNumber", "etag"}, ...] (numbers ascending,
                                   gaps allowed, each part as uploaded), "fname",
                                   "mimeType", "customVars" {"x:*": text},
                                   "metadata" {"x-qn-meta-*": text}}. Every part
                                   but the last at least 1 MiB, none over 1 GiB.
                                   The file's hash is the plain etag when every
                                   part but the last is 4 MiB, else "Etag V2" (0x9e
                                   before the SHA-1 of the parts' SHA-1 digests).
                                   Reply as mkfile's; the upload id is spent then,
                                   not after a refusal.
  DELETE /buckets/<bucket>/objects/<b64key>/uploads/<uploadId>
                                   abandons the upload: {}.
  An upload id that is unknown, spent, expired, or of another account, bucket
  or key: 612 "no such uploadId".
  POST /delete/<encodedEntry>      encodedEntry: URL-safe Base64 of "bucket:key".
                                   Reply {} on success.
  POST /batch                      批量操作 (https://developer.qiniu.com/kodo/api/
                                   batch): a form body (Content-Type
                                   application/x-www-form-urlencoded, signed with
                                   the body) of 1 to 1000 "op" fields, each value
                                   "/delete/<encodedEntry>" (only delete is
                                   emulated: another operation, no op or more
                                   than 1000 is 400 for the whole request). Each
                                   op is carried out as POST /delete/ would be,
                                   in order; the reply is a JSON array with one
                                   answer per op, {"code": 200} or {"code": C,
                                   "data": {"error": "..."}}; the status is 200
                                   when every op's code is 200, else 298.
  POST|GET /stat/<encodedEntry>    what is stored under the key: {"fsize",
                                   "hash" (the etag), "mimeType", "putTime"
                                   (100-nanosecond units since 1970),
                                   "lastModify" (the same), "type" (0)}; 612 when
                                   nothing is.
  POST|GET /list?bucket=&marker=&limit=&prefix=&delimiter=
                                   limit 1..1000 (empty or missing: 1000). The
                                   query is decoded strictly, as the service's
                                   parser does: "+" stands for a blank, "%"
                                   must be followed by two hexadecimal digits,
                                   only ASCII letters, digits and -._~!$'()*,;:@/?=
                                   may appear unencoded, and the values must be
                                   UTF-8; otherwise 400 "invalid query". Reply
                                   {"marker" ("" when nothing follows),
                                   "commonPrefixes" ([] without a delimiter),
                                   "items": [{"key", "hash", "fsize", "mimeType",
                                   "putTime", "lastModify", "type"}]}.
  POST /v2/tune/refresh            CDN cache refresh. Header "Authorization: QBox
                                   ak:sign" signed over the path alone (the body
                                   is JSON, so it is not signed); Content-Type
                                   application/json; body {"urls": [...]}, 1 to
                                   60 http:// or https:// links. Every link is
                                   recorded (see /_emulator/refreshes) and takes
                                   one from the day's quota (500 links at start).
                                   The answer is HTTP 200 with the service's own
                                   code: {"code": 200, "error": "success",
                                   "requestId", "taskIds", "invalidUrls",
                                   "invalidDirs", "urlQuotaDay", "urlSurplusDay",
                                   "dirQuotaDay", "dirSurplusDay"}; when the links
                                   exceed what the quota has left, {"code":
                                   400034, "error": "refresh url limit error"}
                                   and nothing is recorded; a link that is not
                                   http(s), 400031 "invalid url"; no link or more
                                   than 60, 400 "invalid urls". A bad body is 400
                                   {"error"}, a bad token 401.
  GET|HEAD /<key>                  the stored object (the path percent-decoded
                                   as UTF-8), as application/octet-stream.

JSON replies are compact (no blanks), UTF-8, like the service's.

Errors: the status code and {"error":"<message>"}:
  400  bad request: malformed path or number, invalid Base64 or UTF-8, a chunk
       longer than its block, a block other than the last that is not 4194304
       bytes, blocks that do not add up to the file size, a bad multipart body,
       a POST or PUT with neither Content-Length nor a chunked body (a body
       with "Transfer-Encoding: chunked" is read in chunks), a malformed
       chunked body, a Host, Content-Length, Content-Type or Authorization
       header sent twice, a bad limit or marker, a bad put policy
  401  bad token: missing or malformed Authorization, unknown access key, wrong
       signature ("bad token"), deadline passed ("expired token")
  403  "key doesn't match with scope"
  404  unknown endpoint, or no object under that key on the site
  405  a request with a method its endpoint does not take
  406  a v2 part whose Content-MD5 is not its MD5, a form whose crc32 is not
       its file's
  612  stat or delete of a key that does not exist: "no such file or
       directory"; a v2 request with an upload id that is not open: "no such
       uploadId"
  614  "file exists": insert-only upload over a key holding other content
  631  "no such bucket": the token's or entry's bucket is not the account's
  701  a bad block context: tampered, empty, unknown, not the block's latest,
       already used by an mkfile, an incomplete block, or a wrong chunk offset

Control endpoints (never logged, never failed):
  GET  /_emulator/log      JSON list, one entry per request as received:
                           {"seq", "method", "path", "kind", "headers":
                           [[name, value], ...] (names with their case, in
                           order), "body_length", "body_b64" (bodies up to
                           65536 bytes), "status", "injected" (the failure
                           applied, or null), "connection" (its connection's
                           number)}. "status" is 0 for a dropped connection.
  POST /_emulator/reset    forgets the log and every planned failure; with the
                           body {"objects": true} also every object, block and
                           open v2 upload.
  POST /_emulator/fail     plans a failure. Body: {"kind": "mkblk" | "bput" |
                           "mkfile" | "form" | "init_multipart" |
                           "upload_part" | "complete_multipart" |
                           "abort_multipart" | "stat" | "delete" | "list" |
                           "batch" | "batch_op" | "refresh" | "get" | "any",
                           ("batch_op" counts each operation of a batch, and
                           only the "status" action applies to it: that op is
                           answered with the plan's status and the body's
                           "error" and not carried out; "any" never counts
                           them),
                           "nth": n (the n-th request of that kind from now on,
                           1 by default; every plan counts every request of
                           its kind, whichever plan fails it),
                           "times": t (that request and the t - 1 requests of
                           the kind after it, 1 by default), "action": one of
                             "status"   reply with "status" (default 500) and
                                        "body" (default {"error":"injected"})
                                        without doing the request's work;
                             "drop"     close the connection without a reply;
                             "lost"     do the request's work (mkfile and
                                        complete_multipart store the object),
                                        then close the connection
                                        without a reply: the answer is lost;
                             "garbled"  do the request's work, then reply
                                        200 with an HTML page ("body") in
                                        place of the answer, as a proxy that
                                        mangles answers would;
                             "late"     do the request's work, then wait
                                        "seconds" before the answer goes out;
                             "delay"    wait "seconds", then serve normally;
                             "not_json" reply 200 with an HTML page;
                             "no_ctx"   do the work but leave "ctx" out of the
                                        reply (mkblk and bput);
                             "redirect" reply "status" (default 307) with the
                                        header Location: "location" (a text,
                                        required) and an empty body, without
                                        doing the request's work.
                           Answers 200 {"ok": true}, or 400 for a bad plan.
  GET  /_emulator/objects  JSON {key: {"fsize", "hash", "mimeType"}}.
  GET  /_emulator/regions  JSON {region name: "127.0.0.1:PORT"}.
  GET  /_emulator/connections
                           JSON {"opened": n}: connections accepted since start.
  GET  /_emulator/refreshes
                           JSON {"requests": [[link, ...], ...] (the links of
                           every refresh taken, in order), "urlSurplusDay": n}.
  POST /_emulator/refresh_quota
                           body {"urlSurplusDay": n}: what the day's quota has
                           left from now on (0 makes every refresh over quota).
                           A reset forgets the refreshes and restores the quota.
"""

import argparse
import base64
import binascii
import hashlib
import hmac
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BLOCK_SIZE = 4 * 1024 * 1024
LOG_BODY_LIMIT = 65536
# What a proxy in the way answers in place of the service's JSON.
GARBLED_PAGE = "<html><body>502 Bad Gateway</body></html>"
KINDS = ("mkblk", "bput", "mkfile", "form", "init_multipart", "upload_part",
         "complete_multipart", "abort_multipart", "stat", "delete", "list", "batch", "batch_op",
         "refresh", "get", "any")
# The requests of resumable upload v2, each with its own kind.
MULTIPART_KINDS = ("init_multipart", "upload_part", "complete_multipart", "abort_multipart")
# Every upload request, refused at a listener of another region than its bucket's.
UPLOAD_KINDS = ("mkblk", "bput", "mkfile", "form") + MULTIPART_KINDS
# The methods each kind of request may come with.
METHODS = {"mkblk": ("POST",), "bput": ("POST",), "mkfile": ("POST",), "form": ("POST",),
           "init_multipart": ("POST",), "upload_part": ("PUT",),
           "complete_multipart": ("POST",), "abort_multipart": ("DELETE",),
           "stat": ("GET", "POST"), "delete": ("POST",), "list": ("GET", "POST"),
           "batch": ("POST",), "refresh": ("POST",)}
# The most operations one batch request may carry (批量操作: "最大限制1000次").
BATCH_LIMIT = 1000
# Resumable upload v2: part numbers, part sizes and how long an upload lasts.
PART_NUMBER_LIMIT = 10000
PART_SIZE_MIN = 1024 * 1024
PART_SIZE_MAX = 1024 * 1024 * 1024
MULTIPART_LIFETIME = 7 * 24 * 3600
ACTIONS = ("status", "drop", "lost", "garbled", "late", "delay", "not_json", "no_ctx", "redirect")
# Bytes a query may carry unencoded; everything else must be percent-encoded.
QUERY_PLAIN = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                        b"-._~!$'()*,;:@/?=")
HEX_DIGITS = frozenset(b"0123456789ABCDEFabcdef")
# Headers a request may carry only once.
SINGLE_HEADERS = ("Host", "Content-Length", "Content-Type", "Authorization")
REFRESH_PATH = b"/v2/tune/refresh"
REFRESH_BATCH_LIMIT = 60
REFRESH_QUOTA_DAY = 500
# How much of a request body the simulated link takes in one go, and how much
# it lets through at once after being idle.
LINK_CHUNK = 65536


class StatusReply:
    """A JSON reply sent with a status of its own rather than 200 (a batch's
    298)."""

    def __init__(self, status, body):
        self.status = status
        self.body = body


class ServiceError(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status
        self.message = message


def urlsafe_b64(data):
    return base64.urlsafe_b64encode(data).decode("ascii")


def decode_urlsafe_b64(text, what="base64"):
    """Decodes URL-safe Base64 with or without padding, strictly."""
    if isinstance(text, str):
        text = text.encode("latin-1")
    text = text.rstrip(b"=")
    if any(c not in b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
           for c in text):
        raise ServiceError(400, "invalid " + what)
    try:
        return base64.urlsafe_b64decode(text + b"=" * (-len(text) % 4))
    except (binascii.Error, ValueError):
        raise ServiceError(400, "invalid " + what)


def decode_utf8(data, what):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        raise ServiceError(400, "invalid " + what)


def hmac_sign(secret, message):
    return urlsafe_b64(hmac.new(secret.encode("utf-8"), message, hashlib.sha1).digest())


def canonical_header_name(name):
    """A header name as the "Qiniu" signature writes it: the first letter and
    every letter after a hyphen upper case, the others lower case."""
    return "-".join(part[:1].upper() + part[1:].lower() for part in name.split("-"))


def qiniu_signing_text(method, path, headers, body):
    """What a "Qiniu" management token signs, after 管理凭证
    (https://developer.qiniu.com/kodo/1201/access-token): "METHOD path[?query]",
    LF "Host: host", LF "Content-Type: type" when the request has one, LF
    "Name: value" for each X-Qiniu-<key> header sorted by name, two LFs, then
    the body unless there is none or it is application/octet-stream."""
    text = method.encode("latin-1") + b" " + path
    text += b"\nHost: " + headers.get("Host", "").encode("latin-1")
    content_type = headers.get("Content-Type")
    if content_type is not None:
        text += b"\nContent-Type: " + content_type.encode("latin-1")
    qiniu_headers = {}
    for name, value in headers.items():
        canonical = canonical_header_name(name)
        if canonical.startswith("X-Qiniu-") and len(canonical) > len("X-Qiniu-"):
            qiniu_headers[canonical] = value
    for name in sorted(qiniu_headers):
        text += ("\n%s: %s" % (name, qiniu_headers[name])).encode("latin-1")
    text += b"\n\n"
    if body and content_type is not None and content_type.strip() != "application/octet-stream":
        text += body
    return text


def etag(data):
    """The service's content hash: SHA-1 of the data (one block), or SHA-1 of
    the blocks' SHA-1s (several blocks), with a one-byte prefix, URL-safe."""
    if len(data) <= BLOCK_SIZE:
        return urlsafe_b64(b"\x16" + hashlib.sha1(data).digest())
    digests = b"".join(hashlib.sha1(data[i:i + BLOCK_SIZE]).digest()
                       for i in range(0, len(data), BLOCK_SIZE))
    return urlsafe_b64(b"\x96" + hashlib.sha1(digests).digest())


def etag_of_parts(parts):
    """The hash the service gives a file made of resumable upload v2 parts.
    When every part but the last is 4 MiB it is the plain etag of the whole;
    otherwise it is "Etag V2": the SHA-1s of each part's own etag (without its
    prefix byte), joined, hashed again, with the prefix byte 0x9e. The
    algorithm is the one of the service's appendix on hashes
    (https://developer.qiniu.com/kodo/1231/appendix), as the service's own
    Rust SDK (crate qiniu-etag, EtagV2) computes it."""
    if all(len(part) == BLOCK_SIZE for part in parts[:-1]):
        return etag(b"".join(parts))
    digests = b"".join(decode_urlsafe_b64(etag(part))[1:] for part in parts)
    return urlsafe_b64(b"\x9e" + hashlib.sha1(digests).digest())


def insert_only(interface, scope_key, policy):
    """Whether an upload through `interface` ("form", "v1" or "v2") under this
    put policy may only add a new key, not replace the content of one. The
    rules are those of 上传策略 (https://developer.qiniu.com/kodo/1206/put-policy):
      - insertOnly set to a value other than 0 makes any upload insert-only,
        whatever its scope;
      - a scope "bucket:key" replaces that key's content otherwise;
      - a scope of the bucket alone is insert-only for the form upload and for
        resumable upload v2, but the resumable upload v1 (mkblk/bput/mkfile)
        is insert-only only with insertOnly 1 and replaces the content
        otherwise ("分片上传 v1 版 需要指定 insertOnly 为 1 才是新增，否则也为覆盖上传")."""
    if policy.get("insertOnly", 0) != 0:
        return True
    if scope_key is not None:
        return False
    return interface != "v1"


def decode_query_part(part):
    """One name or value of a query, percent-decoded strictly: "+" is a blank,
    "%" takes exactly two hexadecimal digits, and any other byte outside
    QUERY_PLAIN is refused."""
    out = bytearray()
    i = 0
    while i < len(part):
        c = part[i]
        if c == ord("%"):
            if i + 3 > len(part) or part[i + 1] not in HEX_DIGITS or \
                    part[i + 2] not in HEX_DIGITS:
                raise ServiceError(400, "invalid query")
            out.append(int(part[i + 1:i + 3], 16))
            i += 3
            continue
        if c == ord("+"):
            out.append(ord(" "))
        elif c in QUERY_PLAIN:
            out.append(c)
        else:
            raise ServiceError(400, "invalid query")
        i += 1
    return decode_utf8(bytes(out), "query")


def parse_query(raw_query):
    """The parameters of a raw query (bytes after "?") as text, strictly decoded."""
    query = {}
    for pair in raw_query.split(b"&") if raw_query else []:
        name, _, value = pair.partition(b"=")
        query[decode_query_part(name)] = decode_query_part(value)
    return query


def parse_int(text, what):
    if not text or not text.isdigit() or len(text) > 18:
        raise ServiceError(400, "invalid " + what)
    return int(text)


class Link:
    """The simulated link between the clients and the service: a delay per
    answer and per new connection, and one token bucket that every request body
    byte read, on any thread, passes through. Safe to use from every thread."""

    def __init__(self, latency_ms=0, read_rate=0):
        self.round_trip = 2 * latency_ms / 1000.0
        self.rate = read_rate  # bytes per second; 0 is unlimited
        self.lock = threading.Lock()
        self.free_at = 0.0  # when the bytes given their turn so far have passed

    def wait_round_trip(self):
        if self.round_trip > 0:
            time.sleep(self.round_trip)

    def pass_bytes(self, count):
        """Returns once `count` more bytes may be read at the link's rate."""
        if not self.rate or count <= 0:
            return
        with self.lock:
            now = time.monotonic()
            # An idle link has a full bucket: LINK_CHUNK bytes go at once.
            start = max(self.free_at, now - LINK_CHUNK / self.rate)
            self.free_at = start + count / self.rate
            wait = self.free_at - now
        if wait > 0:
            time.sleep(wait)


class Emulator:
    """The service's state: accounts, objects, blocks in progress, the request
    log and the planned failures. Every method runs under one lock."""

    def __init__(self, accounts):
        self.accounts = accounts  # access key -> (secret key, bucket)
        self.lock = threading.Lock()
        self.objects = {}  # (bucket, key) -> dict(data, hash, fsize, mimeType, putTime)
        self.blocks = {}   # block id -> dict(ak, size, data, ctx, used)
        # upload id -> dict(ak, bucket, key (None for "~"), parts, expire_at);
        # parts: part number -> dict(data, etag, md5)
        self.multiparts = {}
        self.log = []
        self.plans = []
        self.ctx_secret = os.urandom(32)
        self.seq = 0
        self.region_hosts = {}     # region name -> "127.0.0.1:PORT" of its listener
        self.bucket_regions = {}   # bucket -> region name (z0 when missing)
        self.region_names_bucket = False
        self.hosts_scheme = ""
        self.region_ttl = 86400
        self.link = Link()
        self.connections = 0  # accepted so far, over every listener
        self.reset_refreshes()

    # --- authentication -------------------------------------------------

    def check_upload_token(self, token):
        """Returns (access key, bucket, scope key or None, policy)."""
        parts = token.split(":")
        if len(parts) != 3 or not all(parts):
            raise ServiceError(401, "bad token")
        ak, sign, encoded_policy = parts
        if ak not in self.accounts:
            raise ServiceError(401, "bad token")
        secret, bucket = self.accounts[ak]
        expected = hmac_sign(secret, encoded_policy.encode("latin-1"))
        if not hmac.compare_digest(expected.encode("latin-1"), sign.encode("latin-1")):
            raise ServiceError(401, "bad token")
        try:
            policy = json.loads(decode_urlsafe_b64(encoded_policy).decode("utf-8"))
        except (ServiceError, UnicodeDecodeError, ValueError):
            raise ServiceError(400, "invalid put policy")
        if not isinstance(policy, dict) or not isinstance(policy.get("scope"), str):
            raise ServiceError(400, "invalid put policy")
        deadline = policy.get("deadline")
        if not isinstance(deadline, int) or isinstance(deadline, bool):
            raise ServiceError(400, "invalid put policy")
        if "returnBody" in policy and not isinstance(policy["returnBody"], str):
            raise ServiceError(400, "invalid put policy")
        insert_only = policy.get("insertOnly", 0)
        if not isinstance(insert_only, int) or isinstance(insert_only, bool):
            raise ServiceError(400, "invalid put policy")
        if deadline < time.time():
            raise ServiceError(401, "expired token")
        scope_bucket, sep, scope_key = policy["scope"].partition(":")
        if scope_bucket != bucket:
            raise ServiceError(631, "no such bucket")
        return ak, bucket, (scope_key if sep else None), policy

    def check_access_token(self, method, path, headers, body):
        """Verifies the management access token of a request; returns (access
        key, bucket). Two forms are accepted, as the service's document
        管理凭证 (https://developer.qiniu.com/kodo/1201/access-token) and the
        older form it replaces describe them:
          "QBox ak:sign", sign over path + LF (+ the body for form bodies);
          "Qiniu ak:sign", sign over the method, path, Host, Content-Type, the
            X-Qiniu-* headers and the body (see qiniu_signing_text)."""
        authorization = headers.get("Authorization", "").strip()
        content_type = headers.get("Content-Type", "")
        scheme, _, credential = authorization.partition(" ")
        if scheme not in ("QBox", "Qiniu"):
            raise ServiceError(401, "bad token")
        ak, _, sign = credential.strip().partition(":")
        if ak not in self.accounts or not sign:
            raise ServiceError(401, "bad token")
        secret, bucket = self.accounts[ak]
        if scheme == "QBox":
            text = path + b"\n"
            if content_type.split(";")[0].strip() == "application/x-www-form-urlencoded":
                text += body
        else:
            text = qiniu_signing_text(method, path, headers, body)
        if not hmac.compare_digest(hmac_sign(secret, text).encode("latin-1"),
                                   sign.encode("latin-1")):
            raise ServiceError(401, "bad token")
        return ak, bucket

    # --- block contexts -------------------------------------------------

    def make_ctx(self, block_id, block):
        """An opaque context naming the block and its state; any change to it
        breaks its HMAC."""
        state = "%s:%d:%d:%08x" % (block_id, block["size"], len(block["data"]),
                                   zlib.crc32(block["data"]))
        mac = hmac.new(self.ctx_secret, state.encode("ascii"), hashlib.sha1).digest()[:12]
        return urlsafe_b64(state.encode("ascii") + mac).rstrip("=")

    def open_ctx(self, ctx, ak):
        """The block a context names, when it is genuine and the block's latest."""
        if not ctx:
            raise ServiceError(701, "invalid ctx")
        try:
            raw = decode_urlsafe_b64(ctx, "ctx")
        except ServiceError:
            raise ServiceError(701, "invalid ctx")
        state, mac = raw[:-12], raw[-12:]
        good = hmac.new(self.ctx_secret, state, hashlib.sha1).digest()[:12]
        if len(raw) <= 12 or not hmac.compare_digest(mac, good):
            raise ServiceError(701, "invalid ctx")
        block_id = state.decode("ascii").split(":")[0]
        block = self.blocks.get(block_id)
        if block is None or block["ak"] != ak:
            raise ServiceError(701, "invalid ctx")
        if block["used"]:
            raise ServiceError(701, "ctx already used")
        if block["ctx"] != ctx:
            raise ServiceError(701, "ctx is not the block's latest")
        return block_id, block

    # --- upload endpoints -----------------------------------------------

    # Resumable upload v1 ("分片上传 v1 版"): 创建块 (https://developer.qiniu.com/
    # kodo/api/mkblk): a block is 4 MiB, the last one no more; 上传片
    # (https://developer.qiniu.com/kodo/1251/bput): the chunks of a block go one
    # after the other, each with the context the previous answer gave, else 701;
    # 创建文件 (https://developer.qiniu.com/kodo/api/mkfile): the blocks' last
    # contexts in order make the file, the key's hash when no key is given.

    def mkblk(self, token, block_size, chunk):
        ak, bucket, _, _ = self.check_upload_token(token)
        if block_size > BLOCK_SIZE:
            raise ServiceError(400, "invalid block size")
        if len(chunk) > block_size:
            raise ServiceError(400, "chunk is larger than the block")
        block_id = binascii.hexlify(os.urandom(12)).decode("ascii")
        block = {"ak": ak, "size": block_size, "data": bytearray(chunk), "ctx": "",
                 "used": False}
        self.blocks[block_id] = block
        return self.block_reply(block_id, block)

    def bput(self, token, ctx, offset, chunk):
        ak, _, _, _ = self.check_upload_token(token)
        block_id, block = self.open_ctx(ctx, ak)
        if offset != len(block["data"]):
            raise ServiceError(701, "offset mismatch")
        if offset + len(chunk) > block["size"]:
            raise ServiceError(400, "chunk is larger than the block")
        block["data"] += chunk
        return self.block_reply(block_id, block)

    def block_reply(self, block_id, block):
        block["ctx"] = self.make_ctx(block_id, block)
        # 创建块 (https://developer.qiniu.com/kodo/api/mkblk): "checksum" is the
        # block's SHA-1 in URL-safe Base64, "crc32" its CRC-32 as a number.
        return {"ctx": block["ctx"],
                "checksum": urlsafe_b64(hashlib.sha1(bytes(block["data"])).digest()),
                "crc32": zlib.crc32(block["data"]),
                "offset": len(block["data"]),
                "host": "http://upload.emulator",
                "expired_at": int(time.time()) + 7 * 24 * 3600}

    def mkfile(self, token, file_size, params, body):
        ak, bucket, scope_key, policy = self.check_upload_token(token)
        text = decode_utf8(body, "ctx list")
        ctxs = text.split(",") if text else []
        blocks = []
        seen = set()
        for ctx in ctxs:
            block_id, block = self.open_ctx(ctx, ak)
            if block_id in seen:
                raise ServiceError(701, "ctx used twice")
            seen.add(block_id)
            if len(block["data"]) != block["size"]:
                raise ServiceError(701, "incomplete block")
            blocks.append(block)
        for block in blocks[:-1]:
            if block["size"] != BLOCK_SIZE:
                raise ServiceError(400, "invalid block size")
        if sum(b["size"] for b in blocks) != file_size:
            raise ServiceError(400, "file size does not match the blocks")
        data = b"".join(bytes(b["data"]) for b in blocks)
        key = params.get("key")
        reply = self.store("v1", bucket, scope_key, policy, key, params.get("fname", ""),
                           params.get("mimeType", "application/octet-stream"), data)
        for block in blocks:
            block["used"] = True
            block["data"] = bytearray()  # the object holds the bytes now
        return reply

    def form(self, fields, filename, file_type, data):
        if "token" not in fields:
            raise ServiceError(401, "missing token")
        _, bucket, scope_key, policy = self.check_upload_token(fields["token"])
        if data is None:
            raise ServiceError(400, "file is missing")
        # 表单上传 (https://developer.qiniu.com/kodo/1272/form-upload): a crc32
        # field, when given, is checked against the content.
        if "crc32" in fields:
            if not fields["crc32"].isdigit() or int(fields["crc32"]) != zlib.crc32(data):
                raise ServiceError(406, "crc32 not match")
        # 直传文件 (https://developer.qiniu.com/kodo/1312/upload): the file part
        # is sent with "Content-Type: <mimeType>", the type the object is stored
        # with, as the official SDKs send it (the Node.js SDK's form uploader
        # puts PutExtra.mimeType there, application/octet-stream by default).
        # A part without a Content-Type is stored as application/octet-stream.
        return self.store("form", bucket, scope_key, policy, fields.get("key"), filename or "",
                          file_type or "application/octet-stream", data)

    def store(self, interface, bucket, scope_key, policy, key, fname, mime, data, digest=None):
        """Stores an upload made through `interface` ("form", "v1" for
        mkblk/bput/mkfile, "v2" for the multipart interface) under the rules
        of the token's put policy; `digest` is the content's hash when it is
        not the plain etag of `data`."""
        digest = digest or etag(data)
        if key is None:
            key = scope_key if scope_key is not None else digest
        if scope_key is not None and key != scope_key:
            raise ServiceError(403, "key doesn't match with scope")
        existing = self.objects.get((bucket, key))
        # 上传策略 (https://developer.qiniu.com/kodo/1206/put-policy), insertOnly,
        # and 防止恶意文件上传最佳实践 (https://developer.qiniu.com/products/kodo/
        # data-security-best-practices/0-prevent-malicious-file-upload-best-practices):
        # an insert-only upload over a key holding the same hash succeeds, over
        # one holding other content it is refused with 614 "file exists".
        if existing is not None and insert_only(interface, scope_key, policy) and \
                existing["hash"] != digest:
            raise ServiceError(614, "file exists")
        self.objects[(bucket, key)] = {"data": data, "hash": digest, "fsize": len(data),
                                       "mimeType": mime,
                                       "putTime": int(time.time() * 1e7)}
        values = {"fname": fname, "etag": digest, "key": key, "fsize": str(len(data)),
                  "bucket": bucket, "mimeType": mime}
        if "returnBody" not in policy:
            return {"hash": digest, "key": key}
        body = policy["returnBody"]
        for name, value in values.items():
            body = body.replace("$(%s)" % name, json.dumps(value)[1:-1])
        try:
            return json.loads(body)
        except ValueError:
            raise ServiceError(400, "invalid returnBody")

    # --- resumable upload v2 ------------------------------------------------
    # 分片上传 v2 版: 初始化任务 (https://developer.qiniu.com/kodo/6365/
    # initialize-multipartupload), 分块上传数据 (https://developer.qiniu.com/kodo/
    # 6366/upload-part), 完成文件上传 (https://developer.qiniu.com/kodo/6368/
    # complete-multipart-upload), 终止上传 (https://developer.qiniu.com/kodo/6367/
    # abort-multipart-upload).

    def multipart_target(self, token, bucket, encoded_key):
        """Checks the token of a v2 request and the bucket and key of its path;
        returns (access key, key or None for "~", scope key, policy)."""
        ak, token_bucket, scope_key, policy = self.check_upload_token(token)
        if bucket != token_bucket:
            raise ServiceError(631, "no such bucket")
        key = None
        if encoded_key != "~":
            key = decode_utf8(decode_urlsafe_b64(encoded_key, "object name"), "object name")
        if scope_key is not None and key is not None and key != scope_key:
            raise ServiceError(403, "key doesn't match with scope")
        return ak, key, scope_key, policy

    def open_multipart(self, ak, bucket, key, upload_id):
        """The upload an id names, when it is still open and was begun for
        this account, bucket and key; 612 "no such uploadId" otherwise."""
        upload = self.multiparts.get(upload_id)
        if upload is not None and upload["expire_at"] < time.time():
            del self.multiparts[upload_id]
            upload = None
        if upload is None or (upload["ak"], upload["bucket"], upload["key"]) != (ak, bucket, key):
            raise ServiceError(612, "no such uploadId")
        return upload

    def init_multipart(self, token, bucket, encoded_key):
        # Beginning an upload leaves an object stored under the key as it is.
        ak, key, _, _ = self.multipart_target(token, bucket, encoded_key)
        upload_id = binascii.hexlify(os.urandom(16)).decode("ascii")
        expire_at = int(time.time()) + MULTIPART_LIFETIME
        self.multiparts[upload_id] = {"ak": ak, "bucket": bucket, "key": key, "parts": {},
                                      "expire_at": expire_at}
        return {"uploadId": upload_id, "expireAt": expire_at}

    def upload_part(self, token, bucket, encoded_key, upload_id, part_number, content_md5, data):
        ak, key, _, _ = self.multipart_target(token, bucket, encoded_key)
        upload = self.open_multipart(ak, bucket, key, upload_id)
        md5 = hashlib.md5(data).hexdigest()
        # Content-MD5, when sent, is the part's MD5 in hexadecimal, checked.
        if content_md5 is not None and content_md5.strip().lower() != md5:
            raise ServiceError(406, "hash not match")
        # A part sent again under its number replaces the earlier one.
        upload["parts"][part_number] = {"data": data, "etag": etag(data), "md5": md5}
        return {"etag": upload["parts"][part_number]["etag"], "md5": md5}

    def complete_multipart(self, token, bucket, encoded_key, upload_id, content_type, body):
        ak, key, scope_key, policy = self.multipart_target(token, bucket, encoded_key)
        upload = self.open_multipart(ak, bucket, key, upload_id)
        if content_type.split(";")[0].strip() != "application/json":
            raise ServiceError(400, "invalid content type")
        try:
            request = json.loads(decode_utf8(body, "body"))
        except ValueError:
            raise ServiceError(400, "invalid body")
        if not isinstance(request, dict) or not isinstance(request.get("parts"), list):
            raise ServiceError(400, "invalid body")
        for name, prefix in (("customVars", "x:"), ("metadata", "x-qn-meta-")):
            values = request.get(name)
            if values is not None and (not isinstance(values, dict) or not all(
                    k.startswith(prefix) and isinstance(v, str) for k, v in values.items())):
                raise ServiceError(400, "invalid " + name)
        for name in ("fname", "mimeType"):
            if request.get(name) is not None and not isinstance(request[name], str):
                raise ServiceError(400, "invalid " + name)
        # The listed parts, in ascending order of their numbers (gaps allowed),
        # each as uploaded: its number and the etag its upload answered.
        datas, last = [], 0
        for part in request["parts"]:
            if not isinstance(part, dict) or not isinstance(part.get("etag"), str):
                raise ServiceError(400, "invalid part")
            number = part.get("partNumber")
            if not isinstance(number, int) or isinstance(number, bool) or number <= last:
                raise ServiceError(400, "invalid part")
            uploaded = upload["parts"].get(number)
            if uploaded is None or uploaded["etag"] != part["etag"]:
                raise ServiceError(400, "invalid part")
            datas.append(uploaded["data"])
            last = number
        # Every part but the last at least 1 MiB, none over 1 GiB.
        if any(len(d) < PART_SIZE_MIN for d in datas[:-1]) or \
                any(len(d) > PART_SIZE_MAX for d in datas):
            raise ServiceError(400, "invalid part size")
        reply = self.store("v2", bucket, scope_key, policy, key, request.get("fname") or "",
                           request.get("mimeType") or "application/octet-stream",
                           b"".join(datas), etag_of_parts(datas))
        # Once completed, the upload id is spent; a refused completion keeps it.
        del self.multiparts[upload_id]
        return reply

    def abort_multipart(self, token, bucket, encoded_key, upload_id):
        ak, key, _, _ = self.multipart_target(token, bucket, encoded_key)
        self.open_multipart(ak, bucket, key, upload_id)
        del self.multiparts[upload_id]
        return {}

    # --- management endpoints ---------------------------------------------

    def delete(self, bucket, entry):
        raw = decode_urlsafe_b64(entry, "entry")
        entry_bucket, sep, key = decode_utf8(raw, "entry").partition(":")
        if not sep:
            raise ServiceError(400, "invalid entry")
        if entry_bucket != bucket:
            raise ServiceError(631, "no such bucket")
        if (bucket, key) not in self.objects:
            raise ServiceError(612, "no such file or directory")
        del self.objects[(bucket, key)]
        return {}

    def batch(self, bucket, headers, body):
        """批量操作 (https://developer.qiniu.com/kodo/api/batch): the body's
        "op" fields carried out one after the other, each answered on its own;
        status 200 when every one was done, 298 when some were not."""
        content_type = headers.get("Content-Type", "").split(";")[0].strip()
        if content_type != "application/x-www-form-urlencoded":
            raise ServiceError(400, "invalid content type")
        try:
            fields = urllib.parse.parse_qsl(body.decode("ascii"), keep_blank_values=True,
                                            strict_parsing=bool(body), errors="strict")
        except (UnicodeDecodeError, ValueError):
            raise ServiceError(400, "invalid body")
        ops = [value for name, value in fields if name == "op"]
        if not ops or len(ops) != len(fields) or len(ops) > BATCH_LIMIT:
            raise ServiceError(400, "invalid ops")
        if any(not op.startswith("/delete/") for op in ops):
            raise ServiceError(400, "operation not emulated")
        answers = []
        for op in ops:
            plan = self.take_failure("batch_op")
            if plan is not None and plan["action"] == "status":
                planned = plan.get("body", {"error": "injected"})
                if isinstance(planned, str):
                    planned = json.loads(planned)
                answers.append({"code": int(plan.get("status", 599)),
                                "data": {"error": planned.get("error", "injected")}})
                continue
            try:
                self.delete(bucket, op[len("/delete/"):])
                answers.append({"code": 200})
            except ServiceError as e:
                answers.append({"code": e.status, "data": {"error": e.message}})
        status = 200 if all(a["code"] == 200 for a in answers) else 298
        return StatusReply(status, answers)

    def stat(self, bucket, entry):
        raw = decode_urlsafe_b64(entry, "entry")
        entry_bucket, sep, key = decode_utf8(raw, "entry").partition(":")
        if not sep:
            raise ServiceError(400, "invalid entry")
        if entry_bucket != bucket:
            raise ServiceError(631, "no such bucket")
        obj = self.objects.get((bucket, key))
        if obj is None:
            raise ServiceError(612, "no such file or directory")
        # 资源元信息查询 (https://developer.qiniu.com/kodo/1308/stat): fsize,
        # hash, mimeType, type (0, standard storage), putTime and lastModify.
        return {"fsize": obj["fsize"], "hash": obj["hash"], "mimeType": obj["mimeType"],
                "putTime": obj["putTime"], "lastModify": obj["putTime"], "type": 0}

    def list(self, bucket, query):
        if query.get("bucket", "") != bucket:
            raise ServiceError(631, "no such bucket")
        limit_text = query.get("limit", "")
        limit = 1000 if limit_text == "" else parse_int(limit_text, "limit")
        if limit < 1 or limit > 1000:
            raise ServiceError(400, "invalid limit")
        after = None
        if query.get("marker"):
            try:
                after = json.loads(decode_urlsafe_b64(query["marker"]).decode("utf-8"))["k"]
            except (ServiceError, ValueError, KeyError, TypeError, UnicodeDecodeError):
                raise ServiceError(400, "invalid marker")
        prefix = query.get("prefix", "")
        delimiter = query.get("delimiter", "")
        keys = sorted(k for (b, k) in self.objects if b == bucket and k.startswith(prefix))
        items, prefixes, last = [], [], None
        more = False
        for key in keys:
            if after is not None and key <= after:
                continue
            if len(items) + len(prefixes) >= limit:
                more = True
                break
            rest = key[len(prefix):]
            if delimiter and delimiter in rest:
                common = prefix + rest[:rest.index(delimiter) + len(delimiter)]
                if common not in prefixes:
                    prefixes.append(common)
                last = key
                continue
            obj = self.objects[(bucket, key)]
            items.append({"key": key, "hash": obj["hash"], "fsize": obj["fsize"],
                          "mimeType": obj["mimeType"], "putTime": obj["putTime"],
                          "lastModify": obj["putTime"], "type": 0})
            last = key
        # 资源列举 (https://developer.qiniu.com/kodo/api/list): "marker",
        # "commonPrefixes" and "items" are always there; the marker is empty when
        # nothing follows, the prefixes are empty without a delimiter.
        marker = ""
        if more and last is not None:
            marker = urlsafe_b64(json.dumps({"c": 0, "k": last}).encode("utf-8"))
        return {"marker": marker, "commonPrefixes": prefixes, "items": items}

    # --- CDN refresh --------------------------------------------------------

    def reset_refreshes(self):
        self.refreshes = []  # the links of each refresh taken, in order
        self.refresh_surplus = REFRESH_QUOTA_DAY

    def refresh(self, method, path, headers, body):
        """POST /v2/tune/refresh: checks the token over the path, records the
        links and answers with the service's code and the quota left."""
        self.check_access_token(method, path, headers, body)
        content_type = headers.get("Content-Type", "")
        if content_type.split(";")[0].strip() != "application/json":
            raise ServiceError(400, "invalid content type")
        try:
            request = json.loads(decode_utf8(body, "body"))
        except ValueError:
            raise ServiceError(400, "invalid body")
        urls = request.get("urls") if isinstance(request, dict) else None
        if not isinstance(urls, list) or not all(isinstance(u, str) for u in urls):
            raise ServiceError(400, "invalid body")
        if not urls or len(urls) > REFRESH_BATCH_LIMIT:
            return {"code": 400, "error": "invalid urls"}
        invalid = [u for u in urls if not u.startswith(("http://", "https://"))]
        if invalid:
            return {"code": 400031, "error": "invalid url", "invalidUrls": invalid}
        if len(urls) > self.refresh_surplus:
            return {"code": 400034, "error": "refresh url limit error"}
        self.refresh_surplus -= len(urls)
        self.refreshes.append(list(urls))
        return {"code": 200, "error": "success",
                "requestId": binascii.hexlify(os.urandom(12)).decode("ascii"),
                "taskIds": {u: binascii.hexlify(os.urandom(8)).decode("ascii") for u in urls},
                "invalidUrls": None, "invalidDirs": None,
                "urlQuotaDay": REFRESH_QUOTA_DAY, "urlSurplusDay": self.refresh_surplus,
                "dirQuotaDay": 10, "dirSurplusDay": 10}

    def refresh_control(self, path, method, body):
        """The refresh's control endpoints; None when `path` is none of them."""
        if path == b"/_emulator/refreshes" and method == "GET":
            return {"requests": self.refreshes, "urlSurplusDay": self.refresh_surplus}
        if path == b"/_emulator/refresh_quota" and method == "POST":
            try:
                surplus = json.loads(body).get("urlSurplusDay")
            except (ValueError, AttributeError):
                raise ServiceError(400, "bad quota")
            if not isinstance(surplus, int) or isinstance(surplus, bool) or surplus < 0:
                raise ServiceError(400, "bad quota")
            self.refresh_surplus = surplus
            return {"ok": True}
        return None

    # --- failures ---------------------------------------------------------

    def take_failure(self, kind):
        """The plan that fails this request of `kind`, or None. Every plan of
        the kind counts the request; the first one whose turn it is applies.
        The operations of a batch ("batch_op") are no requests: plans for
        "any" leave them alone."""
        chosen = None
        for plan in list(self.plans):
            if plan["kind"] != kind and (plan["kind"] != "any" or kind == "batch_op"):
                continue
            plan["seen"] += 1
            if plan["seen"] >= plan["nth"] + plan["times"] - 1:
                self.plans.remove(plan)  # this is its last turn
            if chosen is None and plan["seen"] >= plan["nth"]:
                chosen = plan
        return chosen

    def add_plan(self, plan):
        if not isinstance(plan, dict) or plan.get("kind") not in KINDS or \
                plan.get("action") not in ACTIONS:
            raise ServiceError(400, "bad plan")
        nth = plan.get("nth", 1)
        if not isinstance(nth, int) or nth < 1:
            raise ServiceError(400, "bad plan")
        if plan["action"] == "redirect" and not isinstance(plan.get("location"), str):
            raise ServiceError(400, "bad plan")
        times = plan.get("times", 1)
        if not isinstance(times, int) or isinstance(times, bool) or times < 1:
            raise ServiceError(400, "bad plan")
        plan = dict(plan, nth=nth, times=times, seen=0)
        self.plans.append(plan)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StorageEmulator/1.0"
    # A reply goes out as two writes (head, then body); with Nagle's algorithm on,
    # a client that keeps the connection would wait for its delayed ACK before
    # the body arrives (about 40 ms per request).
    disable_nagle_algorithm = True
    over_tls = False          # the connection came with a TLS handshake
    handshake_failed = False  # ... that did not complete

    # A failed handshake leaves nothing to serve: no streams are made, and the
    # socket (detached by the failed wrap) is closed with its TLS object.
    def setup(self):
        emulator = self.server.emulator
        with emulator.lock:
            emulator.connections += 1
            self.connection_number = emulator.connections
        emulator.link.wait_round_trip()  # the TCP handshake
        if self.server.tls is not None:
            self.open_tls()
        if not self.handshake_failed:
            super().setup()

    def handle(self):
        if not self.handshake_failed:
            super().handle()

    def finish(self):
        if not self.handshake_failed:
            super().finish()
        if self.over_tls:
            self.request.close()

    def open_tls(self):
        """Serves the connection over TLS when the client opens with a
        handshake record (first byte 0x16); plain HTTP starts with a letter."""
        sock = self.request
        sock.settimeout(10)
        try:
            if sock.recv(1, socket.MSG_PEEK) == b"\x16":
                self.request = self.server.tls.wrap_socket(sock, server_side=True)
                self.over_tls = True
            self.request.settimeout(None)
        except (ssl.SSLError, OSError):
            self.handshake_failed = True

    def refuse_plain(self):
        """In TLS mode, answers a service request that came without TLS with
        400; True when it did."""
        if self.server.tls is None or self.over_tls or self.pending["kind"] == "get":
            return False
        self.close_connection = True
        self.send_reply(400, {"error": "plain HTTP request sent to an HTTPS port"})
        return True

    def log_message(self, format, *args):  # keep standard error quiet
        pass

    def do_GET(self):
        self.serve()

    def do_POST(self):
        self.serve()

    def do_HEAD(self):
        self.serve()

    def do_PUT(self):
        self.serve()

    def do_DELETE(self):
        self.serve()

    # --- plumbing -----------------------------------------------------------

    def send_reply(self, status, body, content_type="application/json"):
        if isinstance(body, (dict, list)):
            body = json.dumps(body, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        self.answer_over_link()
        self.record(status)
        self.send_response(status, "Emulated")
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def read_body(self):
        # A header the request may carry once, sent twice, is ambiguous; the
        # service's front end refuses it (and the body cannot be trusted to end
        # where either length says, so the connection ends too).
        for name in SINGLE_HEADERS:
            if len(self.headers.get_all(name, [])) > 1:
                self.close_connection = True
                raise ServiceError(400, "duplicate header " + name)
        encodings = self.headers.get_all("Transfer-Encoding", [])
        if encodings:
            # A body in chunks (HTTP/1.1), as the official Node.js SDK sends its
            # form uploads. With a Content-Length too, or another coding, where
            # the body ends is unclear: refused, and the connection ends.
            if [e.strip().lower() for e in encodings] != ["chunked"] or \
                    "Content-Length" in self.headers:
                self.close_connection = True
                raise ServiceError(400, "invalid Transfer-Encoding")
            return self.read_chunked_body()
        length = self.headers.get("Content-Length")
        if length is None:
            if self.command in ("POST", "PUT"):
                raise ServiceError(400, "Content-Length is missing")
            return b""
        length = parse_int(length.strip(), "Content-Length")
        return self.read_exactly(length, "body shorter than Content-Length")

    def read_exactly(self, length, shortfall):
        """`length` bytes of the body, through the simulated link."""
        link = self.server.emulator.link
        pieces, left = [], length
        while left > 0:
            link.pass_bytes(min(left, LINK_CHUNK))
            piece = self.rfile.read(min(left, LINK_CHUNK))
            if not piece:
                break
            pieces.append(piece)
            left -= len(piece)
        if left:
            self.close_connection = True
            raise ServiceError(400, shortfall)
        return b"".join(pieces)

    def read_chunked_body(self):
        """A chunked body: hexadecimal sizes (extensions after ";" ignored),
        each chunk followed by CRLF, a chunk of size 0, then trailer lines up
        to an empty one. A malformed body ends the connection."""
        pieces = []
        while True:
            line = self.rfile.readline(1024)
            size_text = line.split(b";")[0].strip()
            if not line.endswith(b"\n") or not size_text or \
                    any(c not in HEX_DIGITS for c in size_text) or len(size_text) > 15:
                self.close_connection = True
                raise ServiceError(400, "invalid chunked body")
            size = int(size_text, 16)
            if size == 0:
                break
            pieces.append(self.read_exactly(size, "invalid chunked body"))
            if self.rfile.readline(3) not in (b"\r\n", b"\n"):
                self.close_connection = True
                raise ServiceError(400, "invalid chunked body")
        while True:  # trailers
            line = self.rfile.readline(65536)
            if not line.endswith(b"\n"):
                self.close_connection = True
                raise ServiceError(400, "invalid chunked body")
            if line in (b"\r\n", b"\n"):
                break
        return b"".join(pieces)

    def answer_over_link(self):
        """The simulated link's round trip before a service request's answer;
        control requests (not pending for the log) answer at once."""
        if getattr(self, "pending", None) is not None:
            self.server.emulator.link.wait_round_trip()

    def raw_path(self):
        return self.path.encode("latin-1")

    def kind_of(self, path):
        if path.startswith(b"/mkblk/"):
            return "mkblk"
        if path.startswith(b"/bput/"):
            return "bput"
        if path.startswith(b"/mkfile/"):
            return "mkfile"
        if path.startswith(b"/delete/"):
            return "delete"
        if path.startswith(b"/stat/"):
            return "stat"
        if path == b"/batch":
            return "batch"
        if path == b"/list" or path.startswith(b"/list?"):
            return "list"
        if path.startswith(b"/v4/query") and self.command == "GET":
            return "query"
        if path == REFRESH_PATH:
            return "refresh"
        if path == b"/" and self.command == "POST":
            return "form"
        if path.startswith(b"/buckets/"):
            # /buckets/B/objects/K/uploads[/uploadId[/partNumber]]
            depth = len(path.partition(b"?")[0].split(b"/")) - 2
            if depth == 4:
                return "init_multipart"
            if depth == 5:
                return "abort_multipart" if self.command == "DELETE" else "complete_multipart"
            if depth == 6:
                return "upload_part"
        if self.command in ("GET", "HEAD"):
            return "get"
        return "unknown"

    def serve(self):
        emulator = self.server.emulator
        path = self.raw_path()
        if path.startswith(b"/_emulator/"):
            self.pending = None
            self.serve_control(emulator, path)
            return
        kind = self.kind_of(path)
        # The log entry is written before any byte of the reply goes out, so a
        # client that reads the log after its reply always finds the request.
        self.pending = {"kind": kind, "path": path, "body": b"", "injected": None}
        plan = None
        if self.refuse_plain():
            return
        try:
            try:
                self.pending["body"] = body = self.read_body()
            finally:
                with emulator.lock:
                    plan = emulator.take_failure(kind)
            if plan is not None:
                self.pending["injected"] = plan["action"]
                if self.inject(plan):
                    return
            with emulator.lock:
                reply = self.dispatch(emulator, kind, path, body)
            if plan is not None and plan["action"] == "lost":
                self.close_connection = True  # the work is done; its answer never leaves
                return
            if plan is not None and plan["action"] == "late":
                time.sleep(float(plan.get("seconds", 1)))
            if plan is not None and plan["action"] == "garbled":
                self.send_reply(200, plan.get("body", GARBLED_PAGE).encode("utf-8"), "text/html")
                return
            if isinstance(reply, tuple):
                self.send_reply(200, reply[0], reply[1])
            elif isinstance(reply, StatusReply):
                self.send_reply(reply.status, reply.body)
            else:
                if self.pending and self.pending["injected"] == "no_ctx":
                    reply.pop("ctx", None)
                self.send_reply(200, reply)
        except ServiceError as e:
            if plan is not None and plan["action"] == "lost":
                self.close_connection = True  # a refusal's answer is lost alike
            else:
                self.send_reply(e.status, {"error": e.message})
        finally:
            self.record(0)  # a dropped connection; nothing when already logged

    def inject(self, plan):
        """Applies a planned failure; True when the request ends with it."""
        action = plan["action"]
        if action == "status":
            body = plan.get("body", '{"error":"injected"}')
            if not isinstance(body, str):
                body = json.dumps(body)
            self.send_reply(int(plan.get("status", 500)), body.encode("utf-8"))
            return True
        if action == "redirect":
            self.send_redirect(plan)
            return True
        if action == "drop":
            self.close_connection = True
            return True
        if action == "delay":
            time.sleep(float(plan.get("seconds", 1)))
            return False
        if action == "not_json":
            body = plan.get("body", GARBLED_PAGE)
            self.send_reply(200, body.encode("utf-8"), "text/html")
            return True
        return False  # no_ctx, lost, garbled, late: served, then the reply is spoilt

    def send_redirect(self, plan):
        """A redirect answer: the plan's status and Location, no body."""
        status = int(plan.get("status", 307))
        self.answer_over_link()
        self.record(status)
        self.send_response(status, "Emulated")
        self.send_header("Location", plan["location"])
        self.send_header("Content-Length", "0")
        self.end_headers()

    def record(self, status):
        """Logs the request being served, once, with the status of its reply."""
        pending, self.pending = getattr(self, "pending", None), None
        if pending is None:
            return
        emulator = self.server.emulator
        body = pending["body"]
        entry = {"method": self.command, "path": pending["path"].decode("utf-8", "replace"),
                 "kind": pending["kind"],
                 "headers": [[n, v] for n, v in self.headers.items()],
                 "body_length": len(body), "status": status,
                 "injected": pending["injected"],
                 "connection": self.connection_number}
        if len(body) <= LOG_BODY_LIMIT:
            entry["body_b64"] = base64.b64encode(body).decode("ascii")
        with emulator.lock:
            emulator.seq += 1
            entry["seq"] = emulator.seq
            emulator.log.append(entry)

    def upload_token(self):
        auth = self.headers.get("Authorization", "").strip()
        if not auth.startswith("UpToken "):
            raise ServiceError(401, "bad token")
        return auth[len("UpToken "):].strip()

    def dispatch(self, emulator, kind, path, body):
        allowed = METHODS.get(kind)
        if allowed is not None and self.command not in allowed:
            raise ServiceError(405, "method not allowed")
        text_path = decode_utf8(path, "path")
        if kind == "query":
            return region_query(emulator, parse_query(path.partition(b"?")[2]))
        check_upload_region(self, emulator, kind, body)
        if kind == "mkblk":
            size = parse_int(text_path[len("/mkblk/"):], "block size")
            return emulator.mkblk(self.upload_token(), size, body)
        if kind == "bput":
            parts = text_path[len("/bput/"):].split("/")
            if len(parts) != 2:
                raise ServiceError(400, "invalid path")
            return emulator.bput(self.upload_token(), parts[0],
                                 parse_int(parts[1], "offset"), body)
        if kind == "mkfile":
            parts = text_path[len("/mkfile/"):].split("/")
            size = parse_int(parts[0], "file size")
            if len(parts) % 2 != 1:
                raise ServiceError(400, "invalid path")
            params = {}
            for name, value in zip(parts[1::2], parts[2::2]):
                if name not in ("key", "fname", "mimeType") and not name.startswith("x:") \
                        and not name.startswith("x-qn-meta-"):
                    raise ServiceError(400, "invalid path")
                params[name] = decode_utf8(decode_urlsafe_b64(value, name), name)
            return emulator.mkfile(self.upload_token(), size, params, body)
        if kind == "form":
            fields, filename, file_type, data = parse_multipart(
                self.headers.get("Content-Type", ""), body)
            return emulator.form(fields, filename, file_type, data)
        if kind in MULTIPART_KINDS:
            bucket, encoded_key, upload_id, part_number = parse_multipart_path(text_path)
            token = self.upload_token()
            if kind == "init_multipart":
                return emulator.init_multipart(token, bucket, encoded_key)
            if kind == "upload_part":
                return emulator.upload_part(token, bucket, encoded_key, upload_id, part_number,
                                            self.headers.get("Content-MD5"), body)
            if kind == "complete_multipart":
                return emulator.complete_multipart(token, bucket, encoded_key, upload_id,
                                                   self.headers.get("Content-Type", ""), body)
            return emulator.abort_multipart(token, bucket, encoded_key, upload_id)
        if kind in ("stat", "delete", "list", "batch"):
            _, bucket = emulator.check_access_token(self.command, path, self.headers, body)
            if kind == "batch":
                return emulator.batch(bucket, self.headers, body)
            if kind == "stat":
                return emulator.stat(bucket, text_path[len("/stat/"):])
            if kind == "delete":
                return emulator.delete(bucket, text_path[len("/delete/"):])
            return emulator.list(bucket, parse_query(path.partition(b"?")[2]))
        if kind == "refresh":
            return emulator.refresh(self.command, path, self.headers, body)
        if kind == "get":
            key = decode_utf8(urllib.parse.unquote_to_bytes(path.partition(b"?")[0][1:]), "key")
            for (bucket, k), obj in emulator.objects.items():
                if k == key and bucket in (b for _, b in emulator.accounts.values()):
                    return (obj["data"], "application/octet-stream")
            raise ServiceError(404, "Document not found")
        raise ServiceError(404, "no such endpoint")

    def serve_control(self, emulator, path):
        try:
            body = self.read_body()
            with emulator.lock:
                if path == b"/_emulator/log" and self.command == "GET":
                    self.send_reply(200, emulator.log)
                elif path == b"/_emulator/objects" and self.command == "GET":
                    self.send_reply(200, {k: {"fsize": o["fsize"], "hash": o["hash"],
                                              "mimeType": o["mimeType"]}
                                          for (_, k), o in emulator.objects.items()})
                elif path == b"/_emulator/reset" and self.command == "POST":
                    options = json.loads(body) if body else {}
                    emulator.log = []
                    emulator.plans = []
                    emulator.reset_refreshes()
                    if isinstance(options, dict) and options.get("objects"):
                        emulator.objects = {}
                        emulator.blocks = {}
                        emulator.multiparts = {}
                    self.send_reply(200, {"ok": True})
                elif path == b"/_emulator/regions" and self.command == "GET":
                    self.send_reply(200, emulator.region_hosts)
                elif path == b"/_emulator/connections" and self.command == "GET":
                    self.send_reply(200, {"opened": emulator.connections})
                elif path == b"/_emulator/fail" and self.command == "POST":
                    try:
                        plan = json.loads(body)
                    except ValueError:
                        raise ServiceError(400, "bad plan")
                    emulator.add_plan(plan)
                    self.send_reply(200, {"ok": True})
                else:
                    reply = emulator.refresh_control(path, self.command, body)
                    if reply is None:
                        raise ServiceError(404, "no such control endpoint")
                    self.send_reply(200, reply)
        except ServiceError as e:
            self.send_reply(e.status, {"error": e.message})
        except ValueError:
            self.send_reply(400, {"error": "bad request"})


# --- regions ----------------------------------------------------------------

HOME_REGION = "z0"


def bucket_region(emulator, bucket):
    return emulator.bucket_regions.get(bucket, HOME_REGION)


def check_upload_region(handler, emulator, kind, body):
    """Refuses an upload whose bucket lives in another region than the
    listener it came to, naming the bucket's own upload host."""
    if kind not in UPLOAD_KINDS:
        return
    if kind == "form":
        fields, _, _, _ = parse_multipart(handler.headers.get("Content-Type", ""), body)
        if "token" not in fields:
            return  # refused for that by the form upload itself
        token = fields["token"]
    else:
        token = handler.upload_token()
    _, bucket, _, _ = emulator.check_upload_token(token)
    home = bucket_region(emulator, bucket)
    if home == handler.server.region:
        return
    message = "incorrect region, please use " + named_host(emulator, home)
    if emulator.region_names_bucket:
        message += ", bucket is: " + bucket
    raise ServiceError(400, message)


def named_host(emulator, region):
    """A region's listener as an answer names it: bare, as the service does, or
    with the scheme --hosts-scheme gives (a test of a client that must refuse
    being moved from HTTPS to plain HTTP)."""
    host = emulator.region_hosts[region]
    return emulator.hosts_scheme + "://" + host if emulator.hosts_scheme else host


def region_query(emulator, query):
    """The answer of GET /v4/query for the bucket named by the query."""
    ak, bucket = query.get("ak", ""), query.get("bucket", "")
    account = emulator.accounts.get(ak)
    if account is None or account[1] != bucket:
        raise ServiceError(631, "no such bucket")
    home = bucket_region(emulator, bucket)
    main = {"domains": [named_host(emulator, HOME_REGION)]}
    # No service document of this query was found; the answer carries what the
    # official Node.js SDK (qiniu 7.15.2, QueryRegionsProvider) reads of each
    # host entry: "region", "ttl", "up", "io", "uc", "rs", "rsf", "api", and an
    # "s3" entry with "domains" and "region_alias", without which the SDK
    # rejects the whole answer.
    return {"hosts": [{"region": home, "ttl": emulator.region_ttl,
                       "io": main,
                       "up": {"domains": [named_host(emulator, home)], "old": []},
                       "uc": main, "rs": main, "rsf": main, "api": main,
                       "s3": {"domains": [emulator.region_hosts[home]],
                              "region_alias": home}}]}


def start_region_listeners(emulator, tls, regions):
    """Starts a listener for each NAME[=PORT] of --region, each serving on a
    thread of its own; returns them."""
    servers = []
    for region in regions:
        name, _, port = region.partition("=")
        server = ThreadingHTTPServer(("127.0.0.1", int(port or 0)), Handler)
        server.daemon_threads = True
        server.emulator = emulator
        server.tls = tls
        server.region = name
        emulator.region_hosts[name] = "127.0.0.1:%d" % server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
        servers.append(server)
    return servers


def parse_multipart_path(text_path):
    """The bucket, encoded key, upload id and part number of a resumable
    upload v2 path /buckets/B/objects/K/uploads[/uploadId[/partNumber]]; the
    last two are None when the path has none. A part number outside 1..10000
    is refused as the service refuses it (分块上传数据,
    https://developer.qiniu.com/kodo/6366/upload-part)."""
    segments = text_path.partition("?")[0].split("/")
    if len(segments) < 6 or segments[3] != "objects" or segments[5] != "uploads" or \
            not segments[2] or not segments[4] or not all(segments[6:]):
        raise ServiceError(400, "invalid path")
    upload_id = segments[6] if len(segments) > 6 else None
    part_number = None
    if len(segments) > 7:
        text = segments[7]
        if not text.isdigit() or len(text) > 5 or not 1 <= int(text) <= PART_NUMBER_LIMIT:
            raise ServiceError(400, "partNum should be set from 1 to 10000")
        part_number = int(text)
    return segments[2], segments[4], upload_id, part_number


def parse_multipart(content_type, body):
    """The form fields (text), the file part's filename, its Content-Type (None
    when the part has none) and its bytes."""
    mime, _, rest = content_type.partition(";")
    if mime.strip() != "multipart/form-data":
        raise ServiceError(400, "invalid multipart format")
    boundary = None
    for param in rest.split(";"):
        name, _, value = param.strip().partition("=")
        if name.strip().lower() == "boundary":
            boundary = value.strip().strip('"')
    if not boundary:
        raise ServiceError(400, "invalid multipart format")
    delimiter = b"--" + boundary.encode("latin-1")
    if not body.startswith(delimiter):
        raise ServiceError(400, "invalid multipart format")
    fields, filename, file_type, data = {}, None, None, None
    pieces = body.split(b"\r\n" + delimiter)
    first = pieces[0][len(delimiter):]
    pieces = [first] + pieces[1:]
    closed = False
    for piece in pieces:
        if piece.startswith(b"--"):
            closed = True
            break
        if not piece.startswith(b"\r\n"):
            raise ServiceError(400, "invalid multipart format")
        head, sep, content = piece[2:].partition(b"\r\n\r\n")
        if not sep:
            raise ServiceError(400, "invalid multipart format")
        disposition = part_type = None
        for line in head.split(b"\r\n"):
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-disposition":
                disposition = decode_utf8(value, "multipart header").strip()
            elif name.strip().lower() == b"content-type":
                part_type = decode_utf8(value, "multipart header").strip()
        if disposition is None or not disposition.startswith("form-data"):
            raise ServiceError(400, "invalid multipart format")
        params = {}
        for param in disposition.split(";")[1:]:
            pname, _, pvalue = param.strip().partition("=")
            params[pname.strip()] = pvalue.strip().strip('"')
        field = params.get("name")
        if field is None:
            raise ServiceError(400, "invalid multipart format")
        if field == "file":
            filename = params.get("filename", "")
            file_type = part_type
            data = content
        else:
            fields[field] = decode_utf8(content, "form field")
    if not closed:
        raise ServiceError(400, "invalid multipart format")
    return fields, filename, file_type, data


def main():
    parser = argparse.ArgumentParser(description="Local emulator of the storage service.")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--access-key")
    parser.add_argument("--secret-key")
    parser.add_argument("--bucket")
    parser.add_argument("--account", action="append", default=[],
                        help="another account as ACCESS_KEY:SECRET_KEY:BUCKET")
    parser.add_argument("--port-file")
    parser.add_argument("--tls-cert", help="PEM certificate served over TLS")
    parser.add_argument("--tls-key", help="PEM private key of --tls-cert")
    parser.add_argument("--region", action="append", default=[],
                        help="another region's upload host, as NAME or NAME=PORT")
    parser.add_argument("--bucket-region", action="append", default=[],
                        help="the region a bucket lives in, as BUCKET=NAME")
    parser.add_argument("--region-names-bucket", action="store_true",
                        help='"incorrect region" answers end with ", bucket is: B"')
    parser.add_argument("--hosts-scheme", default="",
                        help="region answers and refusals name hosts as SCHEME://HOST")
    parser.add_argument("--region-ttl", type=int, default=86400)
    parser.add_argument("--latency-ms", type=float, default=0,
                        help="one-way latency of the simulated link")
    parser.add_argument("--read-rate", type=int, default=0,
                        help="bytes per second the simulated link carries to the service")
    args = parser.parse_args()
    if args.latency_ms < 0:
        parser.error("--latency-ms takes a number of milliseconds, 0 or more")
    if args.read_rate < 0:
        parser.error("--read-rate takes bytes per second, 0 (unlimited) or more")
    if bool(args.tls_cert) != bool(args.tls_key):
        parser.error("--tls-cert and --tls-key go together")
    accounts = {}
    if args.access_key or args.secret_key or args.bucket:
        if not (args.access_key and args.secret_key and args.bucket):
            parser.error("--access-key, --secret-key and --bucket go together")
        accounts[args.access_key] = (args.secret_key, args.bucket)
    for account in args.account:
        parts = account.split(":")
        if len(parts) != 3 or not all(parts):
            parser.error("--account takes ACCESS_KEY:SECRET_KEY:BUCKET")
        accounts[parts[0]] = (parts[1], parts[2])
    if not accounts:
        parser.error("give at least one account")

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.emulator = Emulator(accounts)
    server.tls = None
    if args.tls_cert:
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(args.tls_cert, args.tls_key)
    server.region = HOME_REGION
    port = server.server_address[1]
    emulator = server.emulator
    emulator.region_hosts[HOME_REGION] = "127.0.0.1:%d" % port
    emulator.region_names_bucket = args.region_names_bucket
    emulator.hosts_scheme = args.hosts_scheme
    emulator.region_ttl = args.region_ttl
    emulator.link = Link(args.latency_ms, args.read_rate)
    for pairing in args.bucket_region:
        bucket, sep, name = pairing.partition("=")
        if not sep or not bucket or not name:
            parser.error("--bucket-region takes BUCKET=NAME")
        emulator.bucket_regions[bucket] = name
    known = {HOME_REGION} | {r.partition("=")[0] for r in args.region}
    if any(name not in known for name in emulator.bucket_regions.values()):
        parser.error("--bucket-region names a region without --region")
    start_region_listeners(emulator, server.tls, args.region)
    if args.port_file:
        with open(args.port_file, "w") as f:
            f.write("%d\n" % port)
    print("port %d" % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
