#!/usr/bin/env bash
# Search in files in the offscreen main window, from "Start search" to the results painted,
# beside grep -r and ripgrep (rg -n -j2) with the same options (-n; -i unless case matters;
# -w for whole words) in rounds of the three: copies of /usr/include and /usr/share/doc
# (links kept as links) matching case, ignoring it and whole words; a generated tree of
# 10,000 HTML files (the word in one file of 100) for a whole word. Each row also says
# whether the window found the hits ripgrep counts.
set -eu
build=${1:-build}
bin=$(cd "$build" && pwd)/bin/bench_search
cmake --build "$build" --target bench_search >/dev/null 2>&1 || { echo "bench_search does not build"; exit 1; }
command -v rg >/dev/null || { echo "ripgrep (rg) is missing: make deps-bench installs it"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quelto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
pairs=${PAIRS:-7}
word=Zephyrwort
"$bin" generate "$work/tree" "$word"
# copies: the trees do not change under the runs while packages come and go
cp -a /usr/include "$work/include"
cp -a /usr/share/doc "$work/doc"
echo "generated tree: $(find "$work/tree" -type f | wc -l) files, $(du -sk "$work/tree" | cut -f1) KiB"
for d in include doc; do
  echo "copy of $d: $(find "$work/$d" -type f | wc -l) files, $(find "$work/$d" -type l | wc -l) links, $(du -sk "$work/$d" | cut -f1) KiB"
done
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$bin" compare "$pairs" \
  "/usr/include copy, case: inline" "$work/include" '*' inline case noword \
  "/usr/include copy, ignore case: inline" "$work/include" '*' inline nocase noword \
  "/usr/include copy, whole word: inline" "$work/include" '*' inline nocase word \
  "/usr/share/doc copy, case: license" "$work/doc" '*' license case noword \
  "/usr/share/doc copy, ignore case: license" "$work/doc" '*' license nocase noword \
  "/usr/share/doc copy, whole word: license" "$work/doc" '*' license nocase word \
  "generated HTML tree, whole word: $word" "$work/tree" 'htm*' "$word" nocase word
