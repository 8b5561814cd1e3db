#!/usr/bin/env bash
# Start to the painted window with a document on the command line, beside Geany opening
# the same document: one X event watcher times both (map and first paint of the main
# window), in alternating order, medians of the pair ratios with their spread. Quelto starts
# with its default settings (every dictionary of dict/ loaded, each name on the start screen
# for its pause), and once more without the pauses (QUELTO_START_PAUSE_MS=0).
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
quelto="$(cd "$here/.." && pwd)/$build/bin/Quelto"
. "$here/lib/xserver.sh"
printf '<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body>\n%s\n</body></html>\n' \
  "$(for i in $(seq 1 200); do echo "<p>Paragraph $i with some text.</p>"; done)" > "$work/page.html"
/usr/bin/python3 "$here/lib/sidebyside.py" start "${QUELTO:-$quelto}" "$work" "${PAIRS:-7}"
