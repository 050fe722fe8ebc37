#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Times the release build of tolbex against its floor (a static C program
# that makes only the system calls the job needs: bench/pavimento.c) and
# against the best GNU peer, on the same jobs, with hyperfine; the number
# search also against the tool made to only probe and to list
# (tolbex_ricerca). Prints a
# Markdown table with the goals, met or by how much not, then runs the
# micro-benchmarks.
# Usage: bench/compare.sh   (after: cmake --workflow --preset release)
# ROUNDS (3) sets how many rounds each row gets, the order of its commands
# turning round each time; the table shows the median of the rounds' means.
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

# The tool with the number search's choice made for it: probes alone, or a
# listing once its first probes are timed.
ricerca=$root/build/release/tolbex_ricerca
sonde="$ricerca sonde"
elenco="$ricerca elenco"

# On disk, not tmpfs: the folder as users have it.
work=$(mktemp -d /var/tmp/tolbex-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
floor=$work/pavimento
cc -O2 -static -o "$floor" "$root/bench/pavimento.c"

# numbered DIR COUNT FORMAT: COUNT empty files named by printf FORMAT.
numbered() {
  mkdir -p "$1"
  seq 1 "$2" | awk -v f="$3" '{ printf f "\n", $1 }' | (cd "$1" && xargs touch)
}

# median: the middle of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# measure RUNS PREP CMD...: the mean time of each CMD in ms, one per line,
# in the order given: the median over ROUNDS hyperfine runs, each with the
# commands turned round by one more place. With column=4, each run's
# median in place of its mean.
column=2
measure() {
  local runs=$1 prep=$2 r i
  shift 2
  local cmds=("$@") n=$#
  local -a times
  for ((r = 0; r < rounds; r++)); do
    local args=()
    for ((i = 0; i < n; i++)); do
      args+=(--prepare "$prep" "${cmds[(i + r) % n]}")
    done
    hyperfine -N -w 2 -r "$runs" --export-csv round.csv "${args[@]}" >/dev/null
    for ((i = 0; i < n; i++)); do
      times[(i + r) % n]+="$(awk -F, -v l=$((i + 2)) -v c=$column 'NR == l { print $c * 1000 }' round.csv) "
    done
  done
  for ((i = 0; i < n; i++)); do
    printf '%s\n' ${times[i]} | median
  done
}

rows=()
# row NAME TOLBEX FLOOR PEER GOAL: a table row, times in ms ("" for none).
row() {
  rows+=("$(awk -v n="$1" -v t="$2" -v f="$3" -v p="$4" -v g="$5" 'BEGIN {
    printf "| %s | %.2f | %s | %s | %s | %s | %s |", n, t,
      f == "" ? "" : sprintf("%.2f", f), p == "" ? "" : sprintf("%.2f", p),
      f == "" ? "" : sprintf("%.2f", t / f), p == "" ? "" : sprintf("%.2f", t / p), g }')")
  echo "${rows[-1]}" >&2
}
# verdict RATIO LIMIT: "met" or by how much not.
verdict() {
  awk -v r="$1" -v l="$2" 'BEGIN {
    if (r <= l) printf "met"; else printf "not met by %.0f%%", (r / l - 1) * 100 }'
}

mkdir e d
head -c 1G /dev/urandom >big

# One numbered rename in an empty folder.
mapfile -t t < <(measure 300 'bash -c "rm -f e/f_001; : > e/f"' \
  "$tool -n e/f" "$floor numera e/f" "mv e/f e/f_001")
row "one numbered rename, empty folder (mv)" "${t[0]}" "${t[1]}" "${t[2]}" \
  "≤ 1.05 × floor: $(verdict "$(awk -v a="${t[0]}" -v b="${t[1]}" 'BEGIN { print a / b }')" 1.05)"

# A date rename, under a UTF-8 locale.
export LANG=C.UTF-8
mapfile -t t < <(measure 300 'bash -c "rm -f d/f_*.txt; : > d/f.txt"' \
  "$tool -d d/f.txt" "$floor data d/f.txt" \
  "sh -c 'mv d/f.txt \"d/f_\$(date +%Y%m%d).txt\"'")
row "date rename -d, LANG=C.UTF-8 (shell and date)" "${t[0]}" "${t[1]}" "${t[2]}" \
  "≤ 1.10 × floor: $(verdict "$(awk -v a="${t[0]}" -v b="${t[1]}" 'BEGIN { print a / b }')" 1.10)"

