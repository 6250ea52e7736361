#!/usr/bin/env bash
# Installs every Debian package Miravon needs to build, run and test. Safe to run again:
# packages already present are skipped, and apt is only asked when something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git
  clang libclang-rt-14-dev clang-format clang-tidy
  # core libraries
  libsqlite3-dev sqlite3 libcurl4-openssl-dev libxml2-dev nettle-dev curl
  libzip-dev zipcmp zipmerge ziptool libudev-dev libcpp-httplib-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-svg-dev libqt6svg6
  qt6-qpa-plugins libgl-dev qt6-translations-l10n
  # GStreamer
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-x
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest xvfb xauth x11-apps dbus dbus-x11
  libtag1-dev ffmpeg imagemagick xdotool python3-mutagen
  # the encoders the format tests make their songs with
  flac opus-tools vorbis-tools wavpack
  # Monkey's Audio (APE): its encoder in Java (the graph test makes an album file with it)
  libjmac-java
  # a window manager, to try the windows' stacking as a desktop does
  openbox x11-utils
  # fonts
  fonts-noto-cjk
  # the Debian packages and their checks (scripts/package.sh, scripts/check-packages.sh)
  dpkg-dev lintian desktop-file-utils appstream man-db procps
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
