#!/usr/bin/env bash
# Kills picvane-convert at random moments of a run that writes every kind of output (panel file,
# GIF, APNG, PNG frames) over an older set, and checks after each kill that every output is the old
# file or the complete new one and that nothing else was left beside them or in the temporary
# folder. Run by hand (not part of the tests):
#
#   bench/kill_rounds.sh [build/release] [ROUNDS] [SIGNALS]
#
# ROUNDS defaults to 200 and SIGNALS to "KILL INT TERM HUP" (one round each in turn). A name that is
# not UTF-8 is among the outputs, so the private folder of links is made in every run. Prints one
# line per signal: rounds, torn outputs, names left beside the outputs, names left in the temporary
# folder, rounds that left a set of old and new outputs mixed, and the names still left (beside the
# outputs or in the temporary folder) once the next run, which puts the old set back over the same
# outputs, has ended.
set -euo pipefail
export LC_ALL=C
build=${1:-build/release}
rounds=${2:-200}
signals=${3:-KILL INT TERM HUP}
convert=$(realpath "$build/bin/picvane-convert")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/out" "$work/new"
cd "$work"

ffmpeg -loglevel error -f lavfi -i testsrc=size=640x360:rate=25 -frames:v 120 -c:v mpeg4 -q:v 4 in.mp4
out_gif=$(printf 'out/\377.gif')
run() {  # run DIR COLOUR: one run with every output in DIR (exec'd: in the background its PID is $!)
  exec "$convert" in.mp4 --frames 90 --colour "$2" --method zoom-pan --dither floyd-steinberg \
    -o "$1/out.qla" --export-gif "$1/$(basename "$out_gif")" --export-apng "$1/out.png" \
    --export-png "$1/frames" -q
}
(run out 1,1,1)
(run new 3,3,3)
sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
sums out >old.sums
sums new >new.sums
# The length of a full run: the middle one of three (the machine may be busy).
times=()
for _ in 1 2 3; do
  start=$(date +%s%N)
  (run new 3,3,3)
  times+=($((($(date +%s%N) - start) / 1000000)))
done
full_ms=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
echo "a full run: $full_ms ms (of ${times[*]}); $rounds rounds" >&2

# The names in out/ that are not outputs: temporaries, files of a hidden folder of frames, empty folders.
visible_names() {
  comm -13 <(cut -c69- old.sums | sort) \
    <(cd out && find . -mindepth 1 ! -type d | cut -c3- | sort; find . -mindepth 1 -type d -empty | cut -c3- | sort) |
    sort
}
declare -A n torn visible leftover mixed stays
for s in $signals; do n[$s]=0; torn[$s]=0; visible[$s]=0; leftover[$s]=0; mixed[$s]=0; stays[$s]=0; done
read -r -a kinds <<<"$signals"
for ((r = 0; r < rounds; ++r)); do
  s=${kinds[r % ${#kinds[@]}]}
  delay_ms=$((RANDOM % (full_ms + 50)))
  (run out 3,3,3) &
  pid=$!
  sleep "$(printf '0.%03d' "$delay_ms")" 2>/dev/null || sleep "$((delay_ms / 1000))"
  kill -s "$s" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  n[$s]=$((n[$s] + 1))
  old=0 new=0
  # The outputs' names: each the old file or the complete new one.
  while read -r name; do
    sum=$(sha256sum <"out/$name" 2>/dev/null | cut -c1-64) || sum=missing
    if grep -qxF "$sum  ./$name" old.sums; then
      old=$((old + 1))
    elif grep -qxF "$sum  ./$name" new.sums; then
      new=$((new + 1))
    else
      torn[$s]=$((torn[$s] + 1))
      echo "round $r ($s): $name is neither old nor new" >&2
    fi
  done < <(cut -c69- old.sums)
  # Anything else beside them is a temporary someone can see.
  while read -r name; do
    [ -n "$name" ] || continue
    visible[$s]=$((visible[$s] + 1))
    echo "round $r ($s): left beside the outputs: $name" >&2
  done < <(visible_names)
  while read -r name; do
    [ -n "$name" ] || continue
    leftover[$s]=$((leftover[$s] + 1))
    echo "round $r ($s): left in the temporary folder: $name" >&2
  done < <(cd "$TMPDIR" && find . -mindepth 1 -maxdepth 1 | cut -c3-)
  [ "$old" -gt 0 ] && [ "$new" -gt 0 ] && mixed[$s]=$((mixed[$s] + 1))
  # The next round starts from the old set again, made over what the kill left; what that later run
  # leaves of it stays for good.
  (run out 1,1,1)
  while read -r name; do
    [ -n "$name" ] || continue
    stays[$s]=$((stays[$s] + 1))
    echo "round $r ($s): left after the next run: $name" >&2
  done < <(visible_names; cd "$TMPDIR" && find . -mindepth 1 -maxdepth 1 | cut -c3- | sed 's|^|tmp/|')
  rm -rf "${TMPDIR:?}"/* out && mkdir out && (run out 1,1,1)
done
printf '%-5s %7s %6s %8s %9s %6s %10s\n' signal rounds torn visible tmp-left mixed after-next
for s in $signals; do
  printf '%-5s %7d %6d %8d %9d %6d %10d\n' "$s" "${n[$s]}" "${torn[$s]}" "${visible[$s]}" "${leftover[$s]}" \
    "${mixed[$s]}" "${stays[$s]}"
done
