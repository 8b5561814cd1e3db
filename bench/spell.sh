#!/usr/bin/env bash
# Spell-check rate against `hunspell -l` on the same generated 1 MB English text.
#   bench/spell.sh [build folder]
set -eu
build=${1:-build}
cmake --build "$build" --target bench_spell >/dev/null
"$build/bin/bench_spell" "$build/bin/dict"
