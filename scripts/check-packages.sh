#!/usr/bin/env bash
# Checks the Debian packages in dist/ (made by scripts/package.sh) the way a user meets them:
#   1. lintian on both packages (errors fail; warnings are printed), the desktop entry through
#      desktop-file-validate and the AppStream metadata through appstreamcli;
#   2. both unpacked with dpkg -x into a fresh folder, which must hold what they promise;
#   3. the installed miravon-tags, miravon-download and miravon-service answer --version and
#      --help, and miravon-tags reads a generated song;
#   4. the installed miravon-service, on a free loopback port from a configuration file, imports a
#      generated folder while it runs, serves the songs, lets a user log in, and backs itself up;
#   5. the installed player, under Xvfb, comes to its first window with its modules and resources
#      taken from the unpacked folder, sends its start-up requests to that service, and does not
#      hide the installed desktop entry with one of its own; a screenshot goes to
#      dist/installed-player.png.
set -euo pipefail
cd "$(dirname "$0")/.."

player_deb=$(ls -1 dist/miravon_*.deb | tail -n 1)
modules="usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/miravon"
service_deb=$(ls -1 dist/miravon-service_*.deb | tail -n 1)
version=$(dpkg-deb -f "$player_deb" Version)
work=$(mktemp -d)
root="$work/root"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-packages: $*" >&2; exit 1; }
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1; shift
  for _ in $(seq $((seconds * 10))); do
    if "$@" > /dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

echo "== lintian"
lintian --tag-display-limit 0 "$player_deb" "$service_deb" \
  > "$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; fi

echo "== unpacked into $root"
mkdir -p "$root"
dpkg -x "$player_deb" "$root"
dpkg -x "$service_deb" "$root"
for path in usr/bin/miravon usr/bin/miravon-tags usr/bin/miravon-download usr/bin/miravon-service \
  "$modules/miravon-media.so" "$modules/miravon-web.so" "$modules/ReadID.so" \
  usr/share/miravon/skins usr/share/miravon/miravon.svg usr/share/applications/miravon.desktop \
  usr/share/metainfo/io.github.miravon.Miravon.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/miravon.svg usr/share/icons/hicolor/48x48/apps/miravon.png \
  usr/share/icons/hicolor/256x256/apps/miravon.png usr/share/man/man1/miravon.1.gz \
  usr/share/man/man1/miravon-tags.1.gz usr/share/man/man1/miravon-download.1.gz \
  usr/share/man/man1/miravon-service.1.gz lib/systemd/system/miravon-service.service \
  etc/miravon-service.conf usr/share/doc/miravon/copyright usr/share/doc/miravon-service/copyright; do
  [ -e "$root/$path" ] || fail "$path is missing"
