#!/usr/bin/env bash
# Publishing benchmark against a local vsftpd: a tree of 1000 small files (about 19 MB) sent by
# the transfer driver (bench_publish) beside lftp's mirror -R; then again with nothing changed
# beside lftp's mirror -R --only-newer. BENCH_ROUNDS (default 3) rounds; each round starts a
# new server and both programs send to it one after the other, the best round counts.
# Usage: bench/publish.sh [build folder]
set -euo pipefail
build=${1:-build}
bench="$build/bin/bench_publish"
[ -x "$bench" ] || { echo "missing $bench (make bench builds it)"; exit 1; }
. "$(dirname "$0")/lib/ftp-server.sh"
ftp_bench_init publish lftp

# 10 folders of 100 files of 10-28 KiB (about 19 MB), an hour old
mkdir -p "$work/tree"
for d in $(seq -w 0 9); do
  mkdir -p "$work/tree/dir$d"
  for f in $(seq -w 0 99); do
    head -c $(( 10240 + (10#$f * 187) % 18432 )) /dev/urandom > "$work/tree/dir$d/file$f.html"
  done
done
touch -d '-1 hour' $(find "$work/tree" -type f)

ours() { local out; if ! out=$(timeout 600 "$bench" 127.0.0.1 "$port" anonymous 0 "$1" "$work/tree" 2>"$work/err"); then cat "$work/err" >&2; echo "nan -1"; return; fi; echo "$out"; }
lftp_mirror() { secs lftp -u anonymous, -p "$port" -e "set ftp:ssl-allow false; set net:max-retries 1; mirror -R $1 --no-perms $work/tree $2; quit" 127.0.0.1; }
min() { if [ "$1" = "" ]; then echo "$2"; else echo "if ($2 < $1) $2 else $1" | bc -l; fi; }

status=0
best_ours= best_lftp= best_again= best_lftp_again=
printf '%-8s %10s %10s %10s %10s\n' round ours lftp again lftp-again
for round in $(seq "${BENCH_ROUNDS:-3}"); do
  start_vsftpd "r$round"
  read -r ours_t ours_n <<< "$(ours /pub/ours)"
  lftp_t=$(lftp_mirror "" /pub/lftp)
  read -r again_t again_n <<< "$(ours /pub/ours)"
  lftp_again=$(lftp_mirror --only-newer /pub/lftp)
  n=$(find "$root/ours" -type f | wc -l)
  [ "$n" = 1000 ] || { echo "ours stored $n of 1000 files"; status=1; }
  [ "$ours_n" = 1000 ] || { echo "first run copied $ours_n files"; status=1; }
  [ "$again_n" = 0 ] || { echo "second run copied $again_n files"; status=1; }
  printf '%-8s %10s %10.4s %10s %10.4s\n' "$round" "$ours_t" "$lftp_t" "$again_t" "$lftp_again"
  case "$ours_t$lftp_t$again_t$lftp_again" in *nan*) status=1; continue;; esac
  best_ours=$(min "$best_ours" "$ours_t"); best_lftp=$(min "$best_lftp" "$lftp_t")
  best_again=$(min "$best_again" "$again_t"); best_lftp_again=$(min "$best_lftp_again" "$lftp_again")
  stop_last_vsftpd
done
[ -n "$best_ours" ] || { echo "no round succeeded"; exit 1; }
printf '%-22s %10s %10s %10s\n' best ours lftp ours/lftp
printf '%-22s %10.5s %10.5s %10.5s\n' "1000 files" "$best_ours" "$best_lftp" "$(ratio "$best_ours" "$best_lftp")"
printf '%-22s %10.5s %10.5s %10.5s\n' "nothing changed" "$best_again" "$best_lftp_again" "$(ratio "$best_again" "$best_lftp_again")"
echo "goal: ours/lftp <= 1.5 for 1000 files, <= 1.0 with nothing changed"
exit $status
