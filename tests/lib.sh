# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# What every end-to-end section shares. A section sources it with the path
# of the built tool as its first argument:
#   . "$(dirname "$0")/lib.sh" "$1"
# and ends with `finish`. TOLBEX_EMULATOR, when set, runs the tool (Wine for
# the Windows build); TOLBEX_WINDOWS=1 marks that build, so that a section
# leaves out what only a POSIX system can set up.
#
# Each section runs in a new scratch folder, $work, where the tool's
# standard output and error go to $out and $err. Checks count through
# files, so that a check inside a subshell or a pipeline counts as well.
# Whatever a section mounts or attaches is released when it ends, however
# it ends, and `finish` fails when something was not.
set -u
tool=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
emulator=${TOLBEX_EMULATOR:-}
# The command that starts the tool, through the emulator if there is one.
launch=(${emulator:+"$emulator"} "$tool")
windows=${TOLBEX_WINDOWS:-0}
[ "$windows" = 1 ] && module=tolbex.exe || module=tolbex
# script(1) runs its command through $SHELL, /bin/sh where it is unset;
# the commands given it are quoted by printf %q, which is bash's quoting.
export SHELL=$BASH

work=$(mktemp -d)
tally=$(mktemp -d)  # one line per check in passed and failed
: >"$tally/passed"
: >"$tally/failed"
out=$work/out
err=$work/err
mounts=()      # mounted by the section: unmounted, the last first
mount_loop=()  # for each of them, its loop device, or ""
servers=()     # process ids of the servers started by the section
release() {
  local i
  end_session
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null
    [ -z "${mount_loop[i]}" ] || losetup -d "${mount_loop[i]}" 2>/dev/null
  done
  mounts=()
  mount_loop=()
  for i in "${servers[@]}"; do
    kill "$i" 2>/dev/null
    wait "$i" 2>/dev/null
  done
  servers=()
}
# Only the section's own shell cleans up: bash runs this trap in a child it
# forked for a command (`tool &`) when a signal ends that child before it
# has become the command, and the child would take the section's folders
# away from under it.
section_shell=$BASHPID
cleanup() {
  [ "$BASHPID" = "$section_shell" ] || return 0
  release
  chattr -R -i -a "$work" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work" "$tally"
}
trap cleanup EXIT
cd "$work" || exit 1

ok() { echo >>"$tally/passed"; }
fail() {
  echo >>"$tally/failed"
  echo "FAIL: $*"
}

# within SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds, SECONDS at most; false when it never did. For what happens a
# moment after something else, waited for however busy the machine.
within() {
  local tenths
  for ((tenths = 0; tenths < $1 * 10; tenths++)); do
    "${@:2}" && return 0
    sleep 0.1
  done
  return 1
}

# Under Wine, the first program of a session starts Wine's own services
# (its driver host, plug-and-play, explorer), which take that program's
# standard error for theirs and may write there: seen, winedevice.exe's
# page fault in a run whose standard error had to stay empty. A session
# ends a few seconds after its last program, so which run starts one
# depends on the machine's speed. Here one program, held from the start of
# the section to its end, starts the session with a standard error of its
# own and keeps it, so that no run of the section's starts one.
session_holder=""
if [ "$windows" = 1 ] && [ -n "${TOLBEX_TIENI:-}" ]; then
  mkfifo "$tally/session.in" "$tally/session.out"
  : >"$tally/session.txt"
  (cd "$tally" && exec "$emulator" "$TOLBEX_TIENI" session.txt r \
    <session.in >session.out 2>session.err) &
  session_holder=$!
  exec {session_in}>"$tally/session.in" {session_out}<"$tally/session.out"
  read -r said <&"$session_out"
  if [ "${said%$'\r'}" != pronto ]; then
    fail "Wine's session did not start: $(cat "$tally/session.err")"
    exit 1
  fi
fi
# ended PID: true when the job PID has ended.
ended() { ! jobs -rp | grep -qx "$1"; }
# end_session: lets the program that holds Wine's session go, which it does
# at the end of its input; fails when it does not.
end_session() {
  [ -n "$session_holder" ] || return 0
  exec {session_in}>&- {session_out}<&-
  within 60 ended "$session_holder" || {
    fail "the holder of Wine's session did not end with its input"
    kill -KILL "$session_holder"
  }
  wait "$session_holder"
  session_holder=""
}

# work_released: true when no process and no loop device of the section's
# folder is left.
work_released() {
  ! pgrep -f -- "$work/" >/dev/null &&
    ! { losetup -a 2>/dev/null | grep -qF "$work/"; }
}

