#!/usr/bin/env bash
# Builds and starts the program on a fresh Debian 12, as a new user would:
#   - a minimal Debian 12 root (debootstrap --variant=minbase bookworm, with sudo, from this
#     machine's own Debian mirror), kept as a tarball in the cache and made again when missing;
#   - a new copy of it for each run, with a user who has sudo;
#   - the README's first line (make and git), a clone of the commit, `make build` as that user
#     (which installs the run list through sudo), then the built editor offscreen for a few
#     seconds, ended by SIGTERM.
# Runs as root (or through sudo). Every mount it makes and the copy go when it ends, also after
# a failure or an interrupt; the mounts live in a mount namespace of their own, so even a kill
# leaves none behind.
#   tools/check-fresh-root.sh [COMMIT]     (default HEAD; the commit, not the work tree, is built)
# Environment:
#   QUELTO_FRESH_CACHE   the cache folder (default ${XDG_CACHE_HOME:-~/.cache}/quelto-fresh-root):
#                        the root's tarball, the downloaded packages, the compiler cache, the copies
#   QUELTO_FRESH_CCACHE  0: build without the compiler cache (a cold build)
#   QUELTO_FRESH_SECONDS how long the editor runs before SIGTERM (default 5)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
script="$here/$(basename "$0")"

if [ "$(id -u)" != 0 ]; then
  exec sudo --preserve-env=QUELTO_FRESH_CACHE,QUELTO_FRESH_CCACHE,QUELTO_FRESH_SECONDS "$script" "$@"
fi
# The rest runs in a mount namespace of its own: its mounts are nobody else's, and the kernel
# drops them with the namespace whatever way the script ends.
if [ "${QUELTO_FRESH_NAMESPACE:-}" != "$$" ]; then
  exec unshare --mount --propagation private \
    env QUELTO_FRESH_NAMESPACE="$$" /bin/bash "$script" "$@"
fi

repo=$(git -c safe.directory="*" -C "$here/.." rev-parse --show-toplevel)
rev=$(git -c safe.directory="*" -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
cache=${QUELTO_FRESH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quelto-fresh-root}
tarball="$cache/debian12-minbase.tar.gz"
seconds=${QUELTO_FRESH_SECONDS:-5}
user=quelto
started=$SECONDS

step() { echo "check-fresh-root [$((SECONDS - started)) s]: $*"; }

# This machine's mirror for bookworm, from its apt sources (one-line and deb822 form).
debian_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++;
                       if ($(i+1) ~ /^bookworm(-updates|-security)?$/) print $i, $(i+1) }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush() { if (deb && uris != "") { n = split(uris, u, " "); m = split(suites, s, " ");
                              for (a = 1; a <= n; a++) for (b = 1; b <= m; b++)
                                if (s[b] ~ /^bookworm(-updates|-security)?$/) print u[a], s[b] }
                            deb = 0; uris = ""; suites = "" }
         /^[ \t]*$/ { flush(); next }
         /^Types:/ { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
         /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
         /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
         END { flush() }' "$f"
  done
}
mapfile -t sources < <(debian_sources | sort -u)
mirror=http://deb.debian.org/debian
for s in "${sources[@]}"; do
  if [ "${s#* }" = bookworm ]; then mirror=${s% *}; break; fi
done

mkdir -p "$cache/runs" "$cache/apt-archives/partial" "$cache/ccache"
# One run at a time per cache: the tarball and the package cache are shared.
exec 9>"$cache/lock"
flock 9

