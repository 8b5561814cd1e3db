#!/usr/bin/env bash
# Time from start to the first visible main window with a document on the command
# line, beside Geany opening the same document, both under Xvfb.
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
quelto="$here/$build/bin/Quelto"
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
Xvfb :97 -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:97
sleep 1

mkdir -p "$work/config/Koltrane" "$work/web" "$work/geany"
printf '<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body>\n%s\n</body></html>\n' \
  "$(for i in $(seq 1 200); do echo "<p>Paragraph $i with some text.</p>"; done)" > "$work/web/page.html"
# Projects root known; a dictionary list that names no existing dictionary (no loading pause).
printf '[Config]\r\nStdPath=%s/web/\r\n[Dictionaries]\r\nCount=1\r\nName00=1\r\n' "$work" \
  | iconv -f utf-8 -t utf-16 > "$work/config/Koltrane/Quelto.ini"

measure() { # name-pattern command...
  local pattern=$1; shift
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 &
  local pid=$!
  xdotool search --sync --onlyvisible --name "$pattern" >/dev/null 2>&1
  t1=$(date +%s.%N)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  echo "$t1 - $t0" | bc
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

q=$(for i in $(seq "$runs"); do XDG_CONFIG_HOME="$work/config" measure '^Quelto' "$quelto" "$work/web/page.html"; done | median)
g=$(for i in $(seq "$runs"); do measure 'page.html' geany --new-instance -c "$work/geany" "$work/web/page.html"; done | median)
ratio=$(echo "scale=2; $q / $g" | bc)
echo "start-up to visible window (median of $runs): Quelto ${q}s, Geany ${g}s, ratio ${ratio} (goal <= 1.2)"
