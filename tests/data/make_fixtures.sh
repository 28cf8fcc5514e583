#!/bin/sh
# Makes the committed H.264 fixtures and ffmpeg's per-frame MD5s of their decoded pictures.
# The MD5s are ffmpeg's own decode (converted to 8-bit 4:2:0 where the stream is not), so the
# decoder tests compare against an independent reference. Needs the ffmpeg and x264 tools.
#
#   sh tests/data/make_fixtures.sh [output directory, default: this script's directory]
set -eu

out=${1:-$(dirname "$0")}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# source SIZE FRAMES NAME [PATTERN]: raw 8-bit 4:2:0 pictures of a moving test pattern.
source() {
    ff -f lavfi -i "${4:-testsrc2}=size=$1:rate=25" -frames:v "$2" -pix_fmt yuv420p "$tmp/$3.y4m"
}

# encode NAME SOURCE X264-OPTIONS...: one deterministic x264 run into NAME.264.
encode() {
    name=$1 src=$2
    shift 2
    x264 --quiet --threads 1 --no-progress "$@" -o "$out/$name.264" "$tmp/$src.y4m" \
        2>"$tmp/x264.log" || { cat "$tmp/x264.log" >&2; exit 1; }
}

source 176x144 12 qcif
source 352x288 5 cif
source 100x60 6 small
source 176x144 4 bars smptebars

encode high_qcif qcif --profile high --preset medium --bframes 0 --frames 10
encode main_cif cif --profile main --preset medium --bframes 0
encode bframes_qcif qcif --profile high --bframes 3 --b-pyramid normal --b-adapt 0
encode slices_qcif qcif --profile high --slices 4 --frames 6
encode small_100x60 small --profile high
encode interlaced_qcif qcif --profile high --tff --frames 4
encode high10_qcif qcif --profile high10 --output-depth 10 --frames 5
encode yuv422_qcif qcif --profile high422 --output-csp i422 --frames 5
encode yuv444_qcif qcif --profile high444 --output-csp i444 --frames 3
encode bt709_full_qcif bars --profile high --colormatrix bt709 --colorprim bt709 \
    --transfer bt709 --range pc --input-range tv --frames 2

# Parameter sets only once, at the start: the IDR at frame 4 has none of its own.
encode idr_twice "qcif" --profile high --keyint 4 --min-keyint 4 --bframes 0 --frames 8
ff -i "$out/idr_twice.264" -c copy -frames:v 1 -bsf:v 'filter_units=pass_types=7|8' -f h264 \
    "$tmp/ps.264"
ff -i "$out/idr_twice.264" -c copy -bsf:v 'filter_units=remove_types=7|8' -f h264 "$tmp/st.264"
cat "$tmp/ps.264" "$tmp/st.264" >"$out/second_idr_qcif.264"
rm "$out/idr_twice.264"

# The same stream in MP4 (length-prefixed samples, parameter sets in the avcC box).
ff -r 25 -i "$out/high_qcif.264" -c copy -movflags +faststart "$out/high_qcif.mp4"

# For the stream writers: adaptive B-frames with a B pyramid and an IDR picture every 5, so
# display order restarts three times.
encode bframes_idr_qcif qcif --profile high --bframes 3 --b-adapt 2 --b-pyramid normal \
    --keyint 5 --min-keyint 5 --frames 12

# Pictures for the encode path's source: 8-bit 4:2:0 in YUV4MPEG2, at a size the encoder takes.
ff -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -pix_fmt yuv420p "$out/testsrc_64x48.y4m"

# 8-bit 4:2:0 pictures are hashed as decoded (a full-range stream keeps its values); others
# after ffmpeg's conversion to 8-bit 4:2:0, the form in which the decoder delivers them.
for f in "$out"/*.264; do
    case $(ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt -of csv=p=0 "$f") in
    yuv420p | yuvj420p) convert= ;;
    *) convert="-pix_fmt yuv420p" ;;
    esac
    # shellcheck disable=SC2086
    ff -i "$f" -fps_mode passthrough $convert -f framemd5 "$f.framemd5"
done
