#!/usr/bin/env bash
# Upload benchmark against a local vsftpd: a tree of 1000 small files and one 200 MB file,
# plain and with TLS, by our client (bench_ftp) beside lftp (mirror -R, put) and curl (-T).
# The order turns round pair by pair on a fresh server, every run is timed on the wire, and
# a peer's figure counts only where its files all arrived (bench/lib/sidebyside.py).
# Usage: bench/ftp.sh [build folder]   (PAIRS, default 3)
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
exec /usr/bin/python3 "$here/lib/sidebyside.py" ftp "$build" "${PAIRS:-3}"