# Copies that a killed run left behind (its process is gone; its mounts went with it).
for old in "$cache"/runs/*; do
  [ -d "$old" ] || continue
  pid=${old##*.}
  if ! kill -0 "$pid" 2>/dev/null; then
    rm -rf --one-file-system "$old"
  fi
done

copy=
mounts=()
child=
# The script's own output, for the end (a trap may run while a command's output goes to the log).
exec 3>&1 4>&2
cleanup() {
  local rc=$? i
  trap - EXIT INT TERM HUP
  exec 1>&3 2>&4
  # What runs inside the copy (a process group of its own) ends first.
  if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
    kill -TERM -- "-$child" 2>/dev/null || true
    for i in $(seq 1 50); do kill -0 "$child" 2>/dev/null || break; sleep 0.2; done
    kill -KILL -- "-$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  fi
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
  done
  # and what others mounted there (debootstrap mounts into the root it makes)
  if [ -n "$copy" ]; then
    awk -v c="$copy" '$5 == c || index($5, c "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r |
      while read -r m; do umount -l "$m" || true; done
  fi
  if [ -n "$copy" ] && [ -d "$copy" ]; then
    if grep -q " ${copy}[/ ]" /proc/self/mountinfo; then
      echo "check-fresh-root: a mount is left below $copy: the copy is kept" >&2
      rc=1
    else
      rm -rf --one-file-system "$copy"
    fi
  fi
  [ "$rc" = 0 ] && step "passed" || echo "check-fresh-root: FAILED (exit status $rc)" >&2
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# A long command runs in a process group of its own and is waited for: a signal to the script
# reaches its trap at once, and the trap ends the group.
run_group() {
  local rc=0
  setsid "$@" &
  child=$!
  wait "$child" || rc=$?
  child=
  return "$rc"
}

mount_here() { # mount_here TARGET MOUNT-ARGUMENTS...
  local target=$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounts+=("$target")
}

if [ ! -s "$tarball" ]; then
  step "making the minimal Debian 12 root from $mirror (cached as $tarball)"
  copy=$(mktemp -d "$cache/runs/root.XXXXXX.$$")
  run_group debootstrap --variant=minbase --include=sudo bookworm "$copy" "$mirror" >"$cache/debootstrap.log" 2>&1 \
    || { tail -n 30 "$cache/debootstrap.log" >&2; exit 1; }
  chmod 0755 "$copy"
  : >"$copy/etc/apt/sources.list"
  for s in "${sources[@]:-$mirror bookworm}"; do
    echo "deb ${s% *} ${s#* } main" >>"$copy/etc/apt/sources.list"
  done
  rm -rf "$copy"/var/cache/apt/archives/*.deb "$copy"/var/lib/apt/lists/*_Packages
  tar -C "$copy" --numeric-owner -czf "$tarball.new" .
  mv "$tarball.new" "$tarball"
  rm -rf --one-file-system "$copy"
  copy=
fi

step "unpacking a fresh copy of the root"
copy=$(mktemp -d "$cache/runs/run.XXXXXX.$$")
tar -C "$copy" --numeric-owner -xzf "$tarball"
chmod 0755 "$copy"
cp /etc/resolv.conf "$copy/etc/resolv.conf"
# sudo looks the machine's name up
echo "127.0.1.1 $(uname -n)" >>"$copy/etc/hosts"

mount_here "$copy/proc" -t proc proc
mount_here "$copy/dev" --bind /dev
mount_here "$copy/dev/pts" --bind /dev/pts
mount_here "$copy/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev shm
# Downloaded packages are kept between runs (apt still installs each one here).
mount_here "$copy/var/cache/apt/archives" --bind "$cache/apt-archives"

chroot "$copy" useradd --create-home --shell /bin/bash --groups sudo "$user"
echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$copy/etc/sudoers.d/$user"
chmod 0440 "$copy/etc/sudoers.d/$user"
home="/home/$user"
uid=$(chroot "$copy" id -u "$user")
if [ "${QUELTO_FRESH_CCACHE:-1}" != 0 ]; then
  # The compiler cache lives outside the copy. It saves compiling only: CMake still looks
  # for every package, a header that is missing still fails (ccache then runs the
  # preprocessor itself) and every program is still linked against the installed libraries.
  chown -R "$uid" "$cache/ccache"
  mount_here "$copy$home/.cache/ccache" --bind "$cache/ccache"
  chown "$uid" "$copy$home/.cache"
fi

# The commit as a branch of a bare copy of the repository: the clone inside the root takes it
# from there (the host's repository is not changed).
git -c safe.directory="*" clone -q --bare --no-local "$repo" "$copy/tmp/quelto.git"
git -C "$copy/tmp/quelto.git" update-ref refs/heads/checked "$rev"
chown -R "$uid" "$copy/tmp/quelto.git"

as_user() {
  run_group chroot "$copy" /usr/sbin/runuser -u "$user" -- /usr/bin/env -i HOME="$home" USER="$user" LOGNAME="$user" \
    SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin TERM=dumb LANG=C.UTF-8 /bin/bash -euo pipefail -c "$1"
}

log="$cache/last-run.log"
: >"$log"
logged() { # logged COMMANDS: as the user, the output to the log, its end shown on a failure
  as_user "$1" >>"$log" 2>&1 || { local rc=$?; tail -n 40 "$log" >&2; echo "(the whole output: $log)" >&2; return "$rc"; }
}

step "the README's first line: sudo apt-get update && sudo apt-get install make git"
logged 'sudo apt-get update -q && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q make git'

step "cloning $(git -c safe.directory="*" -C "$repo" log -1 --format='%h %s' "$rev")"
as_user 'cd ~ && git clone -q --branch checked /tmp/quelto.git quelto'

step "make build as $user (with sudo; the output goes to $log)"
build_started=$SECONDS
logged 'cd ~/quelto && make build'
step "make build took $((SECONDS - build_started)) s: $(grep -c 'warning:' "$log" || true) compiler warnings"

step "make install into a folder of the user's (DESTDIR): stripped, and naming no build or source folder"
logged 'cd ~/quelto && make install DESTDIR=/tmp/installed PREFIX=/usr'
as_user 'cd /tmp/installed
named=$(grep -rl -e "$HOME/quelto" . || true)
[ -z "$named" ] || { echo "installed files that name $HOME/quelto:" $named; exit 1; }
for f in $(find . -type f); do
  if [ "$(head -c 4 "$f" | od -An -c | tr -d " ")" = 177ELF ] && readelf -S -W "$f" | grep -Eq " \\.(symtab|debug_[a-z_]+) "; then
    echo "installed unstripped: $f"; exit 1
  fi
done
echo "installed: $(find . -type f | wc -l) files, $(du -sh usr/lib/quelto | cut -f1) in usr/lib/quelto"'

step "starting the editor offscreen for $seconds s"
as_user "cd ~/quelto
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime-$user build/bin/Quelto >/tmp/editor.log 2>&1 &
pid=\$!
sleep $seconds
if ! kill -0 \$pid 2>/dev/null; then
  wait \$pid && rc=0 || rc=\$?
  echo \"the editor ended by itself (exit status \$rc):\"; cat /tmp/editor.log; exit 1
fi
# Loaded and past its libraries: the editor's own code is mapped and its event loop answers SIGTERM.
grep -q libquelto_editor /proc/\$pid/maps || { echo 'the editor did not load its libraries'; exit 1; }
kill -TERM \$pid
for i in \$(seq 1 100); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
if kill -0 \$pid 2>/dev/null; then
  echo 'the editor did not end on SIGTERM'; kill -KILL \$pid; cat /tmp/editor.log; exit 1
fi
wait \$pid && rc=0 || rc=\$?
cat /tmp/editor.log
[ \$rc = 0 ] || { echo \"the editor ended with exit status \$rc after SIGTERM\"; exit 1; }
echo 'the editor ran and ended cleanly on SIGTERM'"
