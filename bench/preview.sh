#!/usr/bin/env bash
# Time from the preview command to the rendered page of a 1 MB HTML document.
# Usage: bench/preview.sh [build folder]
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target bench_preview >/dev/null
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/quelto-bench.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/cache" "$sandbox/config" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CACHE_HOME="$sandbox/cache" XDG_CONFIG_HOME="$sandbox/config"
export XDG_RUNTIME_DIR="$sandbox/runtime" QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="new_delete_type_mismatch=0:detect_leaks=0"
"$build/bin/bench_preview" 2>/dev/null
