#!/usr/bin/env bash
# Builds every libFuzzer harness with clang and runs each for a few seconds (default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
cmake --preset fuzz > /dev/null
cmake --build build/fuzz -j "${MIRAVON_JOBS:-$(nproc)}"
shopt -s nullglob
harnesses=(build/fuzz/fuzz/fuzz_*)
for harness in "${harnesses[@]}"; do
  [ -x "$harness" ] || continue
  name=$(basename "$harness")
  corpus=$(mktemp -d)
  # The seeds kept in fuzz/seeds/<harness>/ (real replies and files, see fuzz/make-seeds.sh) are
  # read as a second corpus folder; new inputs go to the temporary one.
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s (${#seeds[@]} seed folder)"
  "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" "${seeds[@]}" > "build/fuzz/$name.log" 2>&1 ||
    { tail -n 40 "build/fuzz/$name.log"; exit 1; }
  rm -rf "$corpus"
done
echo "fuzz: ${#harnesses[@]} harnesses ran clean"
