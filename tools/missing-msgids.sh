#!/usr/bin/env bash
# Reports the msgids of translations/<domain>.pot (made by extract-pot.sh) that the
# German or Hungarian catalogue of that domain lacks or leaves untranslated.
# Exit status 1 when any is missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/translations"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
langs=${LANGS:-"de hu"}
missing=0
shopt -s nullglob
pots=(*.pot)
if [ "${#pots[@]}" -eq 0 ]; then
  echo "missing-msgids: no .pot templates; run tools/extract-pot.sh first" >&2
  exit 1
fi
for pot in "${pots[@]}"; do
  domain=${pot%.pot}
  for lang in $langs; do
    fragments=("$lang/$domain"/*.po)
    if [ "${#fragments[@]}" -eq 0 ]; then
      count=$(grep -c '^msgid "' "$pot")
      echo "$lang/$domain: no catalogue ($((count - 1)) msgids)"
      missing=1
      continue
    fi
    merged="$tmp/$lang-$domain.po"
    # With the line ends of the templates and the build (translations/LfMessages.cmake).
    lf="$tmp/$lang-$domain.lf"
    mkdir -p "$lf"
    lf_fragments=()
    for f in "${fragments[@]}"; do
      sed -e 's/\\r\\n/\\n/g' -e 's/\\r//g' "$f" > "$lf/$(basename "$f")"
      lf_fragments+=("$lf/$(basename "$f")")
    done
    msgcat --use-first -o "$merged" "${lf_fragments[@]}"
    report=$(msgcmp "$merged" "$pot" 2>&1)
    if [ $? -ne 0 ]; then
      echo "$lang/$domain:"
      # msgcmp names each msgid by its place in the template; show the msgid itself too.
      grep -E "this message (is used but not defined|is untranslated)" <<<"$report" \
        | sed -E 's/^([^:]+):([0-9]+):.*$/\2/' | sort -un | while read -r line; do
          # the reported line is the entry's last; its msgid is the nearest one above
          printf '  %s\n' "$(head -n "$line" "$pot" | grep '^msgid ' | tail -n 1)"
        done
      missing=1
    fi
  done
done
[ $missing -eq 0 ] && echo "missing-msgids: every msgid is translated"
exit $missing
