#!/usr/bin/env python3
"""HTTP echo server for the tests of the web request routine.

Listens on 127.0.0.1 (--port 0 picks a free port) and prints "port N" once it
accepts connections. It reads each request itself, byte for byte, so that the
tests see exactly what went on the wire: header names with their case, in order,
and the body.

Paths:
  /echo...        200; the body is the request as received (request line,
                  header lines, empty line, body); the header X-Peer-Port names
                  the client's port, so that a test can tell a reused connection,
                  and X-Method the method (a HEAD reply has no body).
  /redirect       302 to /echo/redirected.
  /stall          reads the request and never answers (until the server ends).
  /drop           reads the request and closes the connection without a word.
  /status/N       status N with the body "status N".
  /peer...        200 with the JSON body {"ctx": "<the client's port>"}, which a
                  storage client reads as a block's context: a test sees
                  through it which connection a request came on.
  /seen/TARGET    200; the body is how many requests for the target /TARGET
                  (path and query as sent) the server has read so far: a test
                  sees through it whether a request went out more than once.
                  Asking is not counted.
Connections are kept open between requests unless the client says otherwise.
With --tls CERT KEY every connection is TLS with that certificate and key; a
client that does not trust the certificate ends the handshake.
Standard library only.
"""

import argparse
import socket
import socketserver
import ssl
import threading
import time


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        if self.server.tls is not None:
            try:
                sock = self.server.tls.wrap_socket(sock, server_side=True)
            except (ssl.SSLError, OSError):
                return
        buffered = b""
        while True:
            while b"\r\n\r\n" not in buffered:
                chunk = sock.recv(65536)
                if not chunk:
                    return
                buffered += chunk
            head, _, buffered = buffered.partition(b"\r\n\r\n")
            lines = head.split(b"\r\n")
            request_line = lines[0].decode("latin-1")
            headers = [line.decode("latin-1") for line in lines[1:]]
            length = 0
            keep_alive = request_line.endswith("HTTP/1.1")
            for h in headers:
                name, _, value = h.partition(":")
                if name.strip().lower() == "content-length":
                    length = int(value.strip() or "0")
                if name.strip().lower() == "connection":
                    keep_alive = value.strip().lower() != "close"
            while len(buffered) < length:
                chunk = sock.recv(65536)
                if not chunk:
                    return
                buffered += chunk
            body, buffered = buffered[:length], buffered[length:]
            raw = head + b"\r\n\r\n" + body
            method, target = request_line.split(" ")[0:2]
            if not target.startswith("/seen/"):
                with self.server.seen_lock:
                    self.server.seen[target] = self.server.seen.get(target, 0) + 1
            if self.respond(sock, method, target, raw, keep_alive) == "closed":
                return
            if not keep_alive:
                return

    def respond(self, sock, method, target, raw, keep_alive):
        extra = []
        status = 200
        body = raw
        if target.startswith("/stall"):
            time.sleep(3600)
            return
        if target.startswith("/drop"):
            sock.close()
            return "closed"
        if target.startswith("/redirect"):
            status = 302
            extra = ["Location: /echo/redirected"]
            body = b"moved"
        elif target.startswith("/peer"):
            body = ('{"ctx":"%d"}' % self.client_address[1]).encode()
        elif target.startswith("/seen/"):
            with self.server.seen_lock:
                body = str(self.server.seen.get(target[len("/seen"):], 0)).encode()
        elif target.startswith("/status/"):
            status = int(target[len("/status/"):])
            body = ("status %d" % status).encode()
        reply = ["HTTP/1.1 %d X" % status,
                 "Content-Length: %d" % len(body),
                 "X-Peer-Port: %d" % self.client_address[1],
                 "X-Method: %s" % method]
        reply += extra
        if not keep_alive:
            reply.append("Connection: close")
        out = ("\r\n".join(reply) + "\r\n\r\n").encode("latin-1")
        if method != "HEAD":
            out += body
        sock.sendall(out)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    tls = None
    seen_lock = threading.Lock()
    seen = {}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    if args.tls:
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(args.tls[0], args.tls[1])
    print("port %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
