#!/usr/bin/env bash
# Miravon beside audacious and qmmp under Xvfb: time to the first window, memory 5 s later,
# CPU while playing a 60-second MP3 for 20 s with a silent output.
#
#   bench/player/run.sh [BUILD_DIR | MIRAVON_PROGRAM] [--runs N] [--mem-runs N] [--play-runs N]
#                       [--budget SECONDS] [--keep]
#
# BUILD_DIR defaults to build/release (built with the release preset when its program is
# missing). Installs what only this benchmark needs when it is missing (root, Debian).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

target=build/release
if [[ $# -gt 0 && $1 != --* ]]; then
  target=$1
  shift
fi

# ---- the peers and the tools ----------------------------------------------------------------
need=()
for pair in Xvfb:xvfb audacious:audacious audtool:audacious qmmp:qmmp dbus-daemon:dbus-daemon \
  dbus-send:dbus-bin ffmpeg:ffmpeg python3:python3; do
  command -v "${pair%%:*}" > /dev/null || need+=("${pair#*:}")
done
# audacious plays through its SDL output plugin (SDL's dummy driver) and qmmp through its null
# plugin: both ship in the packages above (audacious-plugins comes with audacious).
dpkg-query -W -f '${Status}' audacious-plugins 2> /dev/null | grep -q installed ||
  need+=(audacious-plugins)
if [[ ${#need[@]} -gt 0 ]]; then
  mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
  echo "installing: ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y "${need[@]}" > /dev/null ||
    { apt-get update > /dev/null && apt-get install -y "${need[@]}" > /dev/null; }
fi

# ---- Miravon --------------------------------------------------------------------------------
if [[ -f $target && -x $target ]]; then
  program=$target
else
  [[ $target = /* ]] || target=$root/$target
  program=$target/src/app/miravon
  if [[ ! -x $program ]]; then
    echo "building Miravon in $target" >&2
    build_log=$(mktemp)
    {
      if [[ -f $target/CMakeCache.txt ]]; then
        :
      elif [[ $target = "$root/build/release" ]]; then
        (cd "$root" && cmake --preset release)
      else
        cmake -S "$root" -B "$target" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DMIRAVON_BUILD_TESTS=OFF -DMIRAVON_BUILD_BENCH=OFF
      fi && cmake --build "$target" --target miravon -j 2
    } > "$build_log" 2>&1 || { tail -30 "$build_log" >&2; rm -f "$build_log"; exit 1; }
    rm -f "$build_log"
  fi
fi
# ---- the floor: a bare Qt 6 Widgets program with one window of the same size -------------------
floor_build=$root/build/bench-floor
floor=$floor_build/bench_floor
if [[ ! -x $floor || $here/floor/floor.cc -nt $floor ]]; then
  echo "building the floor program in $floor_build" >&2
  build_log=$(mktemp)
  {
    cmake -S "$here/floor" -B "$floor_build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$floor_build" -j 2
  } > "$build_log" 2>&1 || { tail -30 "$build_log" >&2; rm -f "$build_log"; exit 1; }
  rm -f "$build_log"
fi

build_type=unknown
cache=$(dirname "$(dirname "$(dirname "$program")")")/CMakeCache.txt
[[ -f $cache ]] && build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache")

versions="audacious $(dpkg-query -W -f '${Version}' audacious 2> /dev/null || echo '?')"
versions+=", qmmp $(dpkg-query -W -f '${Version}' qmmp 2> /dev/null || echo '?')"
machine="$(nproc) cores, $(. /etc/os-release && echo "$PRETTY_NAME")"

# The driver stops everything it started (Xvfb, buses, players) on exit, Ctrl-C or SIGTERM;
# the trap passes those signals on to it.
python3 "$here/bench_player.py" --miravon "$program" --floor "$floor" \
  --peer-versions "$versions" --machine "$machine, build ${build_type:-unset}" "$@" &
driver=$!
trap 'kill -TERM "$driver" 2> /dev/null; wait "$driver"' INT TERM HUP
wait "$driver"
