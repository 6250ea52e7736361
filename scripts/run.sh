#!/usr/bin/env bash
# Sets up, builds and starts the player. Extra arguments go to the player (a file to play).
#
# When nothing answers at the configured service address ([Service] ServiceHost of system.ini in
# the data folder, 127.0.0.1:8580 when unset) and that address is on this machine, the stand-in
# service starts first with the demo catalogue, its data in the user's data folder, and stops
# when the player ends. MIRAVON_NO_SERVICE=1 leaves the service alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release > /dev/null
cmake --build build/release -j "${MIRAVON_JOBS:-$(nproc)}"

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
app_dir="${MIRAVON_HOME:-$data_home/miravon}"

# [Service] ServiceHost from system.ini; section and key names compare without case.
service_host() {
  local ini="$app_dir/system.ini" host=""
  if [[ -r "$ini" ]]; then
    host="$(awk -F= '
      { sub(/\r$/, "") }
      /^[ \t]*\[/ { section = tolower($0); gsub(/[ \t\[\]]/, "", section); next }
      section == "service" && tolower($1) ~ /^[ \t]*servicehost[ \t]*$/ {
        value = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", value); print value; exit
      }' "$ini")"
  fi
  echo "${host:-127.0.0.1:8580}"
}

# True when an HTTP server answers there (any status counts: something is listening).
answers() {
  curl --silent --output /dev/null --max-time 2 "http://$1/servlet/PlayerInfo"
}

host="$(service_host)"
name="${host%:*}"
port="${host##*:}"
[[ "$port" == "$host" ]] && port=80
service_pid=""
stop_service() {
  if [[ -n "$service_pid" ]]; then
    kill -TERM "$service_pid" 2> /dev/null || true
    wait "$service_pid" 2> /dev/null || true
  fi
}
trap stop_service EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ "${MIRAVON_NO_SERVICE:-0}" != 1 ]] && ! answers "$host"; then
  case "$name" in
    127.* | localhost)
      service_data="${MIRAVON_SERVICE_DATA:-$data_home/miravon-service}"
      mkdir -p "$service_data"
      echo "run.sh: nothing answers at $host; starting the stand-in service with the demo" \
        "catalogue (account demo / miravon), data in $service_data" >&2
      build/release/server/miravon-service --host "$name" --port "$port" --data "$service_data" \
        --demo 2>> "$service_data/service.log" &
      service_pid=$!
      # The service answers at once, also at the first start: it makes the demo song files
      # while it already serves (its log says "demo songs ready" when they are all there).
      for _ in $(seq 1 600); do
        answers "$host" && break
        if ! kill -0 "$service_pid" 2> /dev/null; then
          echo "run.sh: the stand-in service did not start; see $service_data/service.log" >&2
          service_pid=""
          break
        fi
        sleep 0.1
      done
      ;;
    *)
      echo "run.sh: nothing answers at $host; the player starts offline" >&2
      ;;
  esac
fi

status=0
build/release/src/app/miravon "$@" || status=$?
exit "$status"
