#!/usr/bin/env bash
# Paired timing of two commands with public tools: A and B run in turn N times (A, B, A, B, ...),
# each under /usr/bin/time; prints each one's median wall, CPU (user + system) and peak memory, and
# the median of the per-pair ratios A/B, so that a noisy machine slows both sides of a pair alike.
#   bench/paired.sh [-n N] 'A command' 'B command'
set -euo pipefail
runs=5
if [[ "${1:-}" == "-n" ]]; then runs=$2; shift 2; fi
[[ $# -eq 2 ]] || { echo "usage: $0 [-n N] 'A command' 'B command'" >&2; exit 2; }
a=$1 b=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
one() {  # command, file to append "wall cpu peakKiB" to
  /usr/bin/time -o "$out/t" -f '%e %U %S %M' bash -c "$1" >/dev/null 2>&1 || true
  awk '{printf "%s %.3f %s\n", $1, $2 + $3, $4}' "$out/t" >>"$2"
}
for ((i = 0; i < runs; i++)); do
  one "$a" "$out/a"
  one "$b" "$out/b"
done
python3 - "$out/a" "$out/b" <<'PY'
import statistics, sys
a = [list(map(float, l.split())) for l in open(sys.argv[1])]
b = [list(map(float, l.split())) for l in open(sys.argv[2])]
med = lambda xs: statistics.median(xs)
for name, rows in (("A", a), ("B", b)):
    print(f"{name}: wall {med(r[0] for r in rows):.3f} s, cpu {med(r[1] for r in rows):.3f} s, "
          f"peak {med(r[2] for r in rows) / 1024:.1f} MiB")
def ratio(k):
    pairs = [x[k] / y[k] for x, y in zip(a, b) if y[k] > 0]
    return f"{med(pairs):.3f}" if pairs else "n/a"
print(f"A/B (median of pairs): wall {ratio(0)}, cpu {ratio(1)}, peak {ratio(2)} ({len(a)} pairs)")
PY
