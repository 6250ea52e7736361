#!/bin/sh
# Song information of 300 FLAC, 300 Ogg Vorbis and 300 M4A (AAC) files, warm cache: the
# player's container reader against TagLib alone, alternating, three rounds of five passes.
# usage: bench/metadata/containers.sh [BUILD_DIR] [FILES_DIR]
set -eu
build=${1:-build/release}
files=${2:-${TMPDIR:-/tmp}/miravon-bench-containers}
bin=$build/bench/metadata
for program in bench_containers bench_containers_taglib; do
  if [ ! -x "$bin/$program" ]; then
    echo "missing $bin/$program: build the bench_containers targets first" >&2
    exit 1
  fi
done

# One 30 s tone per format, encoded once, copied with different tags (Chinese in every third).
if [ "$(find "$files" -maxdepth 1 -name '*.m4a' 2>/dev/null | wc -l)" -ne 300 ]; then
  rm -rf "$files"
  mkdir -p "$files/src"
  for pair in flac:flac ogg:libvorbis m4a:aac; do
    ext=${pair%%:*}
    codec=${pair##*:}
    ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=30 -ac 2 -ar 44100 \
      -c:a "$codec" "$files/src/tone.$ext"
    i=0
    while [ $i -lt 300 ]; do
      if [ $((i % 3)) -eq 0 ]; then title="歌曲 $i"; artist="歌手"; else title="Song $i"; artist="Artist"; fi
      ffmpeg -loglevel error -y -i "$files/src/tone.$ext" -c copy -map_metadata -1 \
        -metadata title="$title" -metadata artist="$artist" -metadata album="Album $((i / 12))" \
        -metadata date=$((1990 + i % 30)) -metadata track=$((i % 12 + 1)) -metadata genre=Pop \
        "$files/$(printf %03d $i).$ext"
      i=$((i + 1))
    done
  done
  rm -rf "$files/src"
fi
echo "files: $files ($(du -sh "$files" | cut -f1))"

median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n 2p; }
for ext in .flac .ogg .m4a; do
  ours=""
  theirs=""
  for round in 1 2 3; do
    a=$("$bin/bench_containers" "$files" 5 "$ext")
    b=$("$bin/bench_containers_taglib" "$files" 5 "$ext")
    echo "$ext round $round: $a"
    echo "$ext round $round: $b"
    ours="$ours $(echo "$a" | sed 's/.*files_per_second=\([0-9]*\).*/\1/')"
    theirs="$theirs $(echo "$b" | sed 's/.*files_per_second=\([0-9]*\).*/\1/')"
  done
  m_ours=$(median $ours)
  m_theirs=$(median $theirs)
  awk -v e="$ext" -v a="$m_ours" -v b="$m_theirs" \
    'BEGIN { printf "%s: miravon %d files/s, taglib %d files/s, ratio %.2f\n", e, a, b, a / b }'
done
