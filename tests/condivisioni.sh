#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# End to end, on network shares and FUSE mounts (root), with real servers on
# 127.0.0.1 that the section starts and stops: OpenSSH's sshd, its folders
# mounted by sshfs (once with hard links, once without), and Samba's smbd,
# its share mounted by smbnetfs; beside them exFAT through exfat-fuse and a
# folder of the local disk. On each: one file seen through the mount of its
# own folder, and through a hard link, is never lost; two loops of numbered
# copies at once each get their own names; a replacing move from another
# file system; and, on sshfs, signals during a copy. Each server and mount
# says on a line that it is up, or why it is skipped.
# Usage: condivisioni.sh PATH_TO_TOLBEX
. "$(dirname "$0")/lib.sh" "$1"
. "$(dirname "$0")/server.sh"

is_root "network shares and FUSE mounts" || {
  finish
  exit
}

# The places: a name, the folder the tool is given, and the folder a
# server shares (where the place is such a share).
names=() dirs=() shared=()
place() {
  names+=("$1")
  dirs+=("$2")
  shared+=("${3-}")
}

mkdir local && place local "$work/local"
mount_fs exfat "$work/exfat" && place exfat "$work/exfat"

# share_sshfs NAME [OPTION]: shares a new folder through sshd and mounts it.
share_sshfs() {
  mkdir -p "$work/srv_$1" "$work/$1"
  mount_sshfs "$work/srv_$1" "$work/$1" "${2-}" || {
    echo "skipped: $1 (sshfs cannot mount)"
    return 1
  }
  place "$1" "$work/$1" "$work/srv_$1"
  echo "$1 mounted by sshfs${2:+ -o $2}"
}
if start_sshd; then
  share_sshfs sshfs
  share_sshfs sshfs_nolink disable_hardlink
fi

# --- Samba's smbd, its share mounted by smbnetfs
if start_smbd "$work/srv_smb"; then
  if mount_smbnetfs "$work/smb"; then
    echo "smb mounted by smbnetfs"
    place smb "$work/smb/127.0.0.1/share" "$work/srv_smb"
  else
    echo "skipped: SMB (smbnetfs cannot mount the share)"
  fi
fi

shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
for ((p = 0; p < ${#names[@]}; p++)); do
  name=${names[p]} dir=${dirs[p]} srv=${shared[p]}

  # One file seen through the mount of its own folder: the server's folder
  # names the mount as f_old, so that the target is the source itself,
  # which the mount may not tell. Nothing is lost, and no run says it
  # renamed or copied.
  if [ -n "$srv" ]; then
    for opts in "-s" "-s -c" ""; do
      printf 'precious\n' >"$srv/f.txt"
      ln -sfn "$dir" "$srv/f_old"
      # shellcheck disable=SC2086
      (cd "$srv" && exec "$tool" $opts "-d'old/f'" f.txt >"$out" 2>"$err")
      [ "$(cat "$srv/f.txt" 2>/dev/null)" = precious ] &&
        ! grep -q '^Rinominato' "$out" && ok ||
        fail "$name: one file through the mount, '$opts': $(head -n 1 "$out")," \
          "f.txt: $(cat "$srv/f.txt" 2>&1)"
      rm -f "$srv/f_old"
    done
    rm -f "$srv"/.tolbex-* "$srv/f.txt"
  fi

  # One file under two hard links, where the place has them.
  printf 'linked\n' >"$dir/h.txt"
  if ln "$dir/h.txt" "$dir/h_x.txt" 2>/dev/null; then
    tolbex -s "-d'x'" "$dir/h.txt"
    [ "$(cat "$dir/h_x.txt" 2>/dev/null || cat "$dir/h.txt")" = linked ] && ok ||
      fail "$name: a hard link: $(head -n 1 "$out")"
  fi
  rm -f "$dir/h.txt" "$dir/h_x.txt"

  # Two loops of 50 numbered copies of one file at once: every run reports
  # its own name, and no copy replaces another.
  printf 'source\n' >"$dir/q.txt"
  loop_pids=()
  for k in 1 2; do
    for ((r = 0; r < 50; r++)); do
      line=$("$tool" -c -n "$dir/q.txt" 2>/dev/null)
      printf '%s\n' "${line%%$'\r'*}"
    done >"$work/loop$k" &
    loop_pids+=($!)
  done
  wait "${loop_pids[@]}"
  done_runs=$(cat "$work/loop1" "$work/loop2" | grep -c '^Copiato file origine in ')
  distinct=$(cat "$work/loop1" "$work/loop2" | grep '^Copiato' | sort -u | wc -l)
  files=$(find "$dir" -maxdepth 1 -name 'q_*.txt' | wc -l)
  [ "$done_runs" = 100 ] && [ "$distinct" = 100 ] && [ "$files" = 100 ] && ok ||
    fail "$name: two loops of copies: $done_runs done, $distinct names, $files files"
  rm -f "$dir"/q*.txt "$work/loop1" "$work/loop2"

  # Where a name is reserved and renamed over (no exclusive rename, no hard
  # links), the reservation is told from another file by who it is; sshfs
  # tells a file by a number that lasts only while the kernel keeps it,
  # and keeps it while it is open. The run is held just before it looks at
  # the reservation again, the kernel's caches dropped there: the copy
  # takes the name, and nothing else is left.
  if [ "$name" = sshfs_nolink ] && command -v strace >/dev/null; then
    printf 'source\n' >"$dir/q.txt"
    strace -f -qq -o "$work/riserva.trace" "$tool" -c -n "$dir/q.txt" >/dev/null
    rm -f "$dir/q_001.txt"
    # "NAME N": the call before the first look at q_001.txt after it was
    # made by an exclusive create.
    at=$(awk '{ sub(/^[0-9]+ +/, "") }
         /^[a-z_0-9]+\(/ {
           name = $0; sub(/\(.*/, "", name); n[name]++
           if (made && /"q_001\.txt"/ && name ~ /stat/) { print last; exit }
           if (/"q_001\.txt"/ && /O_EXCL/ && !/ = -1/) made = 1
           last = name " " n[name] }' "$work/riserva.trace")
    drop_caches() { sync && echo 2 >/proc/sys/vm/drop_caches; }
    held drop_caches -e trace="${at% *}" \
      -e inject="${at% *}:signal=STOP:when=${at#* }" \
      -- "$tool" -c -n "$dir/q.txt" >"$out" 2>"$err"
    if [ -z "$at" ] || [ "$held" != 1 ]; then
      fail "$name: the reservation, caches dropped: not held ($at)"
    elif [ "$rc" = 0 ] && printf '%s%s' "$(copied "$dir/q_001.txt")" \
      "$nl$nl" | cmp -s - "$out" &&
      [ "$(ls -A "$dir" | xargs)" = "q.txt q_001.txt" ]; then
      ok
    else
      fail "$name: the reservation, caches dropped at $at: $(head -n 1 \
        "$out"), $(ls -A "$dir" | xargs)"
    fi
    rm -f "$dir"/q*.txt "$work/riserva.trace"
  fi

  # A replacing move from another file system (/dev/shm) onto the place.
  printf 'new\n' >"$shm/a.txt"
  printf 'old\n' >"$dir/t.txt"
  ln -sfn "$dir" "$shm/a_x"
  tolbex -s "-d'x/t'" "$shm/a.txt"
  expect "$name: a replacing move onto it" 0 "$(renamed "$shm/a_x/t.txt")$nl$nl"
  [ "$(cat "$dir/t.txt")" = new ] && [ ! -e "$shm/a.txt" ] &&
    [ -z "$(ls -A "$dir" | grep '^\.tolbex-')" ] && ok ||
    fail "$name: a replacing move onto it: $(ls -A "$dir" | xargs)"
  rm -f "$dir/t.txt" "$shm/a_x"

  # Signals during a copy onto a FUSE mount without unnamed files: the
  # named temporary goes, and the run ends with the signal.
  if [ "$name" = sshfs ]; then
    head -c 300M /dev/zero >"$work/big.dat"
    ln -sfn "$dir" "$work/big_z"
    for signal in QUIT USR1 ALRM; do
      interrupt "$signal" -c "-d'z/big'" "$work/big.dat"
      [ "$sent" = none ] && continue
      [ "$sent" = 1 ] && [ "$rc" -gt 128 ] && [ -z "$(ls -A "$dir")" ] && ok ||
        fail "$name: SIG$signal during a copy: exit $rc, left $(ls -A "$dir" | xargs)"
      rm -f "$dir/big.dat"
    done
    rm -f "$work/big.dat" "$work/big_z"
  fi
done
rm -r "$shm"

finish
