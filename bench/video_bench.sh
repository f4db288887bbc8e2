#!/usr/bin/env bash
# Times whole-show videos as a user makes them, one profile after another, and prints for each
# the time, how many times as fast as the show runs, the peak memory of the largest process
# (ffmpeg's), and the file's size.
#   bench/video_bench.sh [BIN_DIR] [PROFILE.EXT...]   (default: build/check/bin and
#   archive.mp4 web.mp4 web.webm upload.mp4)
set -euo pipefail
bin=$(cd "${1:-build/check/bin}" && pwd)
shift || true
runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=(archive.mp4 web.mp4 web.webm upload.mp4)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in "${runs[@]}"; do
  profile=${run%%.*}
  # The Sound Blaster at 16000 Hz, a fixed dot cloud.
  printf '2\n16000\n' | /usr/bin/time -f '%e %M' -o "$work/time" "$bin/korvid-capture" \
    --dir "$bin" --video-for "$profile" --video "$work/$run" --time-of-day 12:00:00.00 \
    > /dev/null
  read -r seconds kilobytes < "$work/time"
  awk -v run="$run" -v s="$seconds" -v kb="$kilobytes" -v bytes="$(stat -c %s "$work/$run")" \
    'BEGIN { printf "%-11s %6.1f s  %4.2fx real time  ffmpeg at most %4d MB  %5.1f MB\n",
             run, s, 6739 * 1796 / 125875 / s, kb / 1024, bytes / 1e6 }'
  rm -f "$work/$run"
done
