#!/usr/bin/env bash
# Sets up, builds and runs every test:
#   1. the formatting check,
#   2. the core alone, without Qt, under AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. the platform layer, playback control, the HTTP client, the download engine and the sync
#      copier under ThreadSanitizer,
#   4. every libFuzzer harness for a short while (clang),
#   5. the whole program with its core, GUI and end-to-end tests,
#   6. the Debian packages, made from that build and checked unpacked in a fresh folder.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${MIRAVON_JOBS:-$(nproc)}

bash scripts/setup.sh

echo "== formatting"
bash scripts/check-format.sh

echo "== core without Qt, with sanitizers"
cmake --preset asan > /dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== platform, playback, the HTTP client, the download engine and the sync copier under ThreadSanitizer"
# Only the test programs where our threads meet GStreamer's, libcurl's and each other are built.
# GLib and GStreamer are not instrumented and hand data over through their own futex-based
# locks, which ThreadSanitizer cannot see: the copies and frees they make through its
# interceptors (memcpy, free...) are therefore not checked. Every access our code makes still is.
cmake --preset tsan > /dev/null
cmake --build build/tsan -j "$jobs" --target platform_test playback_test service_http_test \
  service_core_test download_engine_test sync_test
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1" \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R '^(platform_test|playback_test|service_http_test|service_core_test|download_engine_test|sync_test)\.'

echo "== fuzz harnesses"
bash scripts/fuzz-smoke.sh "${MIRAVON_FUZZ_SECONDS:-15}"

echo "== the whole program"
cmake --preset dev > /dev/null
cmake --build build/dev -j "$jobs"
ctest --test-dir build/dev --output-on-failure -j "$jobs"

echo "== the Debian packages"
# Made from the build above (nothing is built again), then installed into a fresh folder and run.
MIRAVON_SKIP_SETUP=1 MIRAVON_JOBS="$jobs" bash scripts/package.sh
bash scripts/check-packages.sh
