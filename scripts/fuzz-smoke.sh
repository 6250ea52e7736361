#!/usr/bin/env bash
# Builds every libFuzzer harness with clang and runs each for a few seconds (default 15), as many
# side by side as there are cores.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
jobs=${MIRAVON_JOBS:-$(nproc)}
cmake --preset fuzz > /dev/null
cmake --build build/fuzz -j "$jobs"

# Runs one harness; on a failure, prints the end of its log and fails.
run_one() {
  local harness=$1 seconds=$2 name corpus
  name=$(basename "$harness")
  corpus=$(mktemp -d)
  # The seeds kept in fuzz/seeds/<harness>/ (real replies and files, see fuzz/make-seeds.sh) are
  # read as a second corpus folder; new inputs go to the temporary one.
  local seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s (${#seeds[@]} seed folder)"
  if ! "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="build/fuzz/$name-" "$corpus" "${seeds[@]}" \
    > "build/fuzz/$name.log" 2>&1; then
    echo "fuzz: $name failed"
    tail -n 40 "build/fuzz/$name.log"
    rm -rf "$corpus"
    return 1
  fi
  rm -rf "$corpus"
}
export -f run_one

shopt -s nullglob
harnesses=()
for harness in build/fuzz/fuzz/fuzz_*; do
  [ -x "$harness" ] && harnesses+=("$harness")
done
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds" ||
  { echo "fuzz: a harness failed"; exit 1; }
echo "fuzz: ${#harnesses[@]} harnesses ran clean"
