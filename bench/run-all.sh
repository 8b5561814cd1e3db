#!/usr/bin/env bash
# Runs every benchmark script bench/*.sh (other than this one) with the build folder.
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for s in "$here"/*.sh; do
  [ "$(basename "$s")" = run-all.sh ] && continue
  echo "== $(basename "$s" .sh)"
  "$s" "$build" || status=1
done
exit $status
