#!/usr/bin/env bash
# Remakes the seeds of pass_stats_fuzzer: the records of real first passes over 3 and 12
# pictures of the fuzzer's own parameters. Needs the fuzz build (bash fuzz/run.sh once).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
ninja -C "$build" fuzz/encoder/make_pass_stats_seed
for pictures in 3 12; do
    "$build/fuzz/encoder/make_pass_stats_seed" "$pictures" \
        "$root/fuzz/encoder/corpus/first_pass_$pictures"
done
