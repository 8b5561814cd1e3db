#!/usr/bin/env bash
# Round trips of a publish: 1000 files (10 folders of 100, 1-4 KiB) sent by the transfer driver
# (bench_publish) beside lftp's mirror -R, first run and nothing-changed run, to
#   - tests/support/faulty_ftpd.py answering every failed command after 100 ms more, plain and TLS;
#   - vsftpd, plain.
# Pairs in alternating order on fresh servers, both timed on the wire, median of the pair
# ratios; a pair counts when both sent every file (and then nothing) (bench/lib/sidebyside.py).
# Usage: bench/publish-slow.sh [build folder]   (PAIRS, default 5)
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
exec /usr/bin/python3 "$here/lib/sidebyside.py" publish-slow "$build" "${PAIRS:-5}"
