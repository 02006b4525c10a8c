#!/usr/bin/env bash
# Installs the packages, builds everything and runs all tests; ctest's summary ends the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd "${VELMOR_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" --timeout 600
