#!/bin/sh
# The sync copier against cp, copying the same 1 GiB of song files (128 files of 8 MiB) from one
# folder to another, five rounds, alternating. The copier flushes every copy to the disk before
# it takes its name, so cp is timed with a sync of its copies too ("cp+sync"); plain cp is shown
# beside it. The page cache is dropped before each copy when the system allows it; otherwise the
# source files are read once before each copy, so both start from the same warm cache.
# The copier also runs through its own buffer (as it does when the target is on another file
# system, such as a removable device), for information.
# Then a cancelled run checks that progress is reported and a cancel leaves no partial file.
# usage: bench/sync/run.sh [BUILD_DIR] [WORK_DIR]
set -eu
build=${1:-build/dev}
work=${2:-${TMPDIR:-/tmp}/miravon-bench-sync}
copier=$build/bench/sync/bench_sync_copy
if [ ! -x "$copier" ]; then
  echo "missing $copier: build the bench_sync_copy target first" >&2
  exit 1
fi

src=$work/songs
dst=$work/target
count=$(find "$src" -maxdepth 1 -name '*.mp3' -size 8192k 2>/dev/null | wc -l)
if [ "$count" -ne 128 ]; then
  rm -rf "$src"
  mkdir -p "$src"
  i=0
  while [ $i -lt 128 ]; do
    head -c 8388608 /dev/urandom > "$src/song-$(printf %03d $i).mp3"
    i=$((i + 1))
  done
fi
total=$(cat "$src"/*.mp3 | wc -c)
echo "files: $src ($total bytes in 128 files)"

if sync && echo 3 > /proc/sys/vm/drop_caches 2>/dev/null; then
  cache=dropped
else
  cache=warm
fi
echo "cache: $cache"

prepare() {
  rm -rf "$dst"
  mkdir -p "$dst"
  sync
  if [ "$cache" = dropped ]; then
    echo 3 > /proc/sys/vm/drop_caches
  else
    cat "$src"/*.mp3 > /dev/null
  fi
}
now() { date +%s.%N; }
speed() { awk -v b="$total" -v s="$1" 'BEGIN { printf "%.1f", b / s / 1048576 }'; }

ours=""
buffered=""
cps=""
plain=""
for round in 1 2 3 4 5; do
  prepare
  line=$("$copier" "$src" "$dst")
  s=$(echo "$line" | sed 's/.*seconds=\([0-9.]*\).*/\1/')
  echo "round $round: copier   $s s ($(speed "$s") MiB/s)  $line"
  ours="$ours $s"

  prepare
  line=$("$copier" "$src" "$dst" --through-buffer)
  s=$(echo "$line" | sed 's/.*seconds=\([0-9.]*\).*/\1/')
  echo "round $round: copier through its buffer $s s ($(speed "$s") MiB/s)"
  buffered="$buffered $s"

  prepare
  t0=$(now)
  cp "$src"/*.mp3 "$dst"/
  t1=$(now)
  sync -f "$dst"
  t2=$(now)
  s=$(awk -v a="$t0" -v b="$t2" 'BEGIN { printf "%.3f", b - a }')
  p=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  cmp -s "$src/song-127.mp3" "$dst/song-127.mp3" || { echo "cp made a bad copy" >&2; exit 1; }
  echo "round $round: cp+sync  $s s ($(speed "$s") MiB/s); plain cp $p s ($(speed "$p") MiB/s)"
  cps="$cps $s"
  plain="$plain $p"
done

median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n 3p; }
m_ours=$(median $ours)
m_buffered=$(median $buffered)
m_cp=$(median $cps)
m_plain=$(median $plain)
echo "copier:   $m_ours s, $(speed "$m_ours") MiB/s (median of rounds)"
echo "copier through its buffer: $m_buffered s, $(speed "$m_buffered") MiB/s (median of rounds)"
echo "cp+sync:  $m_cp s, $(speed "$m_cp") MiB/s (median of rounds)"
echo "plain cp: $m_plain s, $(speed "$m_plain") MiB/s (median of rounds, copies not yet on the disk)"

echo "cancel check:"
prepare
"$copier" "$src" "$dst" --cancel-at 50 || { echo "cancel left files behind" >&2; exit 1; }
rm -rf "$dst"

awk -v a="$m_ours" -v b="$m_plain" 'BEGIN { printf "ratio against plain cp: %.2f\n", b / a }'
awk -v a="$m_buffered" -v b="$m_cp" 'BEGIN { printf "ratio through the buffer: %.2f\n", b / a }'
awk -v a="$m_ours" -v b="$m_cp" 'BEGIN { printf "ratio: %.2f\n", b / a }'
