#!/usr/bin/env bash
# The main job on a fresh machine: installs the packages, builds the Release tree, registers the
# module and runs the host program on a committed clip in each output format, then checks the
# YV12 pictures against ffmpeg's own decode of the same clip.
#
# Usage: bash tools/main-job.sh [CLIP] (default tests/data/high_qcif.264; .264/.h264/.mp4/.mkv)
# Outputs go to out/ in the repository. Set KORVAN_SKIP_PACKAGES=1 to skip the package step.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clip=${1:-tests/data/high_qcif.264}
build=${KORVAN_RELEASE_BUILD_DIR:-$root/build-release}
out=$root/out

if [ "${KORVAN_SKIP_PACKAGES:-0}" != 1 ]; then
    bash tools/install-packages.sh
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvan-graph korvan

# The module registers itself into this hive, so the user's own is left alone.
export KORVAN_REGISTRY=${KORVAN_REGISTRY:-$out/registry}
mkdir -p "$out"
host="$build/tools/korvan-graph/korvan-graph"
name=$(basename "${clip%.*}")

"$host" decode "$clip" "$out/$name.y4m" --format yv12
for format in yuy2 rgb32 rgb24; do
    "$host" decode "$clip" "$out/$name.$format" --format "$format"
done

# ffmpeg is the independent check: the module's pictures must equal its decode exactly.
ffmpeg -v error -y -i "$clip" -f rawvideo -pix_fmt yuv420p "$out/$name.ffmpeg.yuv"
ffmpeg -v error -y -i "$out/$name.y4m" -f rawvideo -pix_fmt yuv420p "$out/$name.korvan.yuv"
if cmp -s "$out/$name.ffmpeg.yuv" "$out/$name.korvan.yuv"; then
    echo "main job: $clip decodes to the same pictures as ffmpeg ($out/$name.y4m)"
else
    echo "main job: $clip decodes differently from ffmpeg" >&2
    exit 1
fi
