#!/usr/bin/env bash
# Installs the missing Debian packages for one purpose, as root or through sudo:
#   install-deps.sh run    tools/debian-packages-run.txt
#   install-deps.sh test   the run and test lists
#   install-deps.sh bench  the run, test and bench lists
# Does nothing when all are there. A server package that enables its system
# service on installation (vsftpd) has that service disabled and stopped again:
# the tests start their own servers on 127.0.0.1.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
purpose=${1:-run}
case "$purpose" in
  run)   lists=(run) ;;
  test)  lists=(run test) ;;
  bench) lists=(run test bench) ;;
  *) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac
wanted=()
for l in "${lists[@]}"; do
  mapfile -t -O "${#wanted[@]}" wanted < <(grep -v '^\s*#' "$here/debian-packages-$l.txt" | grep -v '^\s*$')
done
# One query for all of them (one per package cost seconds); a package dpkg does not know
# is not printed, so it counts as missing too.
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null \
                         | awk '$NF == "installed" && $(NF-1) == "ok" { sub(/:.*/, "", $1); print $1 }')
missing=()
for p in "${wanted[@]}"; do
  found=0
  for i in "${installed[@]}"; do
    if [ "$i" = "$p" ]; then found=1; break; fi
  done
  [ $found -eq 1 ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing Debian packages: ${missing[*]}"
if [ "$(id -u)" = 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

# Services enabled by the packages just installed: switch them off again.
for p in "${missing[@]}"; do
  case "$p" in
    vsftpd) service=vsftpd ;;
    *) continue ;;
  esac
  echo "Disabling the system service $service (the tests run their own server)"
  # Both init systems: the package ships a systemd unit and an init script.
  if command -v systemctl >/dev/null; then "${sudo[@]}" systemctl disable "$service" 2>/dev/null || true; fi
  if command -v update-rc.d >/dev/null; then "${sudo[@]}" update-rc.d "$service" disable 2>/dev/null || true; fi
  if [ -d /run/systemd/system ]; then
    "${sudo[@]}" systemctl stop "$service" || true
  elif [ -x "/etc/init.d/$service" ]; then
    "${sudo[@]}" "/etc/init.d/$service" stop >/dev/null 2>&1 || true
  fi
done
