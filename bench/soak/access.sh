#!/usr/bin/env bash
# An hour (SOAK_MINUTES) of ordinary work in the real window under Xvfb with the accessibility
# bridge on and an AT-SPI client reading every cell over and over; prints the program's
# resident memory after each round (bench/lib/soak_access.py says what a round does).
# Not part of make bench: it takes an hour. Usage: bench/soak/access.sh [build folder]
# SOAK_WALKER=0 leaves the client out.
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "python3-pyatspi is missing (tools/install-deps.sh bench)"; exit 1; }
exec /usr/bin/python3 "$here/../lib/soak_access.py" "$build"
