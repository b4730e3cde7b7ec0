#!/usr/bin/python3
"""Backup archives built from README's description of the format alone, with no code of
the project's, and given to logbook-tool: what it restores must be what was put in.
Usage: backup_from_readme.py LOGBOOK_TOOL"""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile

import nacl.bindings as sodium
import nacl.pwhash

tool = sys.argv[1]
work = tempfile.mkdtemp()
failures = 0


def fail(what):
    global failures
    failures += 1
    print("FAIL", what)


def plain(files):
    out = b"LBBACKUP" + bytes([1, 0, 0, 0]) + struct.pack("<I", len(files))
    for name, data in files:
        out += name.encode().ljust(16, b"\0") + struct.pack("<Q", len(data)) + hashlib.sha256(data).digest()
    for _, data in files:
        out += data
    return out + hashlib.sha256(out).digest()


def sealed(archive, passphrase):
    ops, mem = nacl.pwhash.argon2id.OPSLIMIT_INTERACTIVE, nacl.pwhash.argon2id.MEMLIMIT_INTERACTIVE
    salt = os.urandom(16)
    derived = nacl.pwhash.argon2id.kdf(64, passphrase, salt, opslimit=ops, memlimit=mem)
    check = hashlib.blake2b(b"logbook backup key check", digest_size=16, key=derived[32:]).digest()
    state = sodium.crypto_secretstream_xchacha20poly1305_state()
    stream_header = sodium.crypto_secretstream_xchacha20poly1305_init_push(state, derived[:32])
    header = b"LBBACKUP" + bytes([1, 1, 0, 0]) + struct.pack("<IQQ", 2, ops, mem) + salt + check + stream_header
    assert len(header) == 88
    out, at, first = header, 0, True
    while True:
        piece = archive[at:at + 65536]
        at += len(piece)
        last = len(piece) < 65536
        tag = (sodium.crypto_secretstream_xchacha20poly1305_TAG_FINAL if last
               else sodium.crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)
        out += sodium.crypto_secretstream_xchacha20poly1305_push(state, piece, header if first else None, tag)
        first = False
        if last:
            return out


def run(*args, passphrase_file=None):
    fd = None
    if passphrase_file:
        fd = os.open(passphrase_file, os.O_RDONLY)
        args += ("--passphrase-fd", str(fd))
    done = subprocess.run((tool,) + args, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          pass_fds=(fd,) if fd is not None else ())
    if fd is not None:
        os.close(fd)
    return done


def restores(what, archive_bytes, files, passphrase=None):
    path = os.path.join(work, what.replace(" ", "_") + ".lbk")
    with open(path, "wb") as f:
        f.write(archive_bytes)
    key = None
    if passphrase is not None:
        key = path + ".pass"
        with open(key, "wb") as f:
            f.write(passphrase)
    into = path + ".out"
    done = run("restore", path, "--into", into, passphrase_file=key)
    if done.returncode != 0:
        return fail(f"{what}: restore ended with {done.returncode}: {done.stderr}")
    got = sorted(os.listdir(into))
    if got != sorted(name for name, _ in files):
        return fail(f"{what}: restored {got}")
    for name, data in files:
        with open(os.path.join(into, name), "rb") as f:
            if f.read() != data:
                fail(f"{what}: {name} differs")


months = [("FEB2024.DTA", os.urandom(100)), ("JAN2026.DTA", os.urandom(31 * 1310)), ("MAR2026.DTA", b"")]
restores("plain", plain(months), months)
restores("encrypted, one chunk", sealed(plain(months), b"correct horse"), months, b"correct horse\r\n")
longer = months + [("APR2026.DTA", os.urandom(150000))]
restores("encrypted, three chunks", sealed(plain(longer), b"correct horse"), longer, b"correct horse\n")
# 16 + 56 + 130968 + 32 = 131072: the plain archive ends where a chunk does, and an
# empty final chunk follows.
exact = [("DEC1999.DTA", os.urandom(130968))]
assert len(plain(exact)) == 2 * 65536
restores("encrypted, whole chunks", sealed(plain(exact), b"pass"), exact, b"pass\n")

# One month under two names is refused, as restore would have to choose between them.
twice = os.path.join(work, "twice.lbk")
with open(twice, "wb") as f:
    f.write(plain([("JAN2026.DTA", b"a"), ("jan2026.dta", b"b")]))
done = run("verify", twice)
if done.returncode != 1 or "twice" not in done.stderr:
    fail(f"an archive naming one month twice: {done.returncode} {done.stderr}")

subprocess.run(["rm", "-rf", work])
print("backup_from_readme: all passed" if failures == 0 else f"{failures} failed")
sys.exit(1 if failures else 0)
