#!/usr/bin/env bash
# Remakes the seeds of the statistics fuzzers. Needs the fuzz build (bash fuzz/run.sh once).
#  - pass_stats_fuzzer: the records of real first passes over 3 and 12 pictures at its own
#    parameters, and of a text that names picture 0 twice near the bit rate;
#  - pass_stats_text_fuzzer: the statistics text of a first pass over 12 pictures of each
#    parameter variant, of one over a single picture with a VBV (the fuzzer's second pass then
#    offers 12 pictures, which libx264 does not survive unless the shell refuses them), and the text that names picture 0 twice near the bit rate: at 99 kbps a
#    picture of 2 half time-base units may spend 3960 bits, and the engine counts a guessed
#    picture of 12 macroblocks + 10 bits for the picture no entry names.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
make=$build/fuzz/encoder/make_pass_stats_seed
records=$root/fuzz/encoder/corpus/pass_stats_fuzzer
texts=$root/fuzz/encoder/corpus/pass_stats_text_fuzzer
ninja -C "$build" fuzz/encoder/make_pass_stats_seed
mkdir -p "$records" "$texts"

for pictures in 3 12; do
    "$make" records "$pictures" "$records/first_pass_$pictures"
done
# Rate byte 49: 99 kbps; variants as pass_stats_params.h names them.
for variant in 0 1 2 4 8 16 32; do
    "$make" text "$variant" 49 12 "$texts/first_pass_variant_$variant"
done
# Rate byte 100: 201 kbps, which one picture of the first pass fits.
"$make" text 2 100 1 "$texts/one_picture_variant_2"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$make" text 0 49 2 "$scratch/two"
{
    head -n 1 "$scratch/two"
    for out in 0 1; do
        printf 'in:0 out:%d type:I dur:2 cpbdur:2 q:20.00 aq:20.00 tex:100 mv:10 misc:3950 ' "$out"
        printf 'imb:12 pmb:0 smb:0 d:- ref:;\n'
    done
} >"$texts/picture_named_twice"
# The records seed holds the text alone, for the fuzzer's own 100 kbps (4000 bits a picture).
tail -c +3 "$texts/picture_named_twice" | sed 's/misc:3950/misc:3990/' >"$scratch/text"
"$make" records-of "$scratch/text" "$records/picture_named_twice"
