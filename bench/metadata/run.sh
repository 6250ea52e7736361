#!/bin/sh
# Song information for 2,000 generated MP3 files, warm cache: the player's reader against
# TagLib, alternating, three rounds of five timed passes each.
# usage: bench/metadata/run.sh [BUILD_DIR] [FILES_DIR]
set -eu
build=${1:-build/release}
files=${2:-${TMPDIR:-/tmp}/miravon-bench-metadata}
bin=$build/bench/metadata
for program in make_bench_mp3s bench_metadata bench_metadata_taglib; do
  if [ ! -x "$bin/$program" ]; then
    echo "missing $bin/$program: build the bench_metadata targets first" >&2
    exit 1
  fi
done

count=$(find "$files" -maxdepth 1 -name '*.mp3' 2>/dev/null | wc -l)
if [ "$count" -ne 2000 ]; then
  rm -rf "$files"
  "$bin/make_bench_mp3s" "$files" 2000
fi
echo "files: $files ($(du -sh "$files" | cut -f1))"

ours=""
theirs=""
for round in 1 2 3; do
  a=$("$bin/bench_metadata" "$files" 5)
  b=$("$bin/bench_metadata_taglib" "$files" 5)
  echo "round $round: $a"
  echo "round $round: $b"
  ours="$ours $(echo "$a" | sed 's/.*files_per_second=\([0-9]*\).*/\1/')"
  theirs="$theirs $(echo "$b" | sed 's/.*files_per_second=\([0-9]*\).*/\1/')"
done

median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n 2p; }
m_ours=$(median $ours)
m_theirs=$(median $theirs)
echo "miravon: $m_ours files/s (median of rounds)"
echo "taglib:  $m_theirs files/s (median of rounds)"
awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN { printf "ratio miravon/taglib: %.2f\n", a / b }'
