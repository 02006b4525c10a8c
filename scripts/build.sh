#!/usr/bin/env bash
# Configures and builds into ./build (or $VELMOR_BUILD_DIR); $VELMOR_BUILD_TYPE (default Release)
# may ask for RelWithDebInfo.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${VELMOR_BUILD_DIR:-build}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${VELMOR_BUILD_TYPE:-Release}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
