#!/usr/bin/env bash
# Builds the two Debian packages into dist/: miravon (the player, its modules and resources,
# miravon-tags, miravon-download) and miravon-service (the service, its systemd unit and
# configuration file). They are made by CPack from the build in build/dev, the one the tests run
# on, so only what the packages hold is built here (and nothing when it is up to date).
# Install them with:  sudo apt install ./dist/miravon_*.deb ./dist/miravon-service_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${MIRAVON_JOBS:-$(nproc)}

if [ "${MIRAVON_SKIP_SETUP:-0}" != 1 ]; then
  bash scripts/setup.sh
fi
cmake --preset dev > /dev/null
cmake --build build/dev -j "$jobs" --target miravon miravon-media miravon-web readid miravon-tags \
  miravon-download miravon-service miravon-data
mkdir -p dist
rm -f dist/miravon_*.deb dist/miravon-service_*.deb
(cd build/dev && cpack -G DEB --config CPackConfig.cmake > cpack.log 2>&1) || {
  cat build/dev/cpack.log >&2
  exit 1
}
rm -rf dist/_CPack_Packages
ls -1 dist/*.deb
