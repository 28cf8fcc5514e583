#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with (as root, or through sudo).
set -euo pipefail

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends \
    g++ cmake ninja-build pkg-config \
    libx264-dev x264 libtinyxml-dev \
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libyuv-dev ffmpeg \
    googletest libgtest-dev libgmock-dev libbenchmark-dev \
    clang libclang-rt-14-dev
