#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ./build-fuzz and runs each for a while.
#   bash scripts/fuzz.sh [seconds per target] [target ...]
# A folder tests/fuzz/seeds/<target> seeds that target's corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMOR_FUZZ=ON -DVELMOR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
for name in "${targets[@]}"; do
  ninja -C build-fuzz "$name"
  mkdir -p "build-fuzz/corpus/$name"
  if [ -d "tests/fuzz/seeds/$name" ]; then cp -n "tests/fuzz/seeds/$name"/* "build-fuzz/corpus/$name"/ 2>/dev/null || true; fi
  "build-fuzz/tests/$name" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 "build-fuzz/corpus/$name"
done
