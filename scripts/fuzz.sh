#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ./build-fuzz and runs each for a while, one after
# the other on one core; each run ends with libFuzzer's figures (runs, peak memory).
#   bash scripts/fuzz.sh [seconds per target] [target ...]
# A folder tests/fuzz/seeds/<target> seeds that target's corpus. $FUZZ_BUILD_JOBS (default 3)
# bounds the build's parallel jobs. The normal build makes the same targets with a plain driver
# (tests/CMakeLists.txt), so that they keep compiling with gcc too.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMOR_FUZZ=ON -DVELMOR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
for name in "${targets[@]}"; do
  ninja -C build-fuzz -j "${FUZZ_BUILD_JOBS:-3}" "$name"
done
for name in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$name"
  if [ -d "tests/fuzz/seeds/$name" ]; then cp -n "tests/fuzz/seeds/$name"/* "build-fuzz/corpus/$name"/ 2>/dev/null || true; fi
  "build-fuzz/tests/$name" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=1 "build-fuzz/corpus/$name"
done
