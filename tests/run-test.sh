#!/usr/bin/env bash
# Runs one test executable with its own HOME and XDG folders, offscreen,
# so that no test reads or writes the user's real settings.
set -u
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/quelto-test.XXXXXX")
# A folder that a test left without write permission is made writable first: only root
# could remove it otherwise.
trap 'chmod -R u+rwX "$sandbox" 2>/dev/null; rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/cache" "$sandbox/data" "$sandbox/runtime" "$sandbox/tmp"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_DATA_HOME="$sandbox/data"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export TMPDIR="$sandbox/tmp"
export QT_QPA_PLATFORM=offscreen
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE APPDATA
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
here=$(cd "$(dirname "$0")" && pwd)
# QtWebEngine's uninstrumented code trips new-delete-type-mismatch at once.
export ASAN_OPTIONS="new_delete_type_mismatch=0:detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:suppressions=$here/ubsan.supp"
cd "$sandbox/tmp"
# LeakSanitizer's exit-time thread stop sometimes crashes on its own ("Tracer caught signal"),
# more often on a loaded machine; it says nothing about the test or about leaks: then the run
# is repeated, up to three times. A leak report, a failed test or any other error still fails.
log="$sandbox/output.txt"
"$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
for again in 1 2 3; do
  if [ "$rc" -eq 0 ] || ! grep -q 'LeakSanitizer has encountered a fatal error' "$log" \
     || grep -q 'detected memory leaks' "$log"; then
    break
  fi
  echo "run-test.sh: LeakSanitizer's own failure at exit; running the test again ($again of 3)"
  for d in home config cache data tmp; do
    find "$sandbox/$d" -mindepth 1 -delete 2>/dev/null
  done
  "$@" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
done
exit "$rc"
