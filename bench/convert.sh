#!/usr/bin/env bash
# HTML to plain text beside lynx -dump -nolist on a 6 MB page joined from the QScintilla
# reference; characters to entities and upper-case tags on it in a document; and the word
# overlap with lynx on four manual pages (at least 0.98 both ways, else the script fails).
set -eu
build=${1:-build}
bin=$(cd "$build" && pwd)/bin/bench_convert
cmake --build "$build" --target bench_convert >/dev/null 2>&1 || { echo "bench_convert does not build"; exit 1; }
command -v lynx >/dev/null || { echo "lynx is missing (Debian package lynx)"; exit 1; }
ref=/usr/share/doc/libqscintilla2-doc
[ -d "$ref/html" ] || { echo "$ref is missing (Debian package libqscintilla2-doc)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quelto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

status=0
echo "peer check: word overlap with lynx -dump -nolist (ours->lynx lynx->ours, words)"
for page in /usr/share/doc/geany/html/index.html "$ref/Scintilla/index.html" \
            "$ref/html/classQsciScintilla.html" "$ref/html/classQsciLexerHTML.html"; do
  if [ ! -f "$page" ]; then
    echo "  missing page $page"; status=1; continue
  fi
  "$bin" text "$page" "$work/ours.txt" quiet
  lynx -dump -nolist -display_charset=utf-8 "$page" > "$work/lynx.txt"
  read -r ab ba na nb < <("$bin" overlap "$work/ours.txt" "$work/lynx.txt")
  echo "  ${page#/usr/share/doc/}: $ab $ba ($na $nb words)"
  awk -v a="$ab" -v b="$ba" 'BEGIN { exit !(a >= 0.98 && b >= 0.98) }' || status=1
done

big="$work/big.html"
"$bin" join "$big" 6 "$ref"/html/*.html
echo "page: $(( $(stat -c %s "$big") / 1024 )) KiB"
"$bin" text "$big" "$work/big.txt"
start=$(date +%s.%N)
lynx -dump -nolist -display_charset=utf-8 "$big" > "$work/big-lynx.txt"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "%-22s %8.3f s\n", "lynx -dump -nolist", e - s }'
"$bin" doc "$big"
exit $status
