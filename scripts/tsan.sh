#!/usr/bin/env bash
# Builds the formula tests with ThreadSanitizer into ./build-tsan and runs the cases that evaluate
# from several threads (or those of the given GoogleTest filter).
#   bash scripts/tsan.sh [filter]
set -euo pipefail
cd "$(dirname "$0")/.."
FILTER=${1:-'FastPath.Threads*:ParserComponent.OneParserEvaluatesOnSeveralThreads:CalculatorThreads.*:ParseManager.ASecondThread*'}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_TSAN=ON -DVELMOR_BENCH=OFF >/dev/null
cmake --build build-tsan -j "${VELMOR_JOBS:-$(nproc)}" --target test_formula
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}" \
  build-tsan/tests/test_formula --gtest_filter="$FILTER"
