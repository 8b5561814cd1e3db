#!/usr/bin/env bash
# Unpacks pure-ftpd and pure-pw from Debian's packages into DIR (never installed: installing
# the package would remove vsftpd and its user). Does nothing when DIR already holds both.
# Several test runs may call it at once: one fetches, the others wait for it.
set -eu
dir=${1:?usage: fetch-pure-ftpd.sh DIR}
have() { [ -x "$dir/usr/sbin/pure-ftpd" ] && [ -x "$dir/usr/bin/pure-pw" ]; }
have && exit 0
mkdir -p "$(dirname "$dir")"
exec 9>"$dir.lock"
flock 9
have && exit 0
work=$(mktemp -d "$dir.tmp.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
if ! (cd "$work" && apt-get download pure-ftpd pure-ftpd-common >"$work/apt.log" 2>&1); then
  echo "fetch-pure-ftpd.sh: apt-get download pure-ftpd failed:" >&2
  tail -n 5 "$work/apt.log" >&2
  exit 1
fi
mkdir "$work/root"
for deb in "$work"/*.deb; do
  dpkg-deb -x "$deb" "$work/root"
done
rm -rf "$dir"
mv "$work/root" "$dir"
chmod 755 "$dir"
have
