#!/usr/bin/env bash
# Hundreds of large stills: picvane-convert against ffmpeg decoding every one of them, in paired
# runs (each run measures every command once, in turn), and the window's import of them
# (still_import_bench). Inputs: N (default 300) textured JPEG stills of 4000 x 3000 (ffmpeg's test
# pattern under strong noise, -q:v 3: about 6 MB each), made once in WORK.
#
#   bench/stills_at_scale.sh [BUILD_DIR]        (default build/release)
#   BEFORE=OTHER/bin/picvane-convert ...        also measure another converter (an older build)
#   N=100 RUNS=5 WORK=DIR ...
#
# Rows: wall, CPU (user + system) and peak resident size, the median of RUNS runs by wall time.
# Needs ffmpeg and GNU time. Figures: bench/README.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
convert=$build/bin/picvane-convert
window=$build/bench/bin/still_import_bench
[[ -x $convert ]] || { echo "no $convert: build first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time is not installed (apt-get install time)" >&2; exit 1; }
n=${N:-300}
runs=${RUNS:-3}
work=${WORK:-/tmp/pv-stills-at-scale}
mkdir -p "$work/stills"
if [[ ! -f $work/stills/s$(printf %03d "$n").jpg ]]; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=4000x3000:rate=25,noise=alls=30:allf=t" \
    -frames:v "$n" -q:v 3 -start_number 1 "$work/stills/s%03d.jpg"
fi
stills=$(ls "$work"/stills/s*.jpg | head -n "$n" | tr '\n' ' ')

declare -A commands
names=(ffmpeg-all)
commands[ffmpeg-all]="ffmpeg -hide_banner -loglevel error -threads 0 -framerate 25 -start_number 1 -i $work/stills/s%03d.jpg -frames:v $n -f null -"
for who in after ${BEFORE:+before}; do
  bin=$convert
  [[ $who == before ]] && bin=$BEFORE
  commands[$who-zoom90]="$bin $stills --frames 90 --method zoom-pan --quiet -o $work/out-$who-90.qla"
  commands[$who-frames2]="$bin $stills --frames 2 --quiet -o $work/out-$who-2.qla"
  names+=("$who-zoom90" "$who-frames2")
done

declare -A results
for ((r = 0; r < runs; r++)); do
  for name in "${names[@]}"; do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" bash -c "${commands[$name]}" >/dev/null 2>&1 ||
      { echo "failed: ${commands[$name]}" >&2; exit 1; }
    results[$name]+="$(awk '{printf "%.2f %.2f %.0f", $1, $2 + $3, $4 / 1024}' "$work/time")"$'\n'
  done
done
median() { printf '%s' "${results[$1]}" | sort -n | awk -v m=$(((runs + 1) / 2)) 'NR == m'; }

printf '%-16s %8s %8s %9s %10s\n' command wall_s cpu_s peak_MiB "/ffmpeg"
read -r fw _ _ <<<"$(median ffmpeg-all)"
for name in "${names[@]}"; do
  read -r w c m <<<"$(median "$name")"
  printf '%-16s %8s %8s %9s %10s\n' "$name" "$w" "$c" "$m" "$(awk -v a="$w" -v b="$fw" 'BEGIN { printf "%.3f", a / b }')"
done
if [[ -n ${BEFORE:-} ]]; then
  cmp -s "$work/out-after-90.qla" "$work/out-before-90.qla" && echo "zoom90 .qla: identical" || echo "zoom90 .qla: DIFFERENT"
  cmp -s "$work/out-after-2.qla" "$work/out-before-2.qla" && echo "frames2 .qla: identical" || echo "frames2 .qla: DIFFERENT"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

if [[ -x $window ]]; then
  echo
  QT_QPA_PLATFORM=offscreen "$window" "$work/stills" 100 "$n" 2>/dev/null
fi
