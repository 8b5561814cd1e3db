#!/usr/bin/env bash
# A slow line: one file per row sent by the transfer driver (bench_publish) to pyftpdlib
# reading its data connections at a fixed rate, then a second run that must send nothing.
# Prints size, rate, run, time and result (whole file, time stamp) per row.
# Usage: bench/publish-throttled.sh [build folder] [size:rate ...]
#   default rows: 3 MB at 40 KB/s, 20 MB at 100 KB/s
set -u
build=${1:-build}
shift || true
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || set -- 3000000:40000 20000000:100000
exec /usr/bin/python3 "$here/lib/throttled.py" "$build" "$@"