# The number search at five sizes, against probing alone and one listing.
searches=()
for n in 10 100 1000 10000 100000; do
  next=$(printf '%03X' $((n + 1)))
  numbered "t$n" "$n" 'f_%03X' && : >"t$n/f"
  numbered "m$n" "$n" 'f.~%d~' && : >"m$n/f" && : >"m$n/g"
  runs=$((n >= 10000 ? 40 : 200))
  mapfile -t t < <(measure "$runs" \
    "bash -c '[ ! -e t$n/f_$next ] || mv t$n/f_$next t$n/f; [ ! -e m$n/f.~$((n + 1))~ ] || { mv m$n/f m$n/g; mv m$n/f.~$((n + 1))~ m$n/f; }'" \
    "$tool -n t$n/f" "$floor numera t$n/f" "mv --backup=numbered m$n/g m$n/f" \
    "$sonde -n t$n/f" "$elenco -n t$n/f")
  goal="within 10% of the cheaper: $(verdict "$(awk -v a="${t[0]}" -v p="${t[3]}" -v l="${t[4]}" 'BEGIN { print a / (p < l ? p : l) }')" 1.10)"
  case $n in
    1000) goal="$goal; ≤ 1.05 × floor: $(verdict "$(awk -v a="${t[0]}" -v b="${t[1]}" 'BEGIN { print a / b }')" 1.05); ≤ 0.5 × peer: $(verdict "$(awk -v a="${t[0]}" -v b="${t[2]}" 'BEGIN { print a / b }')" 0.5)" ;;
    100000) goal="$goal; ≤ 1.0 × peer: $(verdict "$(awk -v a="${t[0]}" -v b="${t[2]}" 'BEGIN { print a / b }')" 1.0)" ;;
  esac
  row "numbering, $n numbered files (mv --backup=numbered)" "${t[0]}" "${t[1]}" "${t[2]}" "$goal"
  searches+=("$(awk -v n="$n" -v a="${t[0]}" -v p="${t[3]}" -v l="${t[4]}" 'BEGIN {
    printf "| %d | %.2f | %.2f | %.2f | %s |", n, a, p, l, p < l ? "probing" : "listing" }')")
  rm -rf "t$n" "m$n"
done

# The number search at scale: a numbered copy among 100,000 and 1,000,000
# numbered names on tmpfs, and, as root, on ext4 and xfs in loop images;
# against the floor's probing alone and listing alone (pavimento sonde and
# elenco, each then making the tool's copy) and the tool made to only probe
# or list. Medians of 7 runs, the median of the rounds.
scale=()
# many DIR COUNT: COUNT empty files q_001.txt ... in DIR, and q.txt.
many() {
  mkdir -p "$1"
  seq 1 "$2" | awk '{ printf "q_%03X.txt\n", $1 }' | (cd "$1" && xargs touch q.txt)
}
places=("tmpfs:$(mktemp -d /dev/shm/tolbex-scala.XXXXXX)")
loops=()
if [ "$(id -u)" = 0 ]; then
  for fs in ext4 xfs; do
    img=$work/$fs.img
    mnt=$work/mnt-$fs
    truncate -s 4G "$img" && mkdir "$mnt" || continue
    case $fs in
      ext4) mkfs.ext4 -q -F -N 2200000 "$img" ;;
      xfs) mkfs.xfs -q -f -i maxpct=50 "$img" ;;
    esac >/dev/null 2>&1 && mount -o loop "$img" "$mnt" &&
      { loops+=("$mnt"); places+=("$fs (loop image):$mnt"); } ||
      echo "skipped: $fs, whose image could not be made or mounted" >&2
  done
else
  echo "skipped: the ext4 and xfs rows of the number search at scale, which mount loop images as root" >&2
