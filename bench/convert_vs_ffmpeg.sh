#!/usr/bin/env bash
# picvane-convert against an ffmpeg pipeline doing comparable work, side by side in one run: each
# case makes 90 zoom-pan frames of 160 x 54 in four dithered greys from the first to the last input
# frame, with the default cuts (the largest 203:55 rectangle, centred). Wall time, CPU time (user +
# system) and peak resident memory come from /usr/bin/time -v; the median of RUNS runs (default 3).
# Also prints how many movie frames picvane-convert decoded (PICVANE_REPORT_DECODED=1).
#
#   bench/convert_vs_ffmpeg.sh [BUILD_DIR]     (default build/release)
#   CASES="mjpeg420 h264mp4" bench/convert_vs_ffmpeg.sh    only some cases
#
# Needs ffmpeg and GNU time (apt-get install ffmpeg time). Figures: bench/README.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
convert=$build/bin/picvane-convert
[[ -x $convert ]] || { echo "no $convert: build the picvane-convert target first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time is not installed (apt-get install time)" >&2; exit 1; }
runs=${RUNS:-3}
cases=${CASES:-"mjpeg420 mjpeg444 mjpeg444-1core h264avi h264mp4 mjpeg1080 stills 4kmjpeg"}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff="ffmpeg -hide_banner -loglevel error -y"

# Detailed moving content (ffmpeg's test pattern) of WxH, N frames at 25 a second.
make() {  # make FILE W H N ENCODER-OPTIONS...
  local file=$1 w=$2 h=$3 n=$4
  shift 4
  [[ -f $file ]] || $ff -f lavfi -i "testsrc2=size=${w}x${h}:rate=25" -frames:v "$n" "$@" "$file"
}

# One measured command: prints "wall cpu rss_mib" (median of the runs).
measure() {
  local i out=()
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" bash -c "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; return 1; }
    out+=("$(awk '{printf "%.3f %.3f %.1f\n", $1, $2 + $3, $4 / 1024}' "$work/time")")
  done
  printf '%s\n' "${out[@]}" | sort -n | awk -v m=$(((runs + 1) / 2)) 'NR == m'
}

# ffmpeg: the frames spread over the input (fps), the same crop, area scaling to 160 x 54, grey,
# error diffusion onto the four panel greys (Sierra-2-4A: ffmpeg 5 has no Burkes), raw output.
palette="color=c=black:s=16x16:r=1,format=rgb24,geq=r='85*mod(X\,4)':g='85*mod(X\,4)':b='85*mod(X\,4)',format=bgra,trim=end_frame=1[p]"
chain() {  # chain W H FPS-FILTER
  local w=$1 h=$2 ch=$(($1 * 55 / 203))
  echo "[0:v]$3crop=$w:$ch:0:$((($h - $ch) / 2)),scale=160:54:flags=area,format=gray,format=bgra[v];$palette;[v][p]paletteuse=dither=sierra2_4a,format=gray"
}

printf '%-16s %-22s %8s %8s %9s %8s\n' case tool wall_s cpu_s peak_MiB decoded
row() {  # row CASE INPUTS W H FRAMES THREADS FFMPEG-INPUT-ARGS
  local name=$1 inputs=$2 w=$3 h=$4 frames=$5 threads=$6 ffin=$7
  local t="" ft=""
  if [[ $threads == 1 ]]; then t="--threads 1"; ft="-threads 1 -filter_threads 1"; fi
  local pv="$convert $inputs --frames 90 --method zoom-pan --dither burkes --quiet $t -o $work/out.qla"
  local fps="fps=$(awk -v n="$frames" 'BEGIN { printf "%.6f", 90 * 25 / n }'),"
  [[ $name == stills* ]] && fps=""
  local fc="$ff $ft $ffin -filter_complex \"$(chain "$w" "$h" "$fps")\" -frames:v 90 -f rawvideo $work/out.raw"
  local decoded
  decoded=$(PICVANE_REPORT_DECODED=1 $pv 2>&1 | sed -n 's/.*decoded movie frames: //p')
  local a b
  a=$(measure "$pv")
  b=$(measure "$fc")
  read -r aw ac am <<<"$a"
  read -r bw bc bm <<<"$b"
  printf '%-16s %-22s %8s %8s %9s %8s\n' "$name" picvane-convert "$aw" "$ac" "$am" "${decoded:--}"
  printf '%-16s %-22s %8s %8s %9s\n' "$name" ffmpeg "$bw" "$bc" "$bm"
  awk -v n="$name" -v aw="$aw" -v ac="$ac" -v am="$am" -v bw="$bw" -v bc="$bc" -v bm="$bm" \
    'BEGIN { printf "%-16s %-22s %8.2f %8.2f %9.2f\n", n, "ratio", aw / bw, ac / bc, am / bm }'
}

for c in $cases; do
  case $c in
    mjpeg420) make "$work/m420.avi" 640 480 300 -c:v mjpeg -q:v 3 -pix_fmt yuvj420p
      row "$c" "$work/m420.avi" 640 480 300 0 "-i $work/m420.avi" ;;
    mjpeg444) make "$work/m444.avi" 640 480 300 -c:v mjpeg -q:v 3 -pix_fmt yuvj444p
      row "$c" "$work/m444.avi" 640 480 300 0 "-i $work/m444.avi" ;;
    mjpeg444-1core) make "$work/m444.avi" 640 480 300 -c:v mjpeg -q:v 3 -pix_fmt yuvj444p
      row "$c" "$work/m444.avi" 640 480 300 1 "-i $work/m444.avi" ;;
    h264avi) make "$work/h.avi" 1920 1080 900 -c:v libx264 -preset ultrafast -g 250 -pix_fmt yuv420p
      row "$c" "$work/h.avi" 1920 1080 900 0 "-i $work/h.avi" ;;
    h264mp4) make "$work/h.mp4" 1920 1080 900 -c:v libx264 -preset veryfast -bf 3 -g 250 -pix_fmt yuv420p
      row "$c" "$work/h.mp4" 1920 1080 900 0 "-i $work/h.mp4" ;;
    mjpeg1080) make "$work/m1080.avi" 1920 1080 900 -c:v mjpeg -q:v 3 -pix_fmt yuvj420p
      row "$c" "$work/m1080.avi" 1920 1080 900 0 "-i $work/m1080.avi" ;;
    stills)
      [[ -f $work/s20.jpg ]] || $ff -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 20 -q:v 3 "$work/s%02d.jpg"
      row "$c" "$(ls "$work"/s*.jpg | tr '\n' ' ')" 1920 1080 20 0 "-framerate 25 -i $work/s%02d.jpg" ;;
    4kmjpeg) make "$work/m4k.avi" 3840 2160 150 -c:v mjpeg -q:v 3 -pix_fmt yuvj420p
      row "$c" "$work/m4k.avi" 3840 2160 150 0 "-i $work/m4k.avi" ;;
    *) echo "unknown case $c" >&2; exit 64 ;;
  esac
done
