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
source 176x144 24 qcif24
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
encode smpte240m_qcif bars --profile high --colormatrix smpte240m --colorprim smpte240m \
    --transfer smpte240m --frames 2
encode sar_qcif qcif --profile high --sar 16:11 --frames 2

# sets_once NAME: NAME.264 with its parameter sets only in its first access unit, into
# $tmp/NAME.once.264 (NAME.264 is removed).
sets_once() {
    ff -i "$out/$1.264" -c copy -frames:v 1 -bsf:v 'filter_units=pass_types=7|8' -f h264 \
        "$tmp/ps.264"
    ff -i "$out/$1.264" -c copy -bsf:v 'filter_units=remove_types=7|8' -f h264 "$tmp/st.264"
    cat "$tmp/ps.264" "$tmp/st.264" >"$tmp/$1.once.264"
    rm "$out/$1.264"
}

# Parameter sets only once, at the start: the IDR at frame 4 has none of its own.
encode idr_twice "qcif" --profile high --keyint 4 --min-keyint 4 --bframes 0 --frames 8
sets_once idr_twice
cp "$tmp/idr_twice.once.264" "$out/second_idr_qcif.264"

# Two streams one after the other, each sending its parameter sets once (same ids, other
# contents): the IDRs of the second stream must not get the first stream's sets.
encode first_baseline qcif --profile baseline --keyint 3 --min-keyint 3 --frames 6
encode then_high bars --profile high --keyint 3 --min-keyint 3 --bframes 0 --frames 4
sets_once first_baseline
sets_once then_high
cat "$tmp/first_baseline.once.264" "$tmp/then_high.once.264" >"$out/baseline_then_high_qcif.264"
encode first_qcif qcif --profile high --keyint 3 --min-keyint 3 --bframes 0 --frames 6
encode then_cif cif --profile high --keyint 3 --min-keyint 3 --bframes 0 --frames 5
sets_once first_qcif
sets_once then_cif
cat "$tmp/first_qcif.once.264" "$tmp/then_cif.once.264" >"$out/qcif_then_cif.264"

# Parameter sets of ids 0 and 1 in the avcC box only; the second half of the stream uses ids 1.
encode ids0 qcif --profile high --keyint 3 --min-keyint 3 --bframes 0 --frames 6
encode ids1 bars --profile high --sps-id 1 --keyint 3 --min-keyint 3 --bframes 0 --frames 4
sets_once ids0
sets_once ids1
ff -i "$tmp/ids0.once.264" -c copy -frames:v 1 -bsf:v 'filter_units=pass_types=7|8' -f h264 \
    "$tmp/ps0.264"
ff -i "$tmp/ids1.once.264" -c copy -frames:v 1 -bsf:v 'filter_units=pass_types=7|8' -f h264 \
    "$tmp/ps1.264"
ff -i "$tmp/ids0.once.264" -c copy -bsf:v 'filter_units=remove_types=7|8' -f h264 "$tmp/st0.264"
ff -i "$tmp/ids1.once.264" -c copy -bsf:v 'filter_units=remove_types=7|8' -f h264 "$tmp/st1.264"
cat "$tmp/ps0.264" "$tmp/ps1.264" "$tmp/st0.264" "$tmp/st1.264" >"$tmp/two_ids.264"
ff -r 25 -i "$tmp/two_ids.264" -c copy -bitexact "$tmp/two_ids.mp4"
ff -i "$tmp/two_ids.mp4" -c copy -bitexact -bsf:v 'filter_units=remove_types=7|8' \
    "$out/two_ids_qcif.mp4"

# Access unit delimiters and parameter sets only in avcC (libx264 through ffmpeg writes global
# headers into MP4), cut from a later key frame as a stream copy: every sample, the first
# included, opens with a delimiter and carries no parameter set.
ff -i "$tmp/qcif.y4m" -c:v libx264 -threads 1 -profile:v high -bf 0 -g 4 -keyint_min 4 \
    -sc_threshold 0 -x264-params aud=1 -bitexact "$tmp/aud.mp4"
ff -ss 0.32 -i "$tmp/aud.mp4" -c copy -bitexact "$out/aud_cut_qcif.mp4"

# cut_at_recovery_point NAME: NAME.264 from its second sync point on, which is a recovery point
# and no IDR, as a stream cut from a longer one begins; the SPS and PPS of its start in front.
cut_at_recovery_point() {
    n=$(ffprobe -v error -show_entries packet=flags -of csv=p=0 "$out/$1.264" | grep -n K |
        sed -n 2p | cut -d: -f1)
    ff -i "$out/$1.264" -c copy -frames:v 1 -bsf:v 'filter_units=pass_types=7|8' -f h264 \
        "$tmp/ps.264"
    ff -i "$out/$1.264" -c copy -bsf:v "noise=drop=lt(n\\,$((n - 1))),filter_units=remove_types=7|8" \
        -f h264 "$tmp/st.264"
    cat "$tmp/ps.264" "$tmp/st.264" >"$out/$2.264"
    rm "$out/$1.264"
}
encode open_gop qcif24 --profile high --open-gop --keyint 8 --min-keyint 8 --bframes 2 \
    --b-adapt 0
