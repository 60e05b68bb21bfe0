#!/usr/bin/env bash
# picvane-convert against a plain ffmpeg pipeline doing the comparable work, side by side in one run.
# Each case makes 90 zoom-pan frames of 160 x 54 (Burkes dithering) from the first to the last input
# frame, with the default cuts (the largest 203:55 rectangle, centred); ffmpeg decodes, keeps 90
# frames spread over the same frames (fps), crops the same rectangle, area-scales to 160 x 54 and
# turns it grey. Wall time, CPU time (user + system) and peak resident memory from /usr/bin/time;
# the median of RUNS runs (default 3). "decoded" is the converter's count of packets sent to its
# movie decoders, then after a slash the frames they decoded, less those skipped as no frame asked
# for refers to them (PICVANE_REPORT_DECODED=1).
#
#   bench/convert_vs_ffmpeg.sh [BUILD_DIR]     (default build/release)
#   CASES="mjpeg480 h264mp4" bench/convert_vs_ffmpeg.sh    only some cases
#   CASES="ts1m mkv15k" ...    the time to reach the last frame of a long movie (no ffmpeg row)
#   WORK=DIR keeps the inputs in DIR between runs (default: a temporary folder)
#   VS=noref compares with ffmpeg's plain decode of the same file instead, decoding only the frames
#     others refer to (`ffmpeg -threads 0 -skip_frame noref -i FILE -f null -`); VS=plain with its
#     decode of every frame (`ffmpeg -threads 0 -i FILE -f null -`)
#
# Needs ffmpeg (with libx264, libx265, libvpx) and GNU time. Figures: bench/README.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
convert=$build/bin/picvane-convert
[[ -x $convert ]] || { echo "no $convert: build the picvane-convert target first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time is not installed (apt-get install time)" >&2; exit 1; }
runs=${RUNS:-3}
cases=${CASES:-"mjpeg480 mjpeg1080 h264mp4 h264-4k mjpeg4k hevc-mkv vp9-webm gif phone stills long720 long720-10s"}

if [[ -n ${WORK:-} ]]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
ff="ffmpeg -hide_banner -loglevel error -y"

# Detailed moving content (ffmpeg's test pattern) of WxH, N frames at RATE a second.
make() {  # make FILE W H N RATE ENCODER-OPTIONS...
  local file=$1 w=$2 h=$3 n=$4 rate=$5
  shift 5
  [[ -f $file ]] || $ff -f lavfi -i "testsrc2=size=${w}x${h}:rate=$rate" -frames:v "$n" "$@" "$file"
}

# One measured command: prints "wall cpu rss_mib" (median of the runs, by wall time).
measure() {
  local i out=()
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" bash -c "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; return 1; }
    out+=("$(awk '{printf "%.3f %.3f %.1f\n", $1, $2 + $3, $4 / 1024}' "$work/time")")
  done
  printf '%s\n' "${out[@]}" | sort -n | awk -v m=$(((runs + 1) / 2)) 'NR == m'
}

# The plain ffmpeg pipeline: the frames spread over the input, the converter's crop, area scaling
# to 160 x 54, grey, raw output.
chain() {  # chain W H SELECT-FILTER
  local w=$1 h=$2 ch=$(($1 * 55 / 203))
  echo "[0:v]$3crop=$w:$ch:0:$((($h - $ch) / 2)),scale=160:54:flags=area,format=gray"
}

# "SENT/DECODED" from the converter's report (only SENT from a converter that reports no more).
decodedCounts() {
  awk -F': ' '/decoded movie frames: / { sent = $NF } /decoded movie pictures: / { made = "/" $NF }
    END { if (sent != "") print sent made }'
}

printf '%-14s %-16s %8s %8s %9s %9s\n' case tool wall_s cpu_s peak_MiB decoded
row() {  # row CASE INPUTS W H FRAMES RATE FFMPEG-INPUT-ARGS [CONVERTER-ARGS]
  local name=$1 inputs=$2 w=$3 h=$4 frames=$5 rate=$6 ffin=$7 extra=${8:-}
  local pv="$convert $inputs --frames 90 --method zoom-pan --dither burkes --quiet $extra -o $work/out.qla"
  local fps="fps=$(awk -v n="$frames" -v r="$rate" 'BEGIN { printf "%.6f", 90 * r / n }'),"
  [[ $name == stills* ]] && fps=""
  local fc="$ff $ffin -filter_complex \"$(chain "$w" "$h" "$fps")\" -frames:v 90 -f rawvideo $work/out.raw"
  [[ ${VS:-} == noref ]] && fc="$ff -threads 0 -skip_frame noref $ffin -f null -"
  [[ ${VS:-} == plain ]] && fc="$ff -threads 0 $ffin -f null -"
  local decoded
  decoded=$(PICVANE_REPORT_DECODED=1 $pv 2>&1 | decodedCounts)
  local a b
  a=$(measure "$pv")
  b=$(measure "$fc")
  read -r aw ac am <<<"$a"
  read -r bw bc bm <<<"$b"
  printf '%-14s %-16s %8s %8s %9s %9s\n' "$name" picvane-convert "$aw" "$ac" "$am" "${decoded:--}"
  printf '%-14s %-16s %8s %8s %9s\n' "$name" ffmpeg "$bw" "$bc" "$bm"
  awk -v n="$name" -v aw="$aw" -v ac="$ac" -v am="$am" -v bw="$bw" -v bc="$bc" -v bm="$bm" \
    'BEGIN { printf "%-14s %-16s %8.2f %8.2f %9.2f\n", n, "ratio", aw / bw, ac / bc, am / bm }'
}

