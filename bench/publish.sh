#!/usr/bin/env bash
# Publishing benchmark against a local vsftpd: a tree of 1000 small files (about 19 MB) sent by
# the transfer driver (bench_publish) beside lftp's mirror -R; then again with nothing changed
# beside lftp's mirror -R --only-newer.
# Usage: bench/publish.sh [build folder]
set -euo pipefail
build=${1:-build}
bench="$build/bin/bench_publish"
[ -x "$bench" ] || { echo "missing $bench (make bench builds it)"; exit 1; }
for t in vsftpd lftp; do
  command -v "$t" >/dev/null || [ -x "/usr/sbin/$t" ] || { echo "missing $t"; exit 1; }
done
id ftp >/dev/null 2>&1 || { echo "the user ftp is missing (reinstall vsftpd)"; exit 1; }
[ "$(id -u)" = 0 ] || { echo "vsftpd needs root here"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/publish-bench.XXXXXX")
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# 10 folders of 100 files of 10-28 KiB (about 19 MB), an hour old
mkdir -p "$work/tree"
for d in $(seq -w 0 9); do
  mkdir -p "$work/tree/dir$d"
  for f in $(seq -w 0 99); do
    head -c $(( 10240 + (10#$f * 187) % 18432 )) /dev/urandom > "$work/tree/dir$d/file$f.html"
  done
done
touch -d '-1 hour' $(find "$work/tree" -type f)

root="$work/root"
mkdir -p "$root/pub" "$work/empty" && chmod 555 "$root" && chown ftp "$root/pub"
port=$(free_port); pasv=$(free_port)
cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$root
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022
local_enable=NO
secure_chroot_dir=$work/empty
pasv_min_port=$pasv
pasv_max_port=$((pasv + 200))
mdtm_write=YES
seccomp_sandbox=NO
max_per_ip=0
max_clients=0
CONF
/usr/sbin/vsftpd "$work/vsftpd.conf" & pid=$!
for _ in $(seq 100); do (echo > /dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.05; done

secs() { local s e; s=$(date +%s.%N); if ! timeout 600 "$@" >/dev/null 2>"$work/err"; then cat "$work/err" >&2; echo nan; return; fi; e=$(date +%s.%N); echo "$e - $s" | bc; }
ours() { local out; if ! out=$(timeout 600 "$bench" 127.0.0.1 "$port" anonymous 0 "$1" "$work/tree" 2>"$work/err"); then cat "$work/err" >&2; echo "nan -1"; return; fi; echo "$out"; }
ratio() { case "$1$2" in *nan*) echo nan;; *) echo "$1 / $2" | bc -l;; esac; }
lftp_cmd() { echo "set ftp:ssl-allow false; set net:max-retries 1; mirror -R $1 --no-perms $work/tree $2; quit"; }

status=0
read -r ours_t ours_n <<< "$(ours /pub/ours)"
lftp_t=$(secs lftp -u anonymous, -p "$port" -e "$(lftp_cmd "" /pub/lftp)" 127.0.0.1)
read -r again_t again_n <<< "$(ours /pub/ours)"
lftp_again=$(secs lftp -u anonymous, -p "$port" -e "$(lftp_cmd --only-newer /pub/lftp)" 127.0.0.1)
n=$(find "$root/pub/ours" -type f | wc -l)
[ "$n" = 1000 ] || { echo "ours stored $n of 1000 files"; status=1; }
[ "$ours_n" = 1000 ] || { echo "first run copied $ours_n files"; status=1; }
[ "$again_n" = 0 ] || { echo "second run copied $again_n files"; status=1; }
printf '%-22s %10s %10s %10s\n' run ours lftp ours/lftp
printf '%-22s %10s %10s %10.5s\n' "1000 files" "$ours_t" "$lftp_t" "$(ratio "$ours_t" "$lftp_t")"
printf '%-22s %10s %10s %10.5s\n' "nothing changed" "$again_t" "$lftp_again" "$(ratio "$again_t" "$lftp_again")"
echo "goal: ours/lftp <= 1.5 for 1000 files, <= 1.0 with nothing changed"
exit $status
