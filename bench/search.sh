#!/usr/bin/env bash
# Search in files: 10,000 HTML files (100 folders of 100 files, the word in one file of 100)
# searched for a whole word in the offscreen main window, beside grep on the same tree.
set -eu
build=${1:-build}
bin=$(cd "$build" && pwd)/bin/bench_search
cmake --build "$build" --target bench_search >/dev/null 2>&1 || { echo "bench_search does not build"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quelto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
word=Zephyrwort
runs=5
"$bin" generate "$work/tree" "$word"
echo "tree: $(find "$work/tree" -type f | wc -l) files, $(du -sk "$work/tree" | cut -f1) KiB"
grep -rnw --include='*.htm*' "$word" "$work/tree" >/dev/null # warm the cache
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
g=$(for i in $(seq "$runs"); do
  t0=$(date +%s.%N)
  grep -rnw --include='*.htm*' "$word" "$work/tree" >/dev/null
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
done | median)
out=$("$bin" search "$work/tree" "$word" "$runs")
echo "$out" | grep '^run'
q=$(echo "$out" | awk '/^median/ {print $2}')
ratio=$(echo "scale=2; $q / $g" | bc)
echo "search in files (median of $runs): Quelto ${q}s, grep ${g}s, ratio ${ratio} (goal <= 2)"
