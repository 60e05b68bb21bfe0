#!/usr/bin/env bash
# picvane-convert against an ffmpeg pipeline doing comparable work, side by side in one run:
# a 300-frame 640 x 480 MJPEG AVI to 90 frames of 160 x 54 in four dithered greys.
#
#   bench/convert_vs_ffmpeg.sh [BUILD_DIR]     (default build/release)
#
# Needs ffmpeg and hyperfine (apt-get install ffmpeg hyperfine). Figures: bench/README.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
convert=$build/bin/picvane-convert
[[ -x $convert ]] || { echo "no $convert: build the picvane-convert target first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
movie=$work/in.avi
# Detailed moving content (ffmpeg's test pattern), all key frames as MJPEG always is.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v 300 \
  -c:v mjpeg -q:v 3 -pix_fmt yuvj420p "$movie"

# picvane-convert: zoom-pan from input frame 1 to 300 with the default cuts (the largest 203:55
# rectangle, 640 x 173 centred), Burkes dithering, written as a .qla file.
picvane="$convert $movie --frames 90 --method zoom-pan --dither burkes --quiet -o $work/out.qla"
picvane1="$convert $movie --frames 90 --method zoom-pan --dither burkes --quiet --threads 1 -o $work/out1.qla"

# ffmpeg: the same frames spread over the movie (fps 7.5 of 25 keeps 90 of 300), the same crop,
# area scaling to 160 x 54, grey, error diffusion onto the four panel greys (Sierra-2-4A: ffmpeg 5
# has no Burkes), raw 8-bit output.
palette="color=c=black:s=16x16:r=1,format=rgb24,geq=r='85*mod(X\,4)':g='85*mod(X\,4)':b='85*mod(X\,4)',format=bgra,trim=end_frame=1[p]"
chain="[0:v]fps=7.5,crop=640:173:0:153,scale=160:54:flags=area,format=gray,format=bgra[v];$palette;[v][p]paletteuse=dither=sierra2_4a,format=gray"
ffmpegCmd="ffmpeg -hide_banner -loglevel error -y -i $movie -filter_complex \"$chain\" -frames:v 90 -f rawvideo $work/out.raw"
ffmpeg1="ffmpeg -hide_banner -loglevel error -y -threads 1 -filter_threads 1 -i $movie -filter_complex \"$chain\" -frames:v 90 -f rawvideo $work/out1.raw"

hyperfine --warmup 2 --runs "${RUNS:-15}" \
  -n picvane-convert "$picvane" \
  -n "picvane-convert --threads 1" "$picvane1" \
  -n ffmpeg "$ffmpegCmd" \
  -n "ffmpeg -threads 1" "$ffmpeg1"

"$convert" --info "$work/out.qla"
echo "ffmpeg frames: $(( $(stat -c %s "$work/out.raw") / (160 * 54) ))"
