#!/usr/bin/env bash
# Load time of a 50,000-key settings file against `grep -c = file` on the same file.
#   bench/ini.sh [build folder]
set -eu
build=${1:-build}
cmake --build "$build" --target bench_ini >/dev/null
"$build/bin/bench_ini"
