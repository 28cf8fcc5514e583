#!/usr/bin/env bash
# The main job on a fresh machine: installs the packages, builds the Release tree, registers the
# module and runs the host program on a committed clip in each output format, then checks the
# YV12 pictures against ffmpeg's own decode of the same clip. Then the other direction: a clip
# made with ffmpeg's testsrc2 is encoded by the module into .264 and .mp4, each checked with
# ffmpeg (the same number of pictures, a PSNR against the source), and decoded back by the module.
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

# The encode direction.
pictures=60
size=352x288
source_clip="$out/testsrc2_$size.y4m"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "$pictures" \
    -pix_fmt yuv420p "$source_clip"
min_psnr=30
summary=""
for ext in 264 mp4; do
    encoded="$out/testsrc2.$ext"
    "$host" encode "$source_clip" "$encoded"
    count=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of csv=p=0 "$encoded")
    if [ "$count" != "$pictures" ]; then
        echo "main job: ffmpeg decodes $encoded to $count pictures, not $pictures" >&2
        exit 1
    fi
    psnr=$(ffmpeg -nostdin -hide_banner -i "$encoded" -i "$source_clip" -lavfi "[0:v][1:v]psnr" \
        -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.]*\|inf\) .*/\1/p' | tail -n 1)
    if [ -z "$psnr" ] || ! awk -v p="$psnr" -v m="$min_psnr" 'BEGIN { exit !(p == "inf" || p >= m) }'; then
        echo "main job: $encoded: PSNR \"$psnr\" against the source, below $min_psnr dB" >&2
        exit 1
    fi
    summary="$summary .$ext $(stat -c %s "$encoded") bytes, PSNR $psnr dB;"
done
# Back through the module's decoder: the same pictures as ffmpeg's decode of the same file.
"$host" decode "$out/testsrc2.mp4" "$out/testsrc2.decoded.y4m"
ffmpeg -nostdin -v error -y -i "$out/testsrc2.mp4" -f rawvideo -pix_fmt yuv420p "$out/testsrc2.ffmpeg.yuv"
ffmpeg -nostdin -v error -y -i "$out/testsrc2.decoded.y4m" -f rawvideo -pix_fmt yuv420p \
    "$out/testsrc2.korvan.yuv"
if ! cmp -s "$out/testsrc2.ffmpeg.yuv" "$out/testsrc2.korvan.yuv"; then
    echo "main job: the module decodes $out/testsrc2.mp4 differently from ffmpeg" >&2
    exit 1
fi
echo "main job: encoded $pictures pictures of $size by the module, checked by ffmpeg:$summary" \
    "decoded back by the module into the same $pictures pictures as ffmpeg ($out/testsrc2.decoded.y4m)"
