#!/usr/bin/env bash
# Round trips of a publish: 1000 files (10 folders of 100) sent by the transfer driver
# (bench_publish) beside lftp's mirror -R, first run and nothing-changed run, to
#   - tests/support/faulty_ftpd.py answering every failed command after 100 ms more, plain and TLS;
#   - vsftpd, plain.
# Each round starts fresh servers; the order of the two programs alternates between rounds;
# the figure is the median of the per-round ratios ours/lftp. lftp is timed as its whole
# process, ours from the first connect to the last reply. The files are checked to have
# arrived, and our runs to have sent 1000 and then 0 files.
# Usage: bench/publish-slow.sh [build folder]   (BENCH_ROUNDS, default 3)
set -euo pipefail
build=${1:-build}
bench="$build/bin/bench_publish"
[ -x "$bench" ] || { echo "missing $bench (make bench builds it)"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/ftp-server.sh"
ftp_bench_init publish-slow lftp openssl
faulty="$here/../tests/support/faulty_ftpd.py"
faulty_pids=()

mkdir -p "$work/tree"
for d in $(seq -w 0 9); do
  mkdir -p "$work/tree/dir$d"
  for f in $(seq -w 0 99); do
    head -c $(( 1024 + (10#$f * 31) % 3072 )) /dev/urandom > "$work/tree/dir$d/file$f.html"
  done
done
touch -d '-1 hour' $(find "$work/tree" -type f)

start_faulty() { # $1 name, $2 tls|plain; sets port, root
  local top="$work/faulty-$1" opts
  rm -rf "$top" && mkdir -p "$top/root"
  root="$top/root"
  opts="{\"root\": \"$root\", \"failDelayMs\": 100"
  if [ "$2" = tls ]; then make_certificate; opts="$opts, \"cert\": \"$work/cert.pem\", \"key\": \"$work/key.pem\""; fi
  opts="$opts}"
  /usr/bin/python3 "$faulty" "$opts" > "$top/out" & faulty_pids+=($!)
  local _
  for _ in $(seq 100); do grep -q PORT "$top/out" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/^PORT //p' "$top/out")
  [ -n "$port" ] || { echo "faulty_ftpd did not start"; exit 1; }
}
stop_faulty() { kill "${faulty_pids[-1]}" 2>/dev/null || true; wait "${faulty_pids[-1]}" 2>/dev/null || true; unset 'faulty_pids[-1]'; }
trap 'for p in "${faulty_pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done; ftp_bench_cleanup' EXIT

# ours: bench_publish's own figure, from the first connect to the last reply (the editor's
# start, loading the Qt libraries, is not part of a transfer); $4 = files it must have sent
ours() { # $1 user, $2 tls 0|2, $3 remote, $4 expected count
  local t n
  if ! timeout 600 "$bench" 127.0.0.1 "$port" "$1" "$2" "$3" "$work/tree" > "$work/ours.out" 2> "$work/err"; then
    cat "$work/err" >&2; echo nan; return; fi
  read -r t n < "$work/ours.out"
  [ "$n" = "$4" ] || { echo "ours sent $n files, expected $4" >&2; echo nan; return; }
  echo "$t"
}
mirror() { # $1 user, $2 lftp settings, $3 remote, $4 extra mirror option
  secs lftp -u "$1" -p "$port" -e "$2 set net:max-retries 1; mirror -R $4 --no-perms $work/tree $3; quit" 127.0.0.1
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
arrived() { # $1 folder
  [ "$(find "$1" -type f | wc -l)" = 1000 ] && diff -r -q "$work/tree" "$1" > /dev/null
}

status=0
printf '%-14s %-8s %-6s %10s %10s %8s\n' server run round ours lftp ratio
for kind in slow-plain slow-tls vsftpd; do
  first=() again=()
  for round in $(seq "${BENCH_ROUNDS:-3}"); do
    case $kind in
      slow-plain) start_faulty "r$round-p" plain; user=u,p; tls=0; lset='set ftp:ssl-allow false;'; base=/ ;;
      slow-tls) start_faulty "r$round-t" tls; user=u,p; tls=2
                lset='set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no;'; base=/ ;;
      vsftpd) start_vsftpd "r$round"; user=anonymous,; tls=0; lset='set ftp:ssl-allow false;'; base=/pub/ ;;
    esac
    ouser=${user%%,*}
    if [ $((round % 2)) = 1 ]; then
      o1=$(ours "$ouser" $tls "${base}ours" 1000); l1=$(mirror "$user" "$lset" "${base}lftp" "")
      o2=$(ours "$ouser" $tls "${base}ours" 0); l2=$(mirror "$user" "$lset" "${base}lftp" --only-newer)
    else
      l1=$(mirror "$user" "$lset" "${base}lftp" ""); o1=$(ours "$ouser" $tls "${base}ours" 1000)
      l2=$(mirror "$user" "$lset" "${base}lftp" --only-newer); o2=$(ours "$ouser" $tls "${base}ours" 0)
    fi
    arrived "$root/ours" || { echo "$kind: our files did not all arrive"; status=1; }
    arrived "$root/lftp" || echo "$kind: lftp's files did not all arrive"
    case "$o1$o2" in *nan*) status=1;; esac
    r1=$(ratio "$o1" "$l1"); r2=$(ratio "$o2" "$l2")
    printf '%-14s %-8s %-6s %10.4s %10.4s %8.4s\n' $kind first "$round" "$o1" "$l1" "$r1"
    printf '%-14s %-8s %-6s %10.4s %10.4s %8.4s\n' $kind again "$round" "$o2" "$l2" "$r2"
    first+=("$r1"); again+=("$r2")
    if [ $kind = vsftpd ]; then stop_last_vsftpd; else stop_faulty; fi
  done
  printf '%-14s median ratio: first run %.3f, nothing changed %.3f\n' $kind "$(median "${first[@]}")" "$(median "${again[@]}")"
done
echo "goal: at most 1.3 on the slow server, 1.0 on vsftpd"
exit $status
