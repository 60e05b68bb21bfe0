#!/usr/bin/env bash
# The real window under address-space limits: each input on the command line of `picvane` under
# `prlimit --as`, on a virtual X server; after 30 s, what became of it:
#   box     an Error box is up (its words: the box's caption and text are in the window's log only
#           when QT_LOGGING_RULES says so, so the script names the box by the function showing it)
#   fatal   the unexpected-error box is up (the program ends when it is closed)
#   hung    the user-interface thread waits in Qt's thread pool (QSemaphore::acquire)
#   idle    the window waits for the user (the input came in)
#   ended   the program is gone (its exit status)
# Usage: bench/window_memory_limits.sh PICVANE [WORK_FOLDER] (the inputs are made there once with
# ffmpeg: an 8192 x 8192 PNG, JPEG, TIFF and WebP, a 20-frame 4K H.264 movie and 300 1280 x 720
# stills). Needs Xvfb, ffmpeg, gdb and prlimit. Runs six windows side by side.
set -euo pipefail
exe=$(realpath "$1")
work=${2:-/tmp/pv-window-memory}
mkdir -p "$work/stills"
cd "$work"
[ -e big.png ] || ffmpeg -v error -f lavfi -i testsrc2=size=8192x8192 -frames:v 1 big.png
[ -e big.jpg ] || ffmpeg -v error -i big.png big.jpg
[ -e big.tif ] || ffmpeg -v error -i big.png -compression_algo deflate big.tif
[ -e big.webp ] || ffmpeg -v error -i big.png big.webp
[ -e 4k.mp4 ] || ffmpeg -v error -f lavfi -i testsrc2=size=3840x2160:rate=25 -frames:v 20 -pix_fmt yuv420p 4k.mp4
[ -e stills/s300.png ] || ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=25 -frames:v 300 stills/s%03d.png

display=:$((70 + RANDOM % 20))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 2

one() {  # one LIMIT_MIB NAME FILE...
  local mib=$1 name=$2
  shift 2
  DISPLAY=$display XDG_CONFIG_HOME="$work/config-$name-$mib" prlimit --as=$((mib << 20)) "$exe" "$@" \
    >"$work/$name-$mib.log" 2>&1 &
  local pid=$!
  sleep 30
  if ! kill -0 "$pid" 2>/dev/null; then
    local status=0
    wait "$pid" 2>/dev/null || status=$?
    echo "$name $mib ended($status)"
    return
  fi
  local stack
  stack=$(gdb -p "$pid" -batch -ex "thread 1" -ex "bt 40" 2>/dev/null || true)
  local state=idle
  if grep -q "ShowFatalError" <<<"$stack"; then
    state=fatal
  elif grep -q "QSemaphore::acquire" <<<"$stack"; then
    state=hung
  elif grep -q "QDialog::exec" <<<"$stack"; then
    state=box
  fi
  echo "$name $mib $state"
  # A window whose work never ends does not end on SIGTERM either.
  kill "$pid"
  sleep 5
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for mib in 300 600 1200 1600; do
  runs=()
  one "$mib" png big.png & runs+=($!)
  one "$mib" jpeg big.jpg & runs+=($!)
  one "$mib" tiff big.tif & runs+=($!)
  one "$mib" webp big.webp & runs+=($!)
  one "$mib" movie4k 4k.mp4 & runs+=($!)
  one "$mib" stills300 stills/*.png & runs+=($!)
  wait "${runs[@]}"
done
