#!/usr/bin/env bash
# End to end, copies cut short: a 1 GiB copy, a replacing copy and a move
# across file systems (to a tmpfs), each killed with SIGINT and with
# SIGKILL once its new file is open, leave nothing behind; where the file
# system has no unnamed files (exFAT, mounted as root), SIGINT, SIGTERM and
# SIGHUP remove the named one, and a target that appears meanwhile is never
# replaced.
# Usage: segnali.sh PATH_TO_TOLBEX
. "$(dirname "$0")/lib.sh" "$1"

mkdir cut && cd cut || exit 1
head -c 1G /dev/zero >big.dat
shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
ln -s "$shm" big_y
# interrupt SIGNAL ARGS...: runs the tool on ARGS, with every signal's
# default action, and sends it SIGNAL once its new file is open; rc is its
# exit status, and sent 1 when it was still at work when the signal went.
interrupt() {
  local signal=$1 pid i
  shift
  env --default-signal "$tool" "$@" >"$out" 2>"$err" &
  pid=$!
  for ((i = 0; i < 3000; i++)); do
    ls -l "/proc/$pid/fd" 2>/dev/null |
      grep -q -e ' (deleted)$' -e '/\.tolbex-' && break
    kill -0 "$pid" 2>/dev/null || break
  done
  case $(cut -d ' ' -f 3 "/proc/$pid/stat" 2>/dev/null) in
    "" | Z) sent=0 ;;
    *) sent=1 ;;
  esac
  kill "-$signal" "$pid" 2>/dev/null
  { wait "$pid"; } 2>/dev/null
  rc=$?
}
# size FILE: its size in bytes, or "none".
size() { stat -c %s "$1" 2>/dev/null || echo none; }
gib=1073741824
for signal in INT KILL; do
  while read -r target opts; do
    printf 'OLD\n' >big_x.dat
    # shellcheck disable=SC2086
    interrupt "$signal" $opts big.dat
    left=$(ls -A . "$shm" | grep -c '^\.tolbex-')
    case $(size "$target") in
      "$gib") done=1 ;;
      none | 4) done=0 ;;
      *) done=partial ;;
    esac
    [ "$done" = 1 ] || [ "$(size big.dat)" = "$gib" ] || done=lost
    if [ "$sent" = 0 ]; then
      # It ran to its end: it shows nothing of an interruption.
      echo "skipped: SIG$signal during $opts (the copy was done before" \
        "the signal came: exit status $rc)"
    elif [ "$rc" -le 128 ]; then
      fail "SIG$signal, $opts: not ended by the signal: exit status $rc"
    elif [ "$left" = 0 ] && [ "$done" != partial ] && [ "$done" != lost ]; then
      ok
    else
      fail "SIG$signal, $opts: $left temporaries, target $done"
    fi
    [ -e "$shm/big.dat" ] && mv "$shm/big.dat" big.dat
    rm -f big_001.dat
  done <<'CASES'
big_001.dat -c -n
big_x.dat -s -c -d'x'
big_y/big.dat -d'y/big'
CASES
done
rm big_y "$shm"/* 2>/dev/null
rmdir "$shm"

if mount_fs exfat "$PWD/ex"; then
  ln -s ex big_z
  for signal in INT TERM HUP; do
    interrupt "$signal" -c "-d'z/big'" big.dat
    # shellcheck disable=SC2012
    [ "$sent" = 1 ] && [ "$rc" -gt 128 ] && [ -z "$(ls -A ex)" ] && ok ||
      fail "SIG$signal on exFAT: exit $rc, left $(ls -A ex)"
    rm -f ex/big.dat
  done
  # A target that appears while a copy is written under its hidden name is
  # never replaced: a dated one stays and the copy fails; in place of a
  # numbered one the copy takes the next number.
  head -c 64M /dev/urandom >mid.dat
  cp mid.dat ex/n.dat
  ln -s ex mid_z
  while read -r target args source; do
    "$tool" -c "$args" "$source" >"$out" 2>"$err" &
    pid=$!
    for ((i = 0; i < 3000; i++)); do
      ls -A ex | grep -q '^\.tolbex-' && break
    done
    printf 'altrui\n' >"ex/$target"
    wait "$pid"
    rc=$?
    case $args in
      -n) expect "exFAT: a number taken during the copy" 0 \
        "$(copied ex/n_002.dat)$nl$nl" ;;
      *) expect "exFAT: a dated name taken during the copy" 0 \
        "Errore durante la copia in \"mid_z/mid.dat\".$nl$nl" ;;
    esac
    [ "$(cat "ex/$target")" = altrui ] && ! ls -A ex | grep -q '^\.tolbex-' &&
      ok || fail "exFAT, $args: $(ls -A ex | xargs)"
  done <<'CASES'
mid.dat -d'z/mid' mid.dat
n_001.dat -n ex/n.dat
CASES
  umount_last
fi
cd .. && rm -rf cut

finish