fi
trap 'for m in "${loops[@]}"; do umount "$m"; done; rm -rf "$work" "${places[0]#*:}"' EXIT
for place in "${places[@]}"; do
  dir=${place#*:}
  for n in 100000 1000000; do
    many "$dir/s$n" "$n"
    next=$(printf 'q_%03X.txt' $((n + 1)))
    column=4
    mapfile -t t < <(measure 7 "rm -f $dir/s$n/$next" \
      "$tool -c -n $dir/s$n/q.txt" "$floor sonde $dir/s$n/q.txt" \
      "$floor elenco $dir/s$n/q.txt" "$sonde -c -n $dir/s$n/q.txt" \
      "$elenco -c -n $dir/s$n/q.txt")
    column=2
    scale+=("$(awk -v p="${place%%:*}" -v n="$n" -v a="${t[0]}" -v s="${t[1]}" \
      -v l="${t[2]}" -v ts="${t[3]}" -v tl="${t[4]}" 'BEGIN {
      c = s < l ? s : l
      printf "| %s | %d | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f |", p, n, a,
        s, l, ts, tl, a / c }')")
    echo "${scale[-1]}" >&2
    rm -rf "${dir:?}/s$n"
  done
done

# A copy of 1 GiB.
mapfile -t t < <(measure 3 'rm -f big_001' "$tool -c -n big" \
  "$floor copia big" "cp big big_001")
row "copy of 1 GiB (cp)" "${t[0]}" "${t[1]}" "${t[2]}" \
  "≤ 1.05 × peer: $(verdict "$(awk -v a="${t[0]}" -v b="${t[2]}" 'BEGIN { print a / b }')" 1.05)"

# What a power cut must not lose, 1 MiB each: a replacing copy (-s -c) and
# a move to another file system (from /dev/shm), each on the disk before the
# old file goes; cp and mv, which do not wait for the disk, for reference.
head -c 1M /dev/urandom >s && cp s s_x
shm=$(mktemp -d /dev/shm/tolbex-bench.XXXXXX)
trap 'for m in "${loops[@]}"; do umount "$m"; done; rm -rf "$work" "$shm" "${places[0]#*:}"' EXIT
mkdir v && ln -s "$work/v" "$shm/s_x"
# hyperfine splits a command as a shell would: the double quotes keep the
# apostrophes for the tool, whose 'x' is text, not a token.
mapfile -t t < <(measure 100 true "$tool -s -c \"-d'x'\" s" \
  "$floor sostituisci s s_x" "sh -c 'cp s s.tmp && mv s.tmp s_x'")
row "durable replacing copy of 1 MiB, -s -c (cp and mv)" "${t[0]}" "${t[1]}" "${t[2]}" \
  "≤ 1.10 × floor: $(verdict "$(awk -v a="${t[0]}" -v b="${t[1]}" 'BEGIN { print a / b }')" 1.10)"
mapfile -t t < <(measure 100 "bash -c 'rm -f v/s; cp s $shm/s'" \
  "$tool \"-d'x/s'\" $shm/s" "$floor sposta $shm/s v/s" "mv $shm/s v/s")
row "durable move of 1 MiB from /dev/shm (mv)" "${t[0]}" "${t[1]}" "${t[2]}" \
  "≤ 1.10 × floor: $(verdict "$(awk -v a="${t[0]}" -v b="${t[1]}" 'BEGIN { print a / b }')" 1.10)"

# Eight loops of 200 numbered copies of one file at once. cp keeps each
# earlier copy as copia.~N~, but is not safe in a race: runs fail, and runs
# that pick the same N replace each other's backups.
corsa=$root/bench/corsa.sh
mapfile -t t < <(measure 1 true "$corsa $tool r" "$corsa cp r")
row "race: 8 × 200 numbered copies of one file (cp --backup=numbered)" \
  "${t[0]}" "" "${t[1]}" ""
race_tolbex=$("$corsa" "$tool" r)
race_cp=$("$corsa" cp r)

# peak COMMAND...: the median peak resident size of five runs, in KiB.
peak() {
  local i
  for i in 1 2 3 4 5; do
    : >e/f
    rm -f e/f_001
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
  done | median
}
pt=$(peak "$tool" -n e/f)
pf=$(peak "$floor" numera e/f)
pm=$(peak mv e/f e/f_001)
rows+=("$(awk -v a="$pt" -v f="$pf" -v b="$pm" 'BEGIN {
  printf "| peak memory of a numbered rename, KiB (mv) | %d | %d | %d | %.2f | %.2f | ≤ 0.5 × peer: %s |",
    a, f, b, a / f, a / b, a / b <= 0.5 ? "met" : "not met" }')")

echo
echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores of" \
  "$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)," \
  "Linux $(uname -r), $(df -T . | awk 'NR == 2 { print $2 }'); medians of" \
  "$rounds rounds, hyperfine $(hyperfine --version | cut -d' ' -f2); times in ms."
echo
echo "| Job | tolbex | floor | peer | tolbex / floor | tolbex / peer | goal |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "In the race (1,600 runs, each to leave one more file): tolbex" \
  "$race_tolbex, cp --backup=numbered $race_cp."
echo
echo "The number search, ms: the tool against the tool made to only probe and to"
echo "list (tolbex_ricerca)."
echo
echo "| numbered files | tolbex | probing alone | listing | cheaper |"
echo "|---|---|---|---|---|"
printf '%s\n' "${searches[@]}"
echo
echo "The number search at scale, ms, medians of 7 runs: a numbered copy among"
echo "N numbered names; C sonde and C elenco the floors (probing alone and"
echo "listing alone), sonde and elenco the tool made to only probe or list."
echo
echo "| file system | names | tolbex | C sonde | C elenco | sonde | elenco | tolbex ÷ the cheaper floor |"
echo "|---|---|---|---|---|---|---|---|"
printf '%s\n' "${scale[@]}"
echo
"$bench" --benchmark_min_time=0.2 2>/dev/null
