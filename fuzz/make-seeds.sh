#!/usr/bin/env bash
# Makes the seed corpora of the fuzz harnesses (fuzz/seeds/<harness>/) from real replies of the
# stand-in service and real files: it starts miravon-service --demo on a free loopback port in a
# temporary folder, waits for its demo songs, signs in as the demo account and saves what the
# player would receive. Run after building miravon-service:
#   fuzz/make-seeds.sh [path/to/miravon-service]
set -euo pipefail
cd "$(dirname "$0")/.."
service=${1:-build/dev/server/miravon-service}
seeds=fuzz/seeds
work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -TERM "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$service" --port 0 --data "$work/data" --demo 2> "$work/log" &
pid=$!
for _ in $(seq 1 3000); do
  grep -q 'demo songs ready' "$work/log" 2> /dev/null && break
  sleep 0.1
done
port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/log" | head -n 1)
[[ -n "$port" ]] || { echo "make-seeds: the service did not start" >&2; exit 1; }
base="http://127.0.0.1:$port"
jar="$work/cookies"
get() { curl --silent --max-time 20 --cookie "$jar" --cookie-jar "$jar" "$base$1"; }

rm -rf "$seeds"
for name in account_session apev2 command_link content_range device_replies genre id3v2 lrc \
  mountinfo mp3_frames play_list player_info reply_text skin xml_source; do
  mkdir -p "$seeds/fuzz_$name"
done
save() { cat > "$seeds/fuzz_$1/$2"; }

# Replies before and after signing in.
get "/servlet/UserLoginPlayer?email=demo&password=wrong" | save reply_text login-wrong
get "/servlet/UserInfoPlayer" | save reply_text user-info-signed-out
get "/servlet/PlayerInfo" | save player_info signed-out
get "/servlet/UserLoginPlayer?email=demo&password=miravon" > "$work/login"
save reply_text login-ok < "$work/login"
get "/servlet/PlayerPoint?op=install" > "$work/bonus"
get "/servlet/UserInfoPlayer" > "$work/info"
get "/servlet/UserPlayList" > "$work/lists"
get "/servlet/PlayerInfo" > "$work/player-info"
save reply_text bonus < "$work/bonus"
save reply_text user-info < "$work/info"
save player_info signed-in < "$work/player-info"
save play_list user-lists < "$work/lists"
save xml_source user-lists < "$work/lists"
save xml_source player-info < "$work/player-info"
# The account chain's replies in the harness's form: cut at NUL bytes.
for file in login bonus info lists player-info info; do
  cat "$work/$file"
  printf '\0'
done | save account_session chain

for album in 1 2; do
  get "/servlet/AlbumPlayer?aid=$album" | save play_list "album-$album"
  get "/servlet/AlbumDownload?op=one&album_id=$album" | save xml_source "album-price-$album"
done
get "/servlet/UserSongPlayer?usid=26&type=1" | save play_list single
get "/servlet/AlbumPlayer?aid=3" | save xml_source album-3
for song in 1 27; do
  get "/servlet/Lrc?t=txt&s=$song" | save lrc "song-$song"
done
get "/servlet/PlayerDownload1?sid=2" | save reply_text price
get "/servlet/PlayerDownload2?sid=2" | save reply_text charge

get "/key.html?key=5140625&MID=MIRAVON-M100-0001" | save device_replies key-page
get "/key.html?key=5140625&MID=MIRAVON-M100-0001&op=40MID" | save device_replies points
get "/servlet/PlayerPoint?op=query&key=MIRAVON-M100-0001" | save device_replies query
get "/servlet/PlayerPoint?op=add&key=MIRAVON-M100-0001" | save device_replies charge

# Command links as the service's pages carry them.
{ get "/" || true; } | grep -o 'peloplayer/[^"<]*' | sort -u | head -n 12 | {
  i=0
  while IFS= read -r link; do
    printf '%s' "$link" | save command_link "page-$i"
    i=$((i + 1))
  done
}

# Content-Range values of real ranged replies.
address=$(get "/servlet/UserSongPlayer?usid=1" | sed -n 's/.*<songUrl>\([^<]*\)<.*/\1/p' |
  sed 's/&amp;/\&/g')
i=0
for range in 0-99 1000- -500 0-0; do
  curl --silent --max-time 20 --dump-header - --output /dev/null --range "$range" "$address" |
    tr -d '\r' | sed -n 's/^Content-Range: //p' | tr -d '\n' | save content_range "range-$i"
  i=$((i + 1))
done
curl --silent --max-time 20 --dump-header - --output /dev/null \
  --header 'Range: bytes=999999999-' "$address" |
  tr -d '\r' | sed -n 's/^Content-Range: //p' | tr -d '\n' | save content_range unsatisfiable

# Real files: the head of demo songs (their ID3v2 tag and first frames), the shipped skins, the
# mount table of this machine.
for song in 1 7; do
  head -c 16384 "$work/data/songs/demo-$song.mp3" > "$work/head-$song"
  for name in id3v2 mp3_frames apev2; do
    save "$name" "demo-$song" < "$work/head-$song"
  done
done
for skin in resources/skins/*.ini; do
  save skin "$(basename "$skin")" < "$skin"
done
save mountinfo self < /proc/self/mountinfo
# Genre texts as ID3 tags carry them.
i=0
for genre in "(17)" "Rock" "(17)Rock" "17" "((Remix)" "(255)" "Pop/Funk"; do
  printf '%s' "$genre" | save genre "genre-$i"
  i=$((i + 1))
done
echo "make-seeds: $(find "$seeds" -type f | wc -l) seeds in $seeds"
