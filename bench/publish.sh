#!/usr/bin/env bash
# Publishing benchmark against a local vsftpd: a tree of 1000 files of 10-28 KiB (about 19 MB)
# sent by the transfer driver (bench_publish) beside lftp's mirror -R, then again with nothing
# changed beside mirror -R --only-newer; and the same two runs through the program's main
# window (bench_publish_window: the project's transfer command, its dialog, status and log).
# Runs in turning order on a fresh server, all timed on the wire, median of the pair ratios
# and their spread (bench/lib/sidebyside.py).
# Usage: bench/publish.sh [build folder]   (PAIRS, default 5)
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
exec /usr/bin/python3 "$here/lib/sidebyside.py" publish "$build" "${PAIRS:-5}"
