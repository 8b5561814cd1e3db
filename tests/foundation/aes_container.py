#!/usr/bin/python3
"""Reference implementation of the password container, independent of the C++ code.

Layout: salt | 2-byte verifier | AES-CTR data | first 10 bytes of HMAC-SHA1(data).
Keys: PBKDF2-HMAC-SHA1(password, salt, 1000) -> aes key | hmac key | verifier.
Counter: 16-byte block, low 8 bytes a little-endian counter starting at 1.

  aes_container.py encrypt MODE PASSWORD IN OUT
  aes_container.py decrypt MODE PASSWORD IN OUT   (exit 2 on a bad verifier or code)

Stored passwords (key given as hex, AES-128, record = chr(len + 33) + password + filler to
63 characters, base-85 armour of the 84-byte container as in Adobe's Ascii85 with "z"):
  aes_container.py store KEYHEX PASSWORD OUT
  aes_container.py read KEYHEX IN OUT
"""
import base64
import hashlib
import hmac
import os
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def keys(mode, password, salt):
    k = 8 + 8 * mode
    material = hashlib.pbkdf2_hmac("sha1", password, salt, 1000, 2 * k + 2)
    return material[:k], material[k:2 * k], material[2 * k:]


def ctr(aes_key, data):
    enc = Cipher(algorithms.AES(aes_key), modes.ECB()).encryptor()
    out = bytearray(len(data))
    for block in range(0, len(data), 16):
        counter = (block // 16 + 1).to_bytes(8, "little") + bytes(8)
        stream = enc.update(counter)
        chunk = data[block:block + 16]
        out[block:block + len(chunk)] = bytes(a ^ b for a, b in zip(chunk, stream))
    return bytes(out)


def seal(mode, password, blob):
    salt = os.urandom(4 + 4 * mode)
    aes_key, mac_key, verifier = keys(mode, password, salt)
    cipher = ctr(aes_key, blob)
    return salt + verifier + cipher + hmac.new(mac_key, cipher, hashlib.sha1).digest()[:10]


def unseal(mode, password, blob):
    salt_len = 4 + 4 * mode
    salt, verifier, cipher, code = (blob[:salt_len], blob[salt_len:salt_len + 2],
                                    blob[salt_len + 2:-10], blob[-10:])
    aes_key, mac_key, expected = keys(mode, password, salt)
    if verifier != expected:
        return None
    if not hmac.compare_digest(hmac.new(mac_key, cipher, hashlib.sha1).digest()[:10], code):
        return None
    return ctr(aes_key, cipher)


def stored(action, key_hex, arg, dst):
    key = bytes.fromhex(key_hex)
    if action == "store":
        password = arg.encode("cp1252")
        filler = bytes(33 + b % 64 for b in os.urandom(63 - len(password)))
        record = bytes([len(password) + 33]) + password + filler
        out = base64.a85encode(seal(1, key, record))
    else:
        with open(arg, "rb") as f:
            record = unseal(1, key, base64.a85decode(f.read()))
        if record is None:
            return 2
        out = record[1:1 + record[0] - 33]
    with open(dst, "wb") as f:
        f.write(out)
    return 0


def main():
    if sys.argv[1] in ("store", "read"):
        return stored(*sys.argv[1:5])
    action, mode, password, src, dst = sys.argv[1:6]
    mode = int(mode)
    password = password.encode("latin-1")[:128]
    salt_len = 4 + 4 * mode
    with open(src, "rb") as f:
        blob = f.read()
    if action == "encrypt":
        salt = os.urandom(salt_len)
        aes_key, mac_key, verifier = keys(mode, password, salt)
        cipher = ctr(aes_key, blob)
        code = hmac.new(mac_key, cipher, hashlib.sha1).digest()[:10]
        out = salt + verifier + cipher + code
    else:
        salt, verifier, cipher, code = (blob[:salt_len], blob[salt_len:salt_len + 2],
                                        blob[salt_len + 2:-10], blob[-10:])
        aes_key, mac_key, expected = keys(mode, password, salt)
        if verifier != expected:
            return 2
        if not hmac.compare_digest(hmac.new(mac_key, cipher, hashlib.sha1).digest()[:10], code):
            return 2
        out = ctr(aes_key, cipher)
    with open(dst, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
