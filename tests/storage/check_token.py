"""Checks upload tokens with Python's own HMAC-SHA1 and Base64.

Usage: check_token.py < LINES
Each line of standard input is SECRET_KEY, a tab and TOKEN. For each, one line
of output: "signature ok" or "signature bad", a tab, and the policy text the
token carries (a policy holding a line break is answered "policy bad").
"""
import base64
import hashlib
import hmac
import sys


def check(secret, token):
    access, sign, policy = token.split(":")
    expected = base64.urlsafe_b64encode(
        hmac.new(secret.encode("latin-1"), policy.encode(), hashlib.sha1).digest()).decode()
    verdict = "signature ok" if hmac.compare_digest(expected, sign) else "signature bad"
    text = base64.urlsafe_b64decode(policy).decode("utf-8")
    if "\n" in text:
        return "policy bad\t"
    return verdict + "\t" + text


def main():
    out = sys.stdout.buffer
    for line in sys.stdin.buffer.read().decode("latin-1").split("\n"):
        if line:
            secret, token = line.split("\t")
            out.write(check(secret, token).encode("utf-8") + b"\n")


main()