done
# The player's package holds nothing of the service's, and the other way round.
if dpkg-deb -c "$player_deb" | grep -q 'miravon-service'; then fail "the player holds the service"; fi
if dpkg-deb -c "$service_deb" | grep -q 'usr/bin/miravon$'; then fail "the service holds the player"; fi
# Stripped: no debugging sections left.
for program in "$root"/usr/bin/* "$root/$modules"/*.so; do
  if readelf -S "$program" | grep -q '\.debug_info'; then fail "$program is not stripped"; fi
done
depends=$(dpkg-deb -f "$player_deb" Depends)
for name in libqt6widgets6 libgstreamer1.0-0 gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-x \
  fonts-noto-cjk libcurl4 libxml2 libzip4 libsqlite3-0; do
  [[ "$depends" == *"$name"* ]] || fail "miravon does not depend on $name: $depends"
done
[[ "$(dpkg-deb -f "$service_deb" Depends)" == *libzip4* ]] || fail "miravon-service lacks libzip4"

echo "== desktop-file-validate, appstreamcli"
desktop-file-validate "$root/usr/share/applications/miravon.desktop"
appstreamcli validate --no-net --pedantic \
  "$root/usr/share/metainfo/io.github.miravon.Miravon.metainfo.xml"
for page in miravon miravon-tags miravon-download miravon-service; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man $page: $out"
done

echo "== the installed tools"
for program in miravon miravon-tags miravon-download miravon-service; do
  [ "$("$root/usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
  "$root/usr/bin/$program" --help | grep -q "usage: $program" || fail "$program --help"
done
music="$work/music"
mkdir -p "$music/Album One"
# Two short songs with tags (one in the single-byte encoding, as many old files are), a lyric
# and a cover.
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=1" -c:a libmp3lame -b:a 64k \
  -metadata title="First Song" -metadata artist="Tester" -metadata album="Album One" \
  -id3v2_version 3 "$music/Album One/01.mp3"
ffmpeg -v error -f lavfi -i "sine=frequency=660:duration=1" -c:a libmp3lame -b:a 64k \
  -metadata title="Second Song" -metadata artist="Tester" -metadata album="Album One" \
  -id3v2_version 3 "$music/Album One/02.mp3"
printf '[00:00.10]first line\n' > "$music/Album One/01.lrc"
cp "$root/usr/share/icons/hicolor/128x128/apps/miravon.png" "$music/Album One/cover.png"
"$root/usr/bin/miravon-tags" "$music/Album One/01.mp3" | grep -qx 'title: First Song' \
  || fail "miravon-tags cannot read a song"

echo "== the installed service"
# The configuration file the unit reads is one the service accepts.
"$root/usr/bin/miravon-service" admin --config "$root/etc/miravon-service.conf" \
  --data "$work/shipped-config" check-ledger > /dev/null || fail "the shipped configuration is refused"
grep -q '^ExecStart=/usr/bin/miravon-service --config /etc/miravon-service.conf ' \
  "$root/lib/systemd/system/miravon-service.service" || fail "the unit does not read the configuration"
data="$work/service-data"
cat > "$work/service.conf" <<CONF
host = 127.0.0.1
port = 0
data = $data
trusted_proxy = 127.0.0.1
threads = 4
CONF
"$root/usr/bin/miravon-service" --config "$work/service.conf" 2> "$work/service.log" &
pids+=($!)
wait_for 30 grep -q 'listening on' "$work/service.log" || fail "the service did not start: $(cat "$work/service.log")"
base=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$work/service.log" | head -n 1)
admin=("$root/usr/bin/miravon-service" admin --config "$work/service.conf")
"${admin[@]}" import "$music" --song-price 2 --album-price 5
"${admin[@]}" import "$music" | grep -q '0 added, 0 updated, 2 unchanged' || fail "a second import added songs"
"${admin[@]}" list | tee "$work/list.txt"
grep -q $'^album 1\t5\tAlbum One\tTester$' "$work/list.txt" || fail "the album is not listed"
[ "$(grep -c '^song ' "$work/list.txt")" = 2 ] || fail "the songs are not listed once each"
"${admin[@]}" add-user tester secret Tester 10 > /dev/null
curl -fsS "$base/servlet/Search?kw=Second" | grep -q 'Second Song' || fail "the service does not find the song"
curl -fsS "$base/servlet/UserLoginPlayer?email=tester&password=secret" | grep -q '<body>0</body>' \
  || fail "the user cannot log in"
curl -fsS "$base/servlet/Lrc?s=1&t=txt" | grep -q "first line" || fail "the lyric is not served"
"${admin[@]}" backup "$work/backup" > /dev/null
[ -s "$work/backup/service.db" ] || fail "the backup holds no database"
# The request log names the client as the trusted proxy forwarded it.
curl -fsS -H 'X-Forwarded-For: 203.0.113.5' "$base/" > /dev/null
wait_for 5 grep -q '^203.0.113.5 GET / 200' "$work/service.log" || fail "the log ignores the proxy's client"
service_pid=${pids[-1]}

echo "== the installed player under Xvfb, talking to the installed service"
exec 5> "$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
display=":$(head -n 1 "$work/display")"
home="$work/home"
mkdir -p "$home/data" "$home/config" "$home/runtime" "$home/miravon"
chmod 700 "$home/runtime"
printf '[Service]\nServiceHost=%s\nEchoHost=127.0.0.1\n' "${base#http://}" > "$home/miravon/system.ini"
env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$display" XDG_RUNTIME_DIR="$home/runtime" \
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_DATA_DIRS="$root/usr/share" \
  MIRAVON_HOME="$home/miravon" MIRAVON_INSTALL_ID_DIR="$home/install-id" \
  MIRAVON_AUDIO_SINK="fakesink sync=true" MIRAVON_PROMPTS=stderr QTWEBENGINE_DISABLE_SANDBOX=1 \
  dbus-run-session -- "$root/usr/bin/miravon" > "$work/player.log" 2>&1 &
pids+=($!)
player_pid() { pgrep -f "^$root/usr/bin/miravon\$" | head -n 1; }
wait_for 30 player_pid || fail "the player did not start: $(cat "$work/player.log")"
pid=$(player_pid)
wait_for 90 sh -c "DISPLAY=$display xdotool search --onlyvisible --pid $pid | grep -q ." \
  || fail "the player showed no window: $(cat "$work/player.log")"
wait_for 30 grep -q "$root/$modules/miravon-media.so" "/proc/$pid/maps" \
  || fail "the media module was not loaded from the unpacked folder"
grep -qx "$root/usr/share/miravon" <(sed -n 2p "$home/miravon/.miravon-seeded") \
  || fail "the resources were not taken from the unpacked folder"
wait_for 30 grep -q 'audio/mpeg=miravon.desktop;' "$home/config/mimeapps.list" \
  || fail "the MIME defaults were not set"
[ ! -e "$home/data/applications/miravon.desktop" ] || fail "a second desktop entry was written"
wait_for 30 grep -q 'GET /servlet/PlayerInfo' "$work/service.log" \
  || fail "the player did not reach the installed service"
kill "$service_pid"
wait "$service_pid" || fail "the service did not stop cleanly"
sleep 2  # the window's first paint
DISPLAY="$display" import -window root "dist/installed-player.png"
echo "check-packages: all checks passed ($(basename "$player_deb"), $(basename "$service_deb"))"
