#!/usr/bin/env bash
# Makes the outputs of a set of picvane-convert runs into a folder, to compare two converters byte for
# byte: bench/convert_outputs.sh OLD/picvane-convert /tmp/old; bench/convert_outputs.sh
# NEW/picvane-convert /tmp/new; then cmp each file of /tmp/old with its namesake in /tmp/new. The
# small inputs (made by ffmpeg once) are kept in INPUTS (default /tmp/pv-convert-inputs). Each run
# leaves NAME (the output), NAME.stdout, NAME.stderr and NAME.rc.
set -u
conv=$1 out=$2 in=${INPUTS:-/tmp/pv-convert-inputs}
mkdir -p "$out" "$in"
ff="ffmpeg -hide_banner -loglevel error -y"
mk() { local f=$1 w=$2 h=$3 n=$4 r=$5; shift 5; [[ -f $f ]] || $ff -f lavfi -i "testsrc2=size=${w}x${h}:rate=$r" -frames:v "$n" "$@" "$f"; }
mk $in/m480.avi 640 480 300 25 -c:v mjpeg -q:v 3 -pix_fmt yuvj420p
mk $in/h.mp4 640 360 300 30 -c:v libx264 -preset veryfast -bf 3 -g 250 -pix_fmt yuv420p
mk $in/hevc.mkv 640 360 200 30 -c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p
mk $in/vp9.webm 640 360 200 30 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 240 -b:v 1M
mk $in/a.gif 480 270 200 25 -c:v gif
if [[ ! -f $in/phone.mp4 ]]; then mk $in/phone-coded.mp4 640 360 100 30 -c:v libx264 -preset veryfast -g 5 -pix_fmt yuv420p; $ff -i $in/phone-coded.mp4 -c copy -metadata:s:v:0 rotate=90 $in/phone.mp4; fi
[[ -f $in/s10.jpg ]] || $ff -f lavfi -i testsrc2=size=640x360:rate=25 -frames:v 10 -q:v 3 "$in/s%02d.jpg"
[[ -f $in/p.png ]] || $ff -f lavfi -i testsrc2=size=320x200 -frames:v 1 $in/p.png
run() { local name=$1; shift; "$conv" "$@" --quiet -o "$out/$name" >"$out/$name.stdout" 2>"$out/$name.stderr"; echo $? >"$out/$name.rc"; }
run mjpeg.qla $in/m480.avi --frames 90 --method zoom-pan --dither burkes
run h264.qla $in/h.mp4 --frames 90 --method zoom-pan --dither burkes
run hevc.qla $in/hevc.mkv --frames 90 --method zoom-pan --dither burkes
run vp9.qla $in/vp9.webm --frames 90 --method zoom-pan --dither burkes
run gif.qla $in/a.gif --frames 90 --method zoom-pan --dither burkes
run phone.qla $in/phone.mp4 --frames 90 --method zoom-pan --dither burkes
run stills.qla $(ls $in/s*.jpg) --frames 90 --method zoom-pan --dither burkes
run h264-end.qla $in/h.mp4 --frames 90 --method zoom-pan --dither burkes --end 0,94,640,267@300
run last.qla $in/h.mp4 --frames 1 --start 0,0,640,173@300 --end 0,0,640,173@300
run still.qll $in/p.png
run dissolve.qla $in/m480.avi --frames 40 --method dissolve
run defaults.qla $in/m480.avi
run export.qla $in/h.mp4 --frames 30 --export-gif $out/export.gif --export-apng $out/export.png --export-scale 2
run effect.qla $in/m480.avi --frames 20 --effect contrast --strength 300 --dither floyd-steinberg --serpentine --colour 3,1,0
run text.qla $in/m480.avi --frames 20 --text "AB\\nC" --size 14 --bold --decoration outline --at 10,5 --text-frames 3-10
run stable.qla $in/h.mp4 --frames 30 --dither atkinson --stable --method wipe-right --there-and-back
run mixed.qla $in/p.png $in/m480.avi $in/s01.jpg --frames 45 --method wipe-down --start 10,10,213,65@1
# the usage text
"$conv" --help >"$out/help.txt" 2>&1; echo $? >"$out/help.rc"
run missing.qla $in/nope.avi
run bad.qla $in/m480.avi --frames 0
# the panel-file front end: --info, --thumbnail, and the frames as PNG pictures
"$conv" --info "$out/still.qll" >"$out/info-still.txt" 2>&1; echo $? >"$out/info-still.rc"
"$conv" --info "$out/stable.qla" >"$out/info-anim.txt" 2>&1; echo $? >"$out/info-anim.rc"
"$conv" --info "$in/p.png" >"$out/info-bad.txt" 2>&1; echo $? >"$out/info-bad.rc"
"$conv" --info "$in/nope.qla" >"$out/info-missing.txt" 2>&1; echo $? >"$out/info-missing.rc"
"$conv" --thumbnail "$out/stable.qla" "$out/thumb.png" --size 100 >"$out/thumb.stdout" 2>"$out/thumb.stderr"; echo $? >"$out/thumb.rc"
"$conv" --thumbnail "$in/nope.qla" "$out/thumb-missing.png" >"$out/thumb-missing.stdout" 2>"$out/thumb-missing.stderr"; echo $? >"$out/thumb-missing.rc"
run pngs.qla $in/m480.avi --frames 5 --colour 2,1,0 --export-png "$out/pngs"
for f in "$out"/pngs/*; do cp "$f" "$out/pngs-${f##*/}"; done
