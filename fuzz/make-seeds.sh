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
  mountinfo mp3_frames play_list player_info reply_text skin xml_source banner_page cue_sheet \
  list_file raw_tag_fields service_config; do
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
# A tag with a lyric in both forms: LRC text in USLT, UTF-16 lines in SYLT.
printf '\111\104\063\003\000\000\000\000\000\157\124\111\124\062\000\000\000\002\000\000\003\164\125\123\114\124\000\000\000\041\000\000\003\143\150\151\000\133\060\060\072\060\061\056\060\060\135\344\270\200\012\133\060\060\072\060\062\056\060\060\135\344\272\214\012\123\131\114\124\000\000\000\036\000\000\001\143\150\151\002\001\377\376\000\000\377\376\000\116\000\000\000\000\003\350\012\000\214\116\000\000\000\000\007\320\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\377\373\220\000' |
  save id3v2 lyrics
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
# The banner page as the service serves it, and one with what the reduction drops.
get "/guanggao.jsp" | save banner_page service-banner
printf '<html><body><table><tr><td><a href="peloplayer///play/song/1/1"><img src="/pictures/album-1.bmp"></a></td></tr></table><script>x()</script><p style="x">文字</p></body></html>' |
  save banner_page markup
# CUE sheets: UTF-8 with a BOM, GBK, UTF-16, a pregap and two files.
cue='PERFORMER "歌手"\nTITLE "专辑"\nFILE "album.flac" WAVE\n  TRACK 01 AUDIO\n    TITLE "一"\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE "二"\n    INDEX 00 03:58:50\n    INDEX 01 04:00:00\nFILE "b.wav" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n'
{ printf '\xef\xbb\xbf'; printf "$cue"; } | save cue_sheet utf8-bom
printf "$cue" | iconv -f UTF-8 -t GB18030 | save cue_sheet gbk
printf "$cue" | iconv -f UTF-8 -t UTF-16 | save cue_sheet utf16
# Song lists: M3U with extended lines, a GBK M3U, PLS.
printf '#EXTM3U\n#EXTINF:215,歌手 - 一\n一.mp3\n../other/二.flac\nfile:///music/%%E4%%B8%%89.ogg\nhttp://127.0.0.1/x.mp3\n' |
  save list_file m3u8
printf '#EXTM3U\n#EXTINF:10,歌\n歌.mp3\n' | iconv -f UTF-8 -t GB18030 | save list_file gbk-m3u
printf '[playlist]\nFile1=a.mp3\nTitle1=一\nLength1=10\nFile2=C:\\music\\b.mp3\nNumberOfEntries=2\nVersion=2\n' |
  save list_file pls
# Stored tags: the heads of FLAC and Ogg files made with ffmpeg, and an APE tag at a WavPack's end.
if command -v ffmpeg > /dev/null; then
  for kind in flac ogg wv; do
    ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=0.2" \
      -metadata title="标题" -metadata artist="歌手" "$work/seed.$kind"
  done
  head -c 8192 "$work/seed.flac" | save raw_tag_fields flac-head
  head -c 8192 "$work/seed.ogg" | save raw_tag_fields ogg-head
  tail -c 4096 "$work/seed.wv" | save raw_tag_fields wavpack-tail
fi
# The service's configuration file.
printf '# miravon-service\nhost = 127.0.0.1\nport = 8580\ndata = /var/lib/miravon-service\nsite = https://music.example.org\nkey_page_key = 5140625\nthreads = 32\ntrusted_proxy = 127.0.0.1\n' |
  save service_config example
echo "make-seeds: $(find "$seeds" -type f | wc -l) seeds in $seeds"
