#!/usr/bin/env bash
# Editor benchmark: open and save a 20 MB HTML file, and typing, against QScintilla alone.
set -eu
build=${1:-build}
bin=$(cd "$build" && pwd)/bin/bench_editor
cmake --build "$build" --target bench_editor >/dev/null 2>&1 || { echo "bench_editor does not build"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quelto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
file="$work/big.html"
"$bin" generate "$file" 20
size=$(stat -c %s "$file")
echo "file: $((size / 1024)) KiB"
"$bin" raw "$file"
"$bin" open "$file"
"$bin" type "$file"
