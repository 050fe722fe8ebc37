#!/usr/bin/env bash
# End-to-end tests of the built tool: the bytes it writes, its exit codes and
# what it leaves on disk. Usage: end_to_end.sh PATH_TO_TOLBEX
# TOLBEX_EMULATOR, when set, runs the tool (Wine for the Windows build);
# TOLBEX_WINDOWS=1 skips the cases that only a POSIX system can set up.
set -u
tool=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
emulator=${TOLBEX_EMULATOR:-}
windows=${TOLBEX_WINDOWS:-0}
[ "$windows" = 1 ] && module=tolbex.exe || module=tolbex

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

passed=0
failed=0

# tolbex ARGS...: runs the tool with stdout in out, stderr in err, code in rc.
tolbex() {
  if [ -n "$emulator" ]; then
    "$emulator" "$tool" "$@" >out 2>err
  else
    "$tool" "$@" >out 2>err
  fi
  rc=$?
}

ok() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

# expect NAME RC STDOUT [STDERR]: compares the last run byte for byte.
expect() {
  local name=$1 want_rc=$2 want_out=$3 want_err=${4-}
  if [ "$rc" != "$want_rc" ]; then
    fail "$name: exit code $rc, expected $want_rc"
  elif [ "$(od -An -tx1 out)" != "$(printf '%s' "$want_out" | od -An -tx1)" ]; then
    fail "$name: standard output"
    od -c out | head -20
  elif [ "$(sed -E 's/ at [0-9A-F]{8}\./ at XXXXXXXX./' err | od -An -tx1)" != \
         "$(printf '%s' "$want_err" | od -An -tx1)" ]; then
    fail "$name: standard error"
    od -c err | head -20
  else
    ok
  fi
}

# report CLASS MESSAGE: sets rep to the error report on standard error.
report() {
  printf -v rep 'Exception %s in module %s at XXXXXXXX.\r\n%s\r\n\r\n' \
    "$1" "$module" "$2"
}

usage=$(cat "$here/usage.txt"; printf x)
usage=${usage%x}
nl=$'\r\n'

# --- usage text
tolbex; expect "usage, no argument" 0 "$usage"
tolbex questo.txt; expect "usage, one argument" 0 "$usage"
tolbex -n; expect "usage, one option" 0 "$usage"
tolbex "-n questo.txt"; expect "usage, one quoted argument" 0 "$usage"
tolbex "" questo.txt; expect "usage, an empty argument does not count" 0 "$usage"
[ "$(tr -cd '\n' <out | wc -c)" = 16 ] && ok || fail "usage: 16 line ends"

# --- the scan
tolbex -n -c; expect "options without a file name" 0 \
  "Errore: Nome file non indicato.$nl$nl"

if [ "$windows" != 1 ]; then
  # --- standard output that cannot be written
  "$tool" >&- 2>err; rc=$?; : >out
  report EInOutError 'I/O error 105.'; expect "standard output closed" 1 "" "$rep"

  "$tool" >/dev/full 2>err; rc=$?; : >out
  report EInOutError 'I/O error 28.'; expect "usage on /dev/full" 1 "" "$rep"
  "$tool" -n -c >/dev/full 2>err; rc=$?; : >out
  report EInOutError 'I/O error 28.'; expect "short run on /dev/full" 1 "" "$rep"

  # A pipe whose reader has gone: the FIFO is opened for reading and writing,
  # a writer is added, and the first descriptor, the only reader, is closed.
  mkfifo pipe
  exec 5<>pipe 6>pipe 5>&-
  "$tool" >&6 2>err; rc=$?; : >out
  report EInOutError 'I/O error 32.'; expect "usage into a closed pipe" 1 "" "$rep"
  "$tool" -n -c >&6 2>err; rc=$?; : >out
  expect "short run into a closed pipe: fits the buffer" 0 "" ""
  exec 6>&-

  # A closed standard output is not reused for the first file opened.
  "$tool" >&- 2>&-; rc=$?
  [ "$rc" = 1 ] && ok || fail "stdout and stderr closed: exit code $rc"
fi

printf '%d passed, %d failed\n' "$passed" "$failed"
[ "$failed" = 0 ]
