#!/usr/bin/env bash
# Publishing benchmark against a local vsftpd: a tree of 1000 files of 10-28 KiB (about 19 MB)
# sent by the transfer driver (bench_publish) beside lftp's mirror -R, then again with nothing
# changed beside mirror -R --only-newer. Pairs in alternating order on a fresh server, both
# timed on the wire, median of the pair ratios (bench/lib/sidebyside.py).
# Usage: bench/publish.sh [build folder]   (PAIRS, default 5)
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
exec /usr/bin/python3 "$here/lib/sidebyside.py" publish "$build" "${PAIRS:-5}"
