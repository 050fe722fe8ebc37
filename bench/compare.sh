#!/usr/bin/env bash
# Times the release build of tolbex against GNU mv and cp on the same jobs,
# side by side with hyperfine, then runs the micro-benchmarks. Prints the
# medians and their ratios as a Markdown table, as the README shows it.
# Usage: bench/compare.sh   (after: cmake --workflow --preset release)
# ROUNDS (3) sets how many rounds each pair gets, in alternating order; the
# table shows the median of the rounds' medians.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$root/build/release/tolbex
bench=$root/build/release/tolbex_bench
rounds=${ROUNDS:-3}

for p in hyperfine time gcc libc6-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    [ "$(id -u)" = 0 ] || { echo "missing package $p, run as root" >&2; exit 1; }
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y \
      --no-install-recommends "$p"
  fi
done
[ -x "$tool" ] || { echo "build it first: cmake --workflow --preset release" >&2; exit 1; }

# On disk, not tmpfs: the folder as users have it.
work=$(mktemp -d /var/tmp/tolbex-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# numbered DIR COUNT FORMAT: COUNT empty files named by printf FORMAT.
numbered() {
  mkdir -p "$1"
  seq 1 "$2" | awk -v f="$3" '{ printf f "\n", $1 }' | (cd "$1" && xargs touch)
}

# median: the middle of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

rows=()
# pair NAME RUNS TARGET PREP_A CMD_A PREP_B CMD_B: medians over ROUNDS
# rounds of hyperfine, A and B alternating in order; adds a table row.
pair() {
  local name=$1 runs=$2 target=$3 prep_a=$4 cmd_a=$5 prep_b=$6 cmd_b=$7
  local a=() b=() r
  for ((r = 1; r <= rounds; r++)); do
    if ((r % 2)); then
      hyperfine -N -w 2 -r "$runs" --export-csv round.csv \
        --prepare "$prep_a" "$cmd_a" --prepare "$prep_b" "$cmd_b" >/dev/null
      a+=("$(awk -F, 'NR == 2 { print $4 }' round.csv)")
      b+=("$(awk -F, 'NR == 3 { print $4 }' round.csv)")
    else
      hyperfine -N -w 2 -r "$runs" --export-csv round.csv \
        --prepare "$prep_b" "$cmd_b" --prepare "$prep_a" "$cmd_a" >/dev/null
      b+=("$(awk -F, 'NR == 2 { print $4 }' round.csv)")
      a+=("$(awk -F, 'NR == 3 { print $4 }' round.csv)")
    fi
  done
  local ma mb
  ma=$(printf '%s\n' "${a[@]}" | median)
  mb=$(printf '%s\n' "${b[@]}" | median)
  rows+=("$(awk -v n="$name" -v a="$ma" -v b="$mb" -v t="$target" 'BEGIN {
    printf "| %s | %.2f ms | %.2f ms | %.2f | %s |", n, a * 1000, b * 1000, a / b, t }')")
  echo "${rows[-1]}" >&2
}

# peak KIB CMD...: the median peak resident size of five runs, in KiB.
peak() {
  local i
  for i in 1 2 3 4 5; do
    : >m/f
    rm -f m/f_001
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
  done | median
}

mkdir e d m
numbered n1k/t 1000 'f_%03X' && : >n1k/t/f
numbered n1k/m 1000 'f.~%d~' && : >n1k/m/f && : >n1k/m/g
numbered n100k/t 100000 'f_%03X' && : >n100k/t/f
numbered n100k/m 100000 'f.~%d~' && : >n100k/m/f && : >n100k/m/g
head -c 1G /dev/urandom >big

pair "one numbered rename, empty folder" 300 "≤ 0.5" \
  'bash -c "rm -f e/f_001; : > e/f"' "$tool -n e/f" \
  'bash -c "rm -f e/f_001; : > e/f"' "mv e/f e/f_001"
# The floor: a static C program that only renames, against mv.
floor=$work/rinomina
cc -O2 -static -o "$floor" "$root/bench/rinomina.c"
pair "(floor) a static C program's rename" 300 "" \
  'bash -c "rm -f e/f_001; : > e/f"' "$floor e/f e/f_001" \
  'bash -c "rm -f e/f_001; : > e/f"' "mv e/f e/f_001"
pair "numbering, 1,000 numbered files (mv --backup=numbered)" 200 "≤ 0.5" \
  'bash -c "[ ! -e n1k/t/f_3E9 ] || mv n1k/t/f_3E9 n1k/t/f"' "$tool -n n1k/t/f" \
  'bash -c "[ ! -e n1k/m/f.~1001~ ] || { mv n1k/m/f n1k/m/g; mv n1k/m/f.~1001~ n1k/m/f; }"' \
  "mv --backup=numbered n1k/m/g n1k/m/f"
pair "numbering, 100,000 numbered files (mv --backup=numbered)" 30 "≤ 1" \
  'bash -c "[ ! -e n100k/t/f_186A1 ] || mv n100k/t/f_186A1 n100k/t/f"' "$tool -n n100k/t/f" \
  'bash -c "[ ! -e n100k/m/f.~100001~ ] || { mv n100k/m/f n100k/m/g; mv n100k/m/f.~100001~ n100k/m/f; }"' \
  "mv --backup=numbered n100k/m/g n100k/m/f"
pair "copy of 1 GiB (cp)" 3 "≤ 1.05" \
  'rm -f big_001' "$tool -c -n big" \
  'rm -f big_001' "cp big big_001"
pair "date rename (sh -c 'mv f \"f_\$(date +%Y%m%d).txt\"')" 300 "≤ 0.2" \
  'bash -c "rm -f d/f_*.txt; : > d/f.txt"' "$tool -d d/f.txt" \
  'bash -c "rm -f d/f_*.txt; : > d/f.txt"' "sh -c 'mv d/f.txt \"d/f_\$(date +%Y%m%d).txt\"'"
# Eight loops of 200 numbered copies of one file at once. cp keeps each
# earlier copy as copia.~N~, but is not safe in a race: runs fail, and runs
# that pick the same N replace each other's backups.
corsa=$root/bench/corsa.sh
pair "race: 8 × 200 numbered copies of one file (cp --backup=numbered)" 3 "" \
  true "$corsa $tool r" true "$corsa cp r"
race_tolbex=$("$corsa" "$tool" r)
race_cp=$("$corsa" cp r)
pt=$(peak "$tool" -n m/f)
pm=$(peak mv m/f m/f_001)
rows+=("$(awk -v a="$pt" -v b="$pm" 'BEGIN {
  printf "| peak memory of a numbered rename (mv) | %d KiB | %d KiB | %.2f | ≤ 0.5 |", a, b, a / b }')")

echo
echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores of" \
  "$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)," \
  "Linux $(uname -r), $(df -T . | awk 'NR == 2 { print $2 }'); medians of" \
  "$rounds rounds, hyperfine $(hyperfine --version | cut -d' ' -f2)."
echo
echo "| Job | tolbex | GNU tool | ratio | target |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "In the race (1,600 runs, each to leave one more file): tolbex" \
  "$race_tolbex, cp --backup=numbered $race_cp."
echo
"$bench" --benchmark_min_time=0.2 2>/dev/null