# finish: releases what the section mounted and attached, checks that
# nothing of it is left, says how many checks passed and failed, and
# fails when one did.
finish() {
  cd / || exit 1
  release
  if grep -qF " $work" /proc/mounts; then
    fail "mounts left: $(grep -F " $work" /proc/mounts)"
  fi
  # A FUSE daemon ends, and lets its loop device go, a moment after the
  # unmount; a server's helpers a moment after the server.
  within 60 work_released
  if pgrep -f -- "$work/" >/dev/null; then
    fail "processes left: $(pgrep -af -- "$work/")"
  fi
  if losetup -a 2>/dev/null | grep -qF "$work/"; then
    fail "loop devices left: $(losetup -a | grep -F "$work/")"
  fi
  local passed failed
  passed=$(wc -l <"$tally/passed")
  failed=$(wc -l <"$tally/failed")
  printf '%d passed, %d failed\n' "$passed" "$failed"
  [ "$failed" = 0 ]
}

# is_root: true as root; else says on a line that WHAT is skipped.
is_root() {
  [ "$(id -u)" = 0 ] && return 0
  echo "skipped: $* (needs root)"
  return 1
}

# has_locale LOCALE WHAT: true when LOCALE is installed; else says on a
# line that WHAT is skipped.
has_locale() {
  local listed
  listed=$(printf '%s' "$1" | tr 'A-Z' 'a-z' | tr -d -- '-')
  locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx -- "$listed" && return 0
  echo "skipped: $2 ($1 is not installed)"
  return 1
}

# mounted DIR [LOOP]: DIR was mounted, on the loop device LOOP if given.
mounted() {
  mounts+=("$1")
  mount_loop+=("${2-}")
}

# mount_fs TYPE DIR: makes DIR and mounts a new small file system of TYPE
# there: tmpfs, or exfat (exfat-fuse), xfs or btrfs on a loop device. Needs
# root; when it cannot, it says so on a line and fails.
mount_fs() {
  local type=$1 dir=$2 image loop=
  mkdir -p "$dir"
  is_root "the cases on $type" || return 1
  case $type in
    tmpfs) mount -t tmpfs -o size=64m tolbex-test "$dir" ;;
    *)
      image=$(mktemp -p "$work" "$type.XXXXXX") &&
        truncate -s 320M "$image" && case $type in
          exfat) mkfs.exfat "$image" ;;
          *) "mkfs.$type" -q "$image" ;;
        esac >/dev/null 2>&1 && loop=$(losetup -f --show "$image") && {
        case $type in
          exfat) mount.exfat-fuse "$loop" "$dir" ;;
          *) mount "$loop" "$dir" ;;
        esac >/dev/null 2>&1 || { losetup -d "$loop"; false; }
      }
      ;;
  esac || {
    echo "skipped: the cases on $type (cannot mount it here)"
    return 1
  }
  mounted "$dir" "$loop"
}
# umount_last: unmounts what was mounted last, and detaches its loop
# device.
umount_last() {
  umount "${mounts[-1]}" || return 1
  [ -z "${mount_loop[-1]}" ] || losetup -d "${mount_loop[-1]}"
  unset 'mounts[-1]' 'mount_loop[-1]'
}

# interrupt SIGNAL ARGS...: runs the tool on ARGS, with every signal's
# default action, and sends it SIGNAL as it first reads its source (the
# last of ARGS), its new file open: strace delivers the signal at that very
# call. rc is its exit status, and sent 1 when the tool reached that call,
# 0 when it did not, none (said on a line) where there is no strace. Under
# Wine SIGINT is the console's Ctrl+C.
interrupt() {
  local signal=$1 calls=copy_file_range,pread64,read trace=$work/interrupt
  shift
  if ! command -v strace >/dev/null; then
    echo "skipped: SIG$signal during $* (no strace here)"
    sent=none rc=
    return
  fi
  # (The shell's own word on a run that a signal ended goes nowhere.)
  {
    strace -qq -o "$trace" -P "$(realpath "${!#}")" -e trace="$calls" \
      -e inject="$calls:signal=$signal:when=1" \
      env --default-signal "${launch[@]}" "$@" \
      >"$out" 2>"$err"
  } 2>/dev/null
  rc=$?
  grep -qE "^(${calls//,/|})\(" "$trace" && sent=1 || sent=0
  rm -f "$trace"
}

# held ON_STOP STRACE_ARGS... -- COMMAND...: runs COMMAND under strace
# -f with STRACE_ARGS, which stop it at chosen calls
# (-e inject=CALL:signal=STOP:when=N); at each stop, as strace reports it,
# runs ON_STOP with the stop's number (1, 2, ...) and the stopped process,
# then sends that process on. rc is COMMAND's exit code, held the number of
# stops. It waits on strace's word, never on the clock.
held() {
  local on_stop=$1 trace=$work/held.trace options=() pid what fd
  shift
  while [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  rm -f "$trace"
  mkfifo "$trace"
  # Open both ways, so that the end is told even by a strace that never
  # wrote a line.
  exec {fd}<>"$trace"
  (
    exec {fd}<&-
    strace -f -qq -o "$trace" "${options[@]}" "$@"
    echo "$? ended" >"$trace"
  ) &
  held=0
  while read -r pid what <&"$fd"; do
    case $what in
      ended)
        rc=$pid
        break
        ;;
      '--- stopped by SIGSTOP ---')
        held=$((held + 1))
        "$on_stop" "$held" "$pid"
        kill -CONT "$pid"
        ;;
    esac
  done
  exec {fd}<&-
  wait $!
  rm -f "$trace"
}

