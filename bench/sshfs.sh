#!/usr/bin/env bash
# The number search on sshfs, a file system whose lookups go to a server:
# the tool, and the tool made to only probe and to list (tolbex_ricerca),
# each numbering a copy of a file among 1,000, 10,000 and 100,000 numbered
# names, cold (sshfs mounted anew and the kernel's caches dropped) and warm
# (the same run again). Starts OpenSSH's sshd on 127.0.0.1 for the while.
# Prints a Markdown table of the medians of ROUNDS (3) rounds, in ms.
# Usage: bench/sshfs.sh   (as root, after: cmake --workflow --preset release)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ricerca=$root/build/release/tolbex_ricerca
[ -x "$ricerca" ] || { echo "build it first: cmake --workflow --preset release" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "run as root: it mounts and drops caches" >&2; exit 1; }
. "$root/tests/lib.sh" "$root/build/release/tolbex"
. "$root/tests/server.sh"
rounds=${ROUNDS:-3}
start_sshd >/dev/null || exit 1
mkdir srv mnt
sizes=(1000 10000 100000)
for n in "${sizes[@]}"; do
  mkdir "srv/d$n" && printf 'dati\n' >"srv/d$n/questo.txt"
  (cd "srv/d$n" && for ((i = 1; i <= n; i++)); do printf -v f 'questo_%03X.txt' "$i"; : >"$f"; done)
done
mount_sshfs "$work/srv" "$work/mnt" || exit 1

# ms COMMAND...: runs COMMAND and prints how long it took, in ms; the copy
# it made goes again.
ms() {
  local t0 t1 line
  t0=$(date +%s%N)
  line=$("$@")
  t1=$(date +%s%N)
  line=${line#*\"}
  rm -f "mnt/${line%%\"*}"
  awk -v d=$((t1 - t0)) 'BEGIN { printf "%.1f\n", d / 1e6 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| names | run | tolbex | probing alone | listing |"
echo "|---|---|---|---|---|"
for n in "${sizes[@]}"; do
  cold=() warm=()
  for ((r = 0; r < rounds; r++)); do
    c=() w=()
    for variant in tolbex sonde elenco; do
      case $variant in
        tolbex) run=("$tool") ;;
        *) run=("$ricerca" "$variant") ;;
      esac
      umount_last && sync && echo 3 >/proc/sys/vm/drop_caches &&
        mount_sshfs "$work/srv" "$work/mnt" || exit 1
      c+=("$(ms "${run[@]}" -c -n "mnt/d$n/questo.txt")")
      w+=("$(ms "${run[@]}" -c -n "mnt/d$n/questo.txt")")
    done
    cold+=("${c[*]}") warm+=("${w[*]}")
  done
  for kind in cold warm; do
    declare -n rows=$kind
    cols=()
    for k in 1 2 3; do
      cols+=("$(median $(printf '%s\n' "${rows[@]}" | cut -d ' ' -f "$k"))")
    done
    echo "| $n | $kind | ${cols[0]} | ${cols[1]} | ${cols[2]} |"
    unset -n rows
  done
done
