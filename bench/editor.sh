#!/usr/bin/env bash
# Editor benchmark on a 20 MB HTML document, Quelto beside Geany under one X server:
# open to content painted, Ctrl+End, keys at the end of the document, save (in the default
# ANSI project and in a UTF-8 one), peak memory. Then the in-process figures (a UTF-8
# window, so the encoding rule is skipped) against QScintilla alone, and the save alone.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
bin=$root/$build/bin/bench_editor
cmake --build "$build" --target bench_editor >/dev/null 2>&1 || { echo "bench_editor does not build"; exit 1; }
. "$here/lib/xserver.sh"
"$bin" generate "$work/big.html" 20
echo "file: $(( $(stat -c %s "$work/big.html") / 1024 )) KiB"
/usr/bin/python3 "$here/lib/sidebyside.py" editor "$root/$build/bin/Quelto" "$work" "${PAIRS:-5}"
echo "-- in process, offscreen:"
QT_QPA_PLATFORM=offscreen "$bin" raw "$work/big.html"
QT_QPA_PLATFORM=offscreen "$bin" open "$work/big.html"
QT_QPA_PLATFORM=offscreen "$bin" type "$work/big.html"
for enc in ansi utf8; do
  BENCH_ENCODING=$enc QT_QPA_PLATFORM=offscreen "$bin" save "$work/big.html" | grep '^save'
done
