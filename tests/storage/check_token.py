"""Checks an upload token with Python's own HMAC-SHA1 and Base64.

Usage: check_token.py SECRET_KEY TOKEN
Prints "signature ok" or "signature bad", then the policy text the token carries.
"""
import base64
import hashlib
import hmac
import sys


def main():
    secret, token = sys.argv[1], sys.argv[2]
    access, sign, policy = token.split(":")
    expected = base64.urlsafe_b64encode(
        hmac.new(secret.encode("latin-1"), policy.encode(), hashlib.sha1).digest()).decode()
    print("signature ok" if hmac.compare_digest(expected, sign) else "signature bad")
    print(base64.urlsafe_b64decode(policy).decode("utf-8"))


main()
