#!/usr/bin/env bash
# Publishing over TLS: a nothing-changed run of 200 files in 36 folders (every folder listed)
# on pure-ftpd, unpacked from its Debian package under the build folder, beside lftp's
# mirror -R --only-newer and beside the same run of ours in plain FTP; and one 200 MB file
# sent over TLS to vsftpd by bench_ftp beside lftp's put. Pairs in alternating order on fresh
# servers, timed on the wire, median of the pair ratios and their spread (bench/lib/sidebyside.py).
# Usage: bench/publish-tls.sh [build folder]   (PAIRS, default 5)
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
exec /usr/bin/python3 "$here/lib/sidebyside.py" publish-tls "$build" "${PAIRS:-5}"
