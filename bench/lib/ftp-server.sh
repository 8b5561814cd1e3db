# Local vsftpd servers for the FTP benchmarks; sourced by bench/ftp.sh and bench/publish.sh.
# After `ftp_bench_init NAME tool...`: $work is a temporary folder removed at exit, and
# `start_vsftpd NAME [tls]` starts a server (anonymous, write rights below /pub, passive
# ports of its own, "MDTM time name" sets times) and sets $port and $root (its /pub folder).

ftp_bench_init() { # $1 = name of the benchmark, then the programs it needs beside vsftpd
  local name=$1 t
  shift
  for t in vsftpd "$@"; do
    command -v "$t" >/dev/null || [ -x "/usr/sbin/$t" ] || { echo "missing $t"; exit 1; }
  done
  id ftp >/dev/null 2>&1 || { echo "the user ftp is missing (reinstall vsftpd)"; exit 1; }
  [ "$(id -u)" = 0 ] || { echo "vsftpd needs root here"; exit 1; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/$name-bench.XXXXXX")
  vsftpd_pids=()
  trap ftp_bench_cleanup EXIT
}

ftp_bench_cleanup() {
  local p
  for p in "${vsftpd_pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# A self-signed certificate for 127.0.0.1 in $work/cert.pem and $work/key.pem.
make_certificate() {
  [ -f "$work/cert.pem" ] && return 0
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/key.pem" \
    -out "$work/cert.pem" -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
}

start_vsftpd() { # $1 = name, $2 = "tls" for explicit TLS; sets port and root
  local name=$1 tls=${2:-} top="$work/root-$1" pasv conf="$work/vsftpd-$1.conf"
  rm -rf "$top" && mkdir -p "$top/pub" "$work/empty" && chmod 555 "$top" && chown ftp "$top/pub"
  port=$(free_port); pasv=$(free_port)
  cat > "$conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$top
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
  if [ "$tls" = tls ]; then
    make_certificate
    printf 'ssl_enable=YES\nallow_anon_ssl=YES\nrsa_cert_file=%s\nrsa_private_key_file=%s\n' \
      "$work/cert.pem" "$work/key.pem" >> "$conf"
  fi
  /usr/sbin/vsftpd "$conf" & vsftpd_pids+=($!)
  root="$top/pub"
  local _
  for _ in $(seq 100); do (echo > /dev/tcp/127.0.0.1/"$port") 2>/dev/null && return 0; sleep 0.05; done
  echo "vsftpd did not start"; exit 1
}

stop_last_vsftpd() {
  kill "${vsftpd_pids[-1]}" 2>/dev/null || true
  wait "${vsftpd_pids[-1]}" 2>/dev/null || true
  unset 'vsftpd_pids[-1]'
}

# Seconds one command takes; "nan" (and the reason on stderr) when it fails or takes over 10 minutes.
secs() {
  local s e
  s=$(date +%s.%N)
  if ! timeout 600 "$@" >/dev/null 2>"$work/err"; then cat "$work/err" >&2; echo "FAILED: $*" >&2; echo nan; return; fi
  e=$(date +%s.%N)
  echo "$e - $s" | bc
}

ratio() { case "$1$2" in *nan*) echo nan;; *) echo "$1 / $2" | bc -l;; esac; }
