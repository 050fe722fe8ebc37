#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# The number search on network shares, whose lookups and listings go to a
# server: sshfs (OpenSSH's sshd) and SMB (Samba's smbd, through smbnetfs),
# both on 127.0.0.1 for the while. On each, a numbered copy of a file among
# 1,000, 10,000 and 100,000 numbered names, cold (the share mounted anew and
# the kernel's caches dropped) and warm (just after a cold run of the tool,
# as the second run of a script's loop finds the share), by:
#   tolbex           the tool, which chooses how to search
#   sonde, elenco    the tool made to only probe, or to list the folder once
#                    its first probes are timed (tolbex_ricerca)
#   C sonde, elenco  the floors: bench/pavimento.c's sonde and elenco, which
#                    make the same copy with nothing but the search's calls
# Prints a Markdown table of the medians of ROUNDS (5) rounds, in ms, and
# the tool's time over the cheaper floor's.
# Usage: bench/condivisioni.sh   (as root, after: cmake --workflow --preset release)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ricerca=$root/build/release/tolbex_ricerca
[ -x "$ricerca" ] || { echo "build it first: cmake --workflow --preset release" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "run as root: it mounts and drops caches" >&2; exit 1; }
. "$root/tests/lib.sh" "$root/build/release/tolbex"
. "$root/tests/server.sh"
rounds=${ROUNDS:-5}
sizes=(${SIZES:-1000 10000 100000})
floor=$work/pavimento
cc -O2 -static -o "$floor" "$root/bench/pavimento.c" || exit 1

# The shares whose server started, each served from srv_NAME; remount
# mounts one anew on mnt, its folders of numbered names then under $dir.
shares=()
if start_sshd >/dev/null; then
  mkdir srv_sshfs
  shares+=(sshfs)
fi
if start_smbd "$work/srv_smb" >/dev/null; then
  shares+=(smb)
fi
[ "${#shares[@]}" -gt 0 ] || { echo "no share could be started" >&2; exit 1; }
mkdir mnt
remount() {
  [ "${#mounts[@]}" = 0 ] || umount_last || return 1
  # Cold is the share's: the programs themselves are read again at once.
  sync && echo 3 >/proc/sys/vm/drop_caches &&
    cat "$tool" "$ricerca" "$floor" >/dev/null || return 1
  case $1 in
    sshfs) mount_sshfs "$work/srv_sshfs" "$work/mnt" && dir=mnt ;;
    smb) mount_smbnetfs "$work/mnt" && dir=mnt/127.0.0.1/share ;;
  esac
}
for share in "${shares[@]}"; do
  for n in "${sizes[@]}"; do
    d=srv_$share/d$n
    mkdir "$d" && printf 'dati\n' >"$d/questo.txt"
    (cd "$d" && for ((i = 1; i <= n; i++)); do printf -v f 'questo_%03X.txt' "$i"; : >"$f"; done)
  done
done

# ms COMMAND...: runs COMMAND and prints how long it took, in ms; the copy
# it made goes again.
ms() {
  local t0 t1 line
  t0=$(date +%s%N)
  line=$("$@")
  t1=$(date +%s%N)
  line=${line#*\"}
  [ -n "$line" ] || { echo "failed: $*" >&2; exit 1; }
  rm -f "${line%%\"*}"
  awk -v d=$((t1 - t0)) 'BEGIN { printf "%.1f\n", d / 1e6 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

variants=(tolbex sonde elenco "C sonde" "C elenco")
echo "| share | names | run | tolbex | sonde | elenco | C sonde | C elenco | tolbex ÷ the cheaper floor |"
echo "|---|---|---|---|---|---|---|---|---|"
for share in "${shares[@]}"; do
  for n in "${sizes[@]}"; do
    cold=() warm=()
    for ((r = 0; r < rounds; r++)); do
      c=() w=()
      for variant in "${variants[@]}"; do
        case $variant in
          tolbex) run=("$tool" -c -n) ;;
          "C "*) run=("$floor" "${variant#C }") ;;
          *) run=("$ricerca" "$variant" -c -n) ;;
        esac
        remount "$share" || exit 1
        c+=("$(cd "$dir/d$n" && ms "${run[@]}" questo.txt)") || exit 1
        # Each warm run finds what the tool's run before it left: the
        # choice that run made decides what the share's caches hold.
        if [ "$variant" != tolbex ]; then
          remount "$share" && (cd "$dir/d$n" && ms "$tool" -c -n questo.txt) >/dev/null || exit 1
        fi
        w+=("$(cd "$dir/d$n" && ms "${run[@]}" questo.txt)") || exit 1
      done
      cold+=("${c[*]}") warm+=("${w[*]}")
    done
    for kind in cold warm; do
      declare -n rows=$kind
      cols=()
      for k in 1 2 3 4 5; do
        cols+=("$(median $(printf '%s\n' "${rows[@]}" | cut -d ' ' -f "$k"))")
      done
      ratio=$(awk -v t="${cols[0]}" -v a="${cols[3]}" -v b="${cols[4]}" \
        'BEGIN { printf "%.2f", t / (a < b ? a : b) }')
      printf '| %s | %s | %s | ' "$share" "$n" "$kind"
      printf '%s | ' "${cols[@]}"
      echo "$ratio |"
      unset -n rows
    done
  done
done
umount_last
