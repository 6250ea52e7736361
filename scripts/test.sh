#!/usr/bin/env bash
# Sets up, builds and runs every test:
#   1. the formatting check,
#   2. the core alone, without Qt, under AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. the platform layer, playback control, the HTTP client, the download engine and the sync
#      copier under ThreadSanitizer,
#   4. every libFuzzer harness for a short while (clang),
#   5. the whole program with its core, GUI and end-to-end tests,
#   6. clang-tidy's agreed checks over src/ and server/,
#   7. the Debian packages, made from that build and checked unpacked in a fresh folder.
# With --quick, for the edit loop: the dev build and its core and GUI tests, no end-to-end
# tests (CTest's "quick" preset; the others are "dev", "asan" and "tsan").
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${MIRAVON_JOBS:-$(nproc)}

case "${1:-}" in
  "") ;;
  --quick)
    bash scripts/setup.sh
    cmake --preset dev > /dev/null
    cmake --build build/dev -j "$jobs"
    ctest --preset quick -j "$jobs"
    exit 0
    ;;
  *)
    echo "usage: $0 [--quick]" >&2
    exit 2
    ;;
esac

bash scripts/setup.sh

echo "== formatting"
bash scripts/check-format.sh

echo "== core without Qt, with sanitizers"
cmake --preset asan -DMIRAVON_WERROR=ON > /dev/null
cmake --build build/asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== platform, playback, the HTTP client, the download engine, the sync copier and the background runner under ThreadSanitizer"
# Only the test programs where our threads meet GStreamer's, libcurl's and each other are built.
# GLib and GStreamer are not instrumented and hand data over through their own futex-based
# locks, which ThreadSanitizer cannot see: the copies and frees they make through its
# interceptors (memcpy, free...) are therefore not checked. Every access our code makes still is.
cmake --preset tsan -DMIRAVON_WERROR=ON > /dev/null
cmake --build build/tsan -j "$jobs" --target platform_test playback_test service_http_test \
  service_core_test download_engine_test sync_test ports_test
# The preset runs those programs' cases only, with the options above.
ctest --preset tsan -j "$jobs"

echo "== fuzz harnesses"
bash scripts/fuzz-smoke.sh "${MIRAVON_FUZZ_SECONDS:-15}"

echo "== the whole program"
cmake --preset dev -DMIRAVON_WERROR=ON > /dev/null
cmake --build build/dev -j "$jobs"
# End-to-end cases run side by side too: each has its own data, runtime folder, session bus and
# shared block name.
ctest --preset dev -j "$jobs"

echo "== clang-tidy"
# The agreed checks (.clang-tidy) over src/ and server/, with the dev build's compile commands;
# every finding fails the run.
bash scripts/tidy.sh

echo "== the Debian packages"
# Made from the build above (nothing is built again), then installed into a fresh folder and run.
MIRAVON_SKIP_SETUP=1 MIRAVON_JOBS="$jobs" bash scripts/package.sh
bash scripts/check-packages.sh
