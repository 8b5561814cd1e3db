#!/usr/bin/env bash
# Editor benchmark, Quelto beside Geany under one X server, on HTML documents of 1, 5, 20 and
# 100 MB (BENCH_SIZES): open to content painted and to the last repaint of the opening,
# Ctrl+End, keys at the end and in the middle of the document, peak memory; on the 20 MB
# document the saves (in the default ANSI project and in a UTF-8 one). Then the in-process
# figures (a UTF-8 window, so the encoding rule is skipped) against QScintilla alone, and the
# save alone.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
bin=$root/$build/bin/bench_editor
cmake --build "$build" --target bench_editor >/dev/null 2>&1 || { echo "bench_editor does not build"; exit 1; }
. "$here/lib/xserver.sh"
sizes=${BENCH_SIZES:-1 5 20 100}
export BENCH_SIZES=$sizes
for mb in $sizes 20; do
  [ -f "$work/big-$mb.html" ] || "$bin" generate "$work/big-$mb.html" "$mb"
done
/usr/bin/python3 "$here/lib/sidebyside.py" editor "$root/$build/bin/Quelto" "$work" "${PAIRS:-5}"
echo "-- in process, offscreen, 20 MB:"
big=$work/big-20.html
QT_QPA_PLATFORM=offscreen "$bin" raw "$big"
QT_QPA_PLATFORM=offscreen "$bin" open "$big"
for at in end middle; do
  BENCH_AT=$at QT_QPA_PLATFORM=offscreen "$bin" type "$big" | sed "s/^typing /typing-$at/" | grep '^typing'
done
for enc in ansi utf8; do
  BENCH_ENCODING=$enc QT_QPA_PLATFORM=offscreen "$bin" save "$big" | grep '^save'
done
