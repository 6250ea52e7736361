#!/usr/bin/env bash
# Sets up, builds and starts the player. Extra arguments go to the player (a file to play).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release > /dev/null
cmake --build build/release -j "${MIRAVON_JOBS:-$(nproc)}"
exec build/release/src/app/miravon "$@"
