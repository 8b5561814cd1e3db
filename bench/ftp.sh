#!/usr/bin/env bash
# Upload benchmark against a local vsftpd: a tree of 1000 small files and one 200 MB file,
# plain and with TLS, by our client (bench_ftp), lftp (mirror -R) and curl (-T).
# Usage: bench/ftp.sh [build folder]
set -euo pipefail
build=${1:-build}
bench="$build/bin/bench_ftp"
[ -x "$bench" ] || { echo "missing $bench (make bench builds it)"; exit 1; }
. "$(dirname "$0")/lib/ftp-server.sh"
ftp_bench_init ftp lftp curl openssl

# data: 10 folders of 100 files of 1-4 KiB, and one 200 MB file
mkdir -p "$work/tree"
for d in $(seq -w 0 9); do
  mkdir -p "$work/tree/dir$d"
  for f in $(seq -w 0 99); do
    head -c $(( 1024 + (10#$f * 31) % 3072 )) /dev/urandom > "$work/tree/dir$d/file$f.html"
  done
done
head -c 200000000 /dev/urandom > "$work/big.bin"

# our client's own time from connect to disconnect (its process start, 0.4 s of loading the
# Qt libraries the editor links, is paid once when the editor starts, not per transfer)
ours() { local out; if ! out=$(timeout 600 "$bench" "$@" 2>"$work/err"); then cat "$work/err" >&2; echo "FAILED: bench_ftp $*" >&2; echo nan; return; fi; echo "${out%% *}"; }

curl_tree_config() { # $1 base url
  : > "$work/curl.cfg"
  (cd "$work/tree" && find . -type f | sort) | while read -r f; do
    f=${f#./}; printf 'upload-file = "%s"\nurl = "%s/%s"\n' "$work/tree/$f" "$1" "$f" >> "$work/curl.cfg"
  done
}

status=0
printf '%-6s %-5s %10s %10s %10s %10s %10s\n' mode data ours lftp curl ours/lftp ours/curl
for mode in ${BENCH_MODES:-plain tls}; do
  if [ $mode = tls ]; then start_vsftpd $mode tls; else start_vsftpd $mode; fi
  url="ftp://127.0.0.1:$port/pub"
  if [ $mode = tls ]; then tls=2; lset='set ftp:ssl-force true; set ftp:ssl-protect-data true; set ssl:verify-certificate no;'; copt=(--ssl-reqd -k); else tls=0; lset='set ftp:ssl-allow false;'; copt=(); fi
  ours_t=$(ours 127.0.0.1 "$port" anonymous $tls /pub/ours "$work/tree")
  lftp_t=$(secs lftp -u anonymous, -p "$port" -e "$lset set net:max-retries 1; mirror -R --no-perms $work/tree /pub/lftp; quit" 127.0.0.1)
  curl_tree_config "$url/curl"
  curl_t=$(secs curl -s "${copt[@]}" --ftp-create-dirs -u anonymous: -K "$work/curl.cfg")
  printf '%-6s %-5s %10s %10s %10s %10.5s %10.5s\n' $mode tree "$ours_t" "$lftp_t" "$curl_t" \
    "$(ratio "$ours_t" "$lftp_t")" "$(ratio "$ours_t" "$curl_t")"
  ours_b=$(ours 127.0.0.1 "$port" anonymous $tls /pub/ours-big "$work/big.bin")
  lftp_b=$(secs lftp -u anonymous, -p "$port" -e "$lset put -O /pub $work/big.bin -o lftp-big.bin; quit" 127.0.0.1)
  curl_b=$(secs curl -s "${copt[@]}" -u anonymous: -T "$work/big.bin" "$url/curl-big.bin")
  printf '%-6s %-5s %10s %10s %10s %10.5s %10.5s\n' $mode 200MB "$ours_b" "$lftp_b" "$curl_b" \
    "$(ratio "$ours_b" "$lftp_b")" "$(ratio "$ours_b" "$curl_b")"
  # every upload arrived whole
  for who in ours lftp curl; do
    n=$(find "$root/$who" -type f 2>/dev/null | wc -l)
    if [ "$n" != 1000 ]; then
      echo "$who stored $n of 1000 files"
      [ $who = ours ] && status=1
    fi
  done
  for f in "$root/ours-big/big.bin" "$root/lftp-big.bin" "$root/curl-big.bin"; do
    cmp -s "$f" "$work/big.bin" || { echo "$f differs"; [ "$f" = "$root/ours-big/big.bin" ] && status=1; }
  done
  stop_last_vsftpd
done
echo "goal: ours/lftp <= 1.2 for the tree, ours/curl <= 1.1 for the 200 MB file"
exit $status