# run_tool ARGS...: runs the tool, through the emulator if there is one.
run_tool() {
  "${launch[@]}" "$@"
}

# tolbex ARGS...: runs the tool with stdout in $out, stderr in $err, code in
# rc.
tolbex() {
  run_tool "$@" >"$out" 2>"$err"
  rc=$?
}

# on_terminal COMMAND...: runs COMMAND with standard error on a
# pseudo-terminal (script), standard output in $out; what the terminal got
# goes to $err, the exit code to rc.
on_terminal() {
  local command
  printf -v command '%q ' "$@"
  script -q -e -c "$command >$(printf '%q' "$out")" "$work/typescript" \
    </dev/null >/dev/null
  rc=$?
  terminal_output >"$err"
}
# run_on WHERE COMMAND...: runs COMMAND as on_terminal does where WHERE
# is "terminal", else with standard output to $out and standard error to
# $err; rc is its exit code.
run_on() {
  local where=$1
  shift
  if [ "$where" = terminal ]; then
    on_terminal "$@"
  else
    "$@" >"$out" 2>"$err"
    rc=$?
  fi
}
# terminal_output: what the terminal of the last script run got: the lines
# between script's first and its last, without the newline it adds.
terminal_output() { head -n -1 "$work/typescript" | tail -n +2 | head -c -1; }

# expect NAME RC STDOUT [STDERR]: compares the last run byte for byte.
expect() {
  local name=$1 want_rc=$2 want_out=$3 want_err=${4-}
  if [ "$rc" != "$want_rc" ]; then
    fail "$name: exit code $rc, expected $want_rc"
    head -c 2000 "$out" "$err"
  elif [ "$(od -An -tx1 "$out")" != "$(printf '%s' "$want_out" | od -An -tx1)" ]; then
    fail "$name: standard output"
    od -c "$out" | head -20
  elif [ "$(sed -E 's/ at [0-9A-F]{8}\./ at XXXXXXXX./' "$err" | od -An -tx1)" != \
    "$(printf '%s' "$want_err" | od -An -tx1)" ]; then
    fail "$name: standard error"
    od -c "$err" | head -20
  else
    ok
  fi
}

# report CLASS MESSAGE: sets rep to the error report on standard error.
report() {
  printf -v rep 'Exception %s in module %s at XXXXXXXX.\r\n%s\r\n\r\n' \
    "$1" "$module" "$2"
}

nl=$'\r\n'
# renamed NAME, copied NAME: the line of a successful run, without its end.
renamed() { printf 'Rinominato file origine in "%s".' "$1"; }
copied() { printf 'Copiato file origine in "%s".' "$1"; }
# exists NAME: the line for a target that is there, without its end.
[ "$windows" = 1 ] && gia=$'\x85' || gia=$'\xc3\xa0'
exists() { printf 'Errore: Il file da creare "%s" esiste gi%s.' "$1" "$gia"; }

# same FILE1 FILE2: true when both hold the same bytes.
same() { cmp -s "$1" "$2"; }
# only NAME...: true when the current folder holds exactly these names.
only() { [ "$(ls -A | sort | xargs)" = "$*" ]; }
# state: every name below the current folder, its kind, file and content,
# for "nothing changed".
state() {
  find . -printf '%p %y %i %n %l\n' | sort
  find . -type f -exec cat {} + | cksum
}

# same_file SOURCE TARGET DATE: with -s (and -c) the target is the source
# itself: message 3 with the source's name, and nothing changes; without
# -s, message 4 as for any target that exists.
same_file() {
  local before opts
  before=$(state)
  for opts in "-s" "-s -c"; do
    # shellcheck disable=SC2086
    tolbex $opts "-d$3" "$1"
    expect "$1 and $2 are one file, $opts" 0 \
      "Errore: Le opzioni indicate creano lo stesso file\"$1\".$nl$nl"
  done
  tolbex "-d$3" "$1"
  expect "$1 and $2 are one file, no -s" 0 "$(exists "$2")$nl$nl"
  [ "$(state)" = "$before" ] && ok || fail "$1 and $2: files changed"
}
