#!/usr/bin/env bash
# Search in files in the offscreen main window, from "Start search" to the results painted,
# beside grep -r with the same options (-n; -i unless case matters; -w for whole words) in
# alternating pairs: /usr/include (every file) matching case, ignoring it and whole words;
# /usr/share/doc ignoring case; a generated tree of 10,000 HTML files (the word in one file
# of 100) for a whole word.
set -eu
build=${1:-build}
bin=$(cd "$build" && pwd)/bin/bench_search
cmake --build "$build" --target bench_search >/dev/null 2>&1 || { echo "bench_search does not build"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quelto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
pairs=${PAIRS:-7}
word=Zephyrwort
"$bin" generate "$work/tree" "$word"
echo "generated tree: $(find "$work/tree" -type f | wc -l) files, $(du -sk "$work/tree" | cut -f1) KiB"
echo "/usr/include: $(find /usr/include -type f | wc -l) files; /usr/share/doc: $(find /usr/share/doc -type f | wc -l) files"
"$bin" compare "$pairs" \
  "/usr/include, case: inline" /usr/include '*' inline case noword \
  "/usr/include, ignore case: inline" /usr/include '*' inline nocase noword \
  "/usr/include, whole word: inline" /usr/include '*' inline nocase word \
  "/usr/share/doc, ignore case: license" /usr/share/doc '*' license nocase noword \
  "generated HTML tree, whole word: $word" "$work/tree" 'htm*' "$word" nocase word
