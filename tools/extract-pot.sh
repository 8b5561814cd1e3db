#!/usr/bin/env bash
# Extracts the msgids of the sources into translations/<domain>.pot.
#   default:  _("..."), N_("..."), gettext("..."), ngettext("s", "p", n)
#   a domain: dgettext("Domain", "..."), dngettext("Domain", "s", "p", n), DN_("Domain", "...")
#             (the domain written as a literal, also inside QStringLiteral/QLatin1String/QString)
#   Units:    LoadResString("...") as well (the foundation's resource strings)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out="$root/translations"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mapfile -t files < <(find platform foundation publishing editor -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${#files[@]}" -eq 0 ]; then
  echo "extract-pot: no sources found" >&2
  exit 1
fi

common=(--language=C++ --from-code=UTF-8 --package-name=Quelto --no-wrap --sort-by-file
        --add-comments=TRANSLATORS: --msgid-bugs-address=Koltrane)

extract() { # domain keyword... ; sources are read from the current folder
  local domain=$1; shift
  local pot="$out/$domain.pot"
  rm -f "$pot"
  xgettext "${common[@]}" -k "$@" -o "$pot" "${files[@]}"
  if [ -f "$pot" ]; then
    echo "extract-pot: $pot ($(grep -c '^msgid ' "$pot") msgids incl. header)"
  fi
}

# The message ids as the catalogues hold them: the program looks its texts up without the
# CR of their CR LF line breaks (and xgettext refuses to keep a CR in a message).
src="$tmp/src"
for f in "${files[@]}"; do
  mkdir -p "$src/$(dirname "$f")"
  sed -e 's/\\r\\n/\\n/g' "$f" > "$src/$f"
done

(cd "$src" && extract default -k_ -kN_ -kgettext -kngettext:1,2)

prefix='(QStringLiteral\(|QLatin1String\(|QString\(|u)?'
domains=$(grep -ohE "(d|dn)gettext\(\s*${prefix}\"[A-Za-z0-9_]+\"|DN_\(\s*\"[A-Za-z0-9_]+\"" "${files[@]}" \
          | grep -oE '"[A-Za-z0-9_]+"' | tr -d '"' | sort -u || true)
domains=$(printf '%s\nUnits\n' "$domains" | grep -v '^default$' | grep -v '^$' | sort -u)

for domain in $domains; do
  dir="$tmp/$domain"
  for f in "${files[@]}"; do
    mkdir -p "$dir/$(dirname "$f")"
    sed -E \
      -e "s/\bdgettext\(\s*${prefix}\"${domain}\"\)?\s*,/QUELTO_DG(/g" \
      -e "s/\bdngettext\(\s*${prefix}\"${domain}\"\)?\s*,/QUELTO_DNG(/g" \
      -e "s/\bDN_\(\s*\"${domain}\"\s*,/QUELTO_DG(/g" \
      "$src/$f" > "$dir/$f"
  done
  extra=()
  if [ "$domain" = Units ]; then extra=(-kLoadResString); fi
  (cd "$dir" && extract "$domain" -kQUELTO_DG -kQUELTO_DNG:1,2 "${extra[@]}")
done

# The display names of the interface languages (translations/languages.txt, commented ones too).
{
  printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
  sed -nE 's/^#?[[:space:]]*[A-Za-z]{2}[[:space:]]*=[[:space:]]*([^#]*[^#[:space:]])[[:space:]]*(#.*)?$/\1/p' "$out/languages.txt" \
    | awk '!seen[$0]++' | while read -r name; do
      printf '\n#: translations/languages.txt\nmsgid "%s"\nmsgstr ""\n' "$name"
    done
} > "$out/languages.pot"
echo "extract-pot: $out/languages.pot ($(grep -c '^msgid ' "$out/languages.pot") msgids incl. header)"

# The texts of the desktop entry and the AppStream file (data/); xgettext knows both kinds by
# their names' endings.
cp data/quelto.desktop.in "$tmp/quelto.desktop"
cp data/quelto.metainfo.xml.in "$tmp/quelto.metainfo.xml"
(cd "$tmp" && xgettext --from-code=UTF-8 --package-name=Quelto --no-wrap --msgid-bugs-address=Koltrane \
   -o "$out/desktop.pot" quelto.desktop quelto.metainfo.xml)
echo "extract-pot: $out/desktop.pot ($(grep -c '^msgid ' "$out/desktop.pot") msgids incl. header)"