cut_at_recovery_point open_gop open_gop_cut_qcif
encode intra_refresh qcif24 --profile high --intra-refresh --keyint 8 --bframes 0
cut_at_recovery_point intra_refresh intra_refresh_cut_qcif

# A cut of a stream that brings no IDR picture and no recovery point before its first I picture,
# as recordings and cuts of broadcast streams often do: an open-GOP stream with one reference
# picture (with more, ffmpeg shows nothing before an IDR picture or a recovery point) without
# its SEI units, cut three access units before its second I picture, which carries the SPS and
# PPS as the I pictures of a broadcast stream do.
encode i_pictures qcif24 --profile high --open-gop --keyint 8 --min-keyint 8 --bframes 2 \
    --b-adapt 0 --ref 1
n=$(ffprobe -v error -show_entries packet=flags -of csv=p=0 "$out/i_pictures.264" | grep -n K |
    sed -n 2p | cut -d: -f1)
ff -i "$out/i_pictures.264" -c copy -frames:v 1 -bsf:v 'filter_units=pass_types=7|8' -f h264 \
    "$tmp/ps.264"
ff -i "$out/i_pictures.264" -c copy \
    -bsf:v "noise=drop=lt(n\\,$((n - 4)))+gte(n\\,$((n - 1))),filter_units=remove_types=6|7|8" \
    -f h264 "$tmp/before.264"
ff -i "$out/i_pictures.264" -c copy \
    -bsf:v "noise=drop=lt(n\\,$((n - 1))),filter_units=remove_types=6|7|8" -f h264 "$tmp/from.264"
cat "$tmp/before.264" "$tmp/ps.264" "$tmp/from.264" >"$out/i_picture_cut_qcif.264"
rm "$out/i_pictures.264"

encode interlaced_bff_qcif qcif --profile high --bff --frames 2

# The same stream in MP4 (length-prefixed samples, parameter sets in the avcC box).
ff -r 25 -i "$out/high_qcif.264" -c copy -movflags +faststart "$out/high_qcif.mp4"

# An MP4 cut after a sync sample without re-encoding: an edit list starts at 0.6 s, and the three
# samples from the sync sample at 0.48 s up to it are decoded but not shown.
x264 --quiet --threads 1 --no-progress --profile high --keyint 12 --min-keyint 12 --bframes 2 \
    --b-adapt 0 --muxer mkv -o "$tmp/gop.mkv" "$tmp/qcif24.y4m" 2>"$tmp/x264.log" ||
    { cat "$tmp/x264.log" >&2; exit 1; }
ff -i "$tmp/gop.mkv" -c copy "$tmp/gop.mp4"
ff -ss 0.6 -i "$tmp/gop.mp4" -c copy "$out/edit_list_qcif.mp4"
ff -i "$out/edit_list_qcif.mp4" -f framemd5 "$out/edit_list_qcif.mp4.framemd5"
# The same cut at 0.88 s: ten samples decoded but not shown, then the last two pictures, so
# preroll pictures are still in the decoder when the stream ends.
ff -ss 0.88 -i "$tmp/gop.mp4" -c copy "$out/edit_list_end_qcif.mp4"
ff -i "$out/edit_list_end_qcif.mp4" -f framemd5 "$out/edit_list_end_qcif.mp4.framemd5"

# A stream with B pictures put into MP4 by stream copy: ffmpeg gives it an edit list that makes
# its first two samples, the IDR picture and the P picture behind it, preroll; with three B
# pictures between them in display order, they are the first and the fifth picture shown.
ff -i "$out/bframes_qcif.264" -c copy -bitexact "$out/bframes_copy_qcif.mp4"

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
for f in "$out/two_ids_qcif.mp4" "$out/aud_cut_qcif.mp4" "$out/bframes_copy_qcif.mp4"; do
    ff -i "$f" -fps_mode passthrough -f framemd5 "$f.framemd5"
done
# The decoder delivers pictures at the size it was connected with: the 352x288 pictures of this
# stream cut to the 176x144 of its start, at their top left.
ff -i "$out/qcif_then_cif.264" -fps_mode passthrough -vf crop=176:144:0:0 -f framemd5 \
    "$out/qcif_then_cif.264.framemd5"
