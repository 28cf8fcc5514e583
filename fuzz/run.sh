#!/usr/bin/env bash
# Builds every libFuzzer target with clang in build-fuzz and runs each for a bounded time on its
# seed corpus. Exits non-zero when a target crashes, leaks, times out or fails to build.
#
# Conventions: a fuzz target's executable name ends in "_fuzzer" and lives in fuzz/<folder>/;
# its seeds are fuzz/<folder>/corpus/<target>/ when that exists, else fuzz/<folder>/corpus/.
# Seeds are read only: new inputs go to a scratch corpus inside the build directory.
#
# Environment: FUZZ_SECONDS (default 60) per target, FUZZ_BUILD_DIR (default build-fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_FUZZ=ON -DKORVAN_SANITIZE=ON \
    -DKORVAN_BENCH=OFF -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null

mapfile -t targets < <(ninja -C "$build" -t targets all |
    sed -n 's|^\(fuzz/[^:]*_fuzzer\): .*_EXECUTABLE_LINKER.*|\1|p' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no fuzz targets"
    exit 0
fi
ninja -C "$build" "${targets[@]}"

status=0
for target in "${targets[@]}"; do
    name=$(basename "$target")
    folder=$(dirname "$target")
    seeds=$root/$folder/corpus/$name
    [ -d "$seeds" ] || seeds=$root/$folder/corpus
    scratch=$build/fuzz-work/$name
    mkdir -p "$scratch/corpus" "$scratch/artifacts"
    echo "fuzz: $name for ${seconds}s on $seeds"
    if ! "$build/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
        -artifact_prefix="$scratch/artifacts/" -print_final_stats=1 \
        "$scratch/corpus" "$seeds"; then
        echo "fuzz: $name failed; reproducers in $scratch/artifacts/"
        status=1
    fi
done
exit $status
