#!/usr/bin/env python3
"""Uploads one file of each size through bench_publish to a pyftpdlib server whose data
connections read at the given rate, then runs again: the first run must send the file
whole with its time set, the second must send nothing.
Usage: throttled.py build-folder size:rate [size:rate ...]   (bytes, bytes per second)"""
import json, os, shutil, subprocess, sys, tempfile, time

SERVER = r'''import sys, json
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
cfg = json.loads(sys.argv[1])
auth = DummyAuthorizer()
auth.add_user("bench", cfg["password"], cfg["root"], perm="elradfmwMT")
class Slow(ThrottledDTPHandler):
    read_limit = cfg["rate"]
    write_limit = cfg["rate"]
class Handler(FTPHandler):
    dtp_handler = Slow
    authorizer = auth
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever(timeout=0.2)
'''


def run_case(build, size, rate):
    work = tempfile.mkdtemp(prefix="quelto-throttled-")
    tree, root = os.path.join(work, "tree"), os.path.join(work, "root")
    os.makedirs(tree)
    os.makedirs(root)
    src = os.path.join(tree, "big.jpg")
    with open(src, "wb") as f:
        f.write(os.urandom(size))
    when = int(time.time()) - 3600
    os.utime(src, (when, when))
    password = os.urandom(8).hex()
    server = subprocess.Popen([sys.executable, "-c", SERVER,
                               json.dumps({"root": root, "rate": rate, "password": password})],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = int(server.stdout.readline().split()[1])
    env = dict(os.environ, BENCH_FTP_PASSWORD=password, QT_QPA_PLATFORM="offscreen")
    cmd = [os.path.join(build, "bin", "bench_publish"), "127.0.0.1", str(port), "bench", "0", "/", tree]
    rows = []
    try:
        for name in ("first run", "next run"):
            start = time.monotonic()
            p = subprocess.run(cmd, env=env, capture_output=True, text=True)
            secs = time.monotonic() - start
            dest = os.path.join(root, "big.jpg")
            got = os.path.getsize(dest) if os.path.exists(dest) else -1
            timed = os.path.exists(dest) and int(os.stat(dest).st_mtime) == when
            copied = p.stdout.split()[1] if len(p.stdout.split()) > 1 else "?"
            same = got == size and open(dest, "rb").read() == open(src, "rb").read()
            result = ("ok" if p.returncode == 0 else "failed (%d)" % p.returncode) + \
                     ", %s file(s) copied, server holds %s, time %s" % (
                         copied, "the whole file" if same else "%d bytes" % got, "set" if timed else "not set")
            err = " | ".join(l for l in p.stderr.splitlines() if l.strip() and "XDG_RUNTIME_DIR" not in l and "propagateSizeHints" not in l)[:300]
            rows.append((name, secs, result, err))
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
    return rows


def main():
    build = sys.argv[1]
    for arg in sys.argv[2:]:
        size, rate = (int(x) for x in arg.split(":"))
        for name, secs, result, err in run_case(build, size, rate):
            print("| %.1f MB | %d KB/s | %s | %.1f s | %s |%s" % (
                size / 1e6, rate // 1000, name, secs, result, (" " + err) if err else ""), flush=True)


if __name__ == "__main__":
    main()
