#!/usr/bin/env bash
# Idle memory, Quelto beside Geany under one X server: each opens an HTML page of 1 and 5 MB
# (BENCH_MEMORY_SIZES), and IDLE seconds after it is painted the resident and proportional set
# sizes are read, and the anonymous part of the RSS, which the page cache does not move; medians
# of alternating pairs with their spread. Quelto starts with its default settings (every
# dictionary of dict/ listed).
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
bin=$root/$build/bin/bench_editor
cmake --build "$build" --target bench_editor >/dev/null 2>&1 || { echo "bench_editor does not build"; exit 1; }
. "$here/lib/xserver.sh"
sizes=${BENCH_MEMORY_SIZES:-1 5}
export BENCH_MEMORY_SIZES=$sizes
for mb in $sizes; do
  "$bin" generate "$work/big-$mb.html" "$mb"
done
/usr/bin/python3 "$here/lib/sidebyside.py" memory "${QUELTO:-$root/$build/bin/Quelto}" "$work" "${PAIRS:-5}"