# The converter alone, one frame cut from the last input frame.
last() {  # last CASE FILE FRAMES W H
  local name=$1 file=$2 frames=$3 w=$4 h=$5 ch=$(($4 * 55 / 203))
  local cut="0,0,$w,$ch@$frames"
  local pv="$convert $file --frames 1 --start $cut --end $cut --quiet -o $work/out.qla"
  local decoded
  decoded=$(PICVANE_REPORT_DECODED=1 $pv 2>&1 | decodedCounts)
  read -r aw ac am <<<"$(measure "$pv")"
  printf '%-14s %-16s %8s %8s %9s %9s\n' "$name" picvane-convert "$aw" "$ac" "$am" "${decoded:--}"
}

for c in $cases; do
  case $c in
    mjpeg480) make "$work/m480.avi" 640 480 300 25 -c:v mjpeg -q:v 3 -pix_fmt yuvj420p
      row "$c" "$work/m480.avi" 640 480 300 25 "-i $work/m480.avi" ;;
    mjpeg1080) make "$work/m1080.avi" 1920 1080 900 25 -c:v mjpeg -q:v 3 -pix_fmt yuvj420p
      row "$c" "$work/m1080.avi" 1920 1080 900 25 "-i $work/m1080.avi" ;;
    h264mp4) make "$work/h1080.mp4" 1920 1080 900 30 -c:v libx264 -preset veryfast -bf 3 -g 250 -pix_fmt yuv420p
      row "$c" "$work/h1080.mp4" 1920 1080 900 30 "-i $work/h1080.mp4" ;;
    h264-4k) make "$work/h4k.mp4" 3840 2160 300 30 -c:v libx264 -preset superfast -bf 3 -g 250 -pix_fmt yuv420p
      row "$c" "$work/h4k.mp4" 3840 2160 300 30 "-i $work/h4k.mp4" ;;
    h264-8k) make "$work/h8k.mp4" 7680 4320 90 30 -c:v libx264 -preset superfast -bf 3 -g 250 -pix_fmt yuv420p
      row "$c" "$work/h8k.mp4" 7680 4320 90 30 "-i $work/h8k.mp4" ;;
    mjpeg4k) make "$work/m4k.avi" 3840 2160 150 25 -c:v mjpeg -q:v 3 -pix_fmt yuvj420p
      row "$c" "$work/m4k.avi" 3840 2160 150 25 "-i $work/m4k.avi" ;;
    hevc-mkv) make "$work/hevc.mkv" 1920 1080 600 30 -c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p
      row "$c" "$work/hevc.mkv" 1920 1080 600 30 "-i $work/hevc.mkv" ;;
    vp9-webm) make "$work/vp9.webm" 1920 1080 600 30 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1 -g 240 -b:v 4M
      row "$c" "$work/vp9.webm" 1920 1080 600 30 "-i $work/vp9.webm" ;;
    gif) make "$work/a.gif" 480 270 200 25 -c:v gif
      row "$c" "$work/a.gif" 480 270 200 25 "-i $work/a.gif" ;;
    phone) # a portrait phone clip: coded 1920x1080, shown turned a quarter, a key frame every 5
      if [[ ! -f $work/phone.mp4 ]]; then
        make "$work/phone-coded.mp4" 1920 1080 223 30 -c:v libx264 -preset veryfast -g 5 -pix_fmt yuv420p
        $ff -i "$work/phone-coded.mp4" -c copy -metadata:s:v:0 rotate=90 "$work/phone.mp4"
      fi
      row "$c" "$work/phone.mp4" 1080 1920 223 30 "-i $work/phone.mp4" ;;
    stills)
      [[ -f $work/s20.jpg ]] || $ff -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 20 -q:v 3 "$work/s%02d.jpg"
      row "$c" "$(ls "$work"/s*.jpg | tr '\n' ' ')" 1920 1080 20 25 "-framerate 25 -i $work/s%02d.jpg" ;;
    long720) make "$work/long.mp4" 1280 720 18000 30 -c:v libx264 -preset ultrafast -g 250 -pix_fmt yuv420p
      row "$c" "$work/long.mp4" 1280 720 18000 30 "-i $work/long.mp4" ;;
    long720-10s) make "$work/long.mp4" 1280 720 18000 30 -c:v libx264 -preset ultrafast -g 250 -pix_fmt yuv420p
      row "$c" "$work/long.mp4" 1280 720 300 30 "-t 10 -i $work/long.mp4" "--end 0,187,1280,533@300" ;;
    ts1m) [[ -f $work/long.ts ]] || $ff -f lavfi -i "testsrc2=size=64x48:rate=25" -frames:v 1000000 -c:v mpeg2video -g 250 "$work/long.ts"
      last "$c" "$work/long.ts" 1000000 64 48 ;;
    mkv15k) make "$work/long.mkv" 640 360 15000 25 -c:v libx264 -preset ultrafast -g 250 -pix_fmt yuv420p
      last "$c" "$work/long.mkv" 15000 640 360 ;;
    *) echo "unknown case $c" >&2; exit 64 ;;
  esac
done
