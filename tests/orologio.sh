#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# End to end, the date part under a fixed clock (faketime, which reaches
# dynamically linked programs, and those qemu-user runs, through the
# emulator): formats, locales, eras, a clock past 2038, the time zone,
# a leap second, a clock beyond 9999, and targets that exist or lie across
# file systems; and, under a clock that moves on at each reading, the
# progress of a long copy on a terminal.
# Usage: orologio.sh PATH_TO_TOLBEX
. "$(dirname "$0")/lib.sh" "$1"

if ! command -v faketime >/dev/null; then
  echo "skipped: the date part under a fixed clock (no faketime here)"
  finish
  exit
fi

# at 'YYYY-MM-DD hh:mm:ss' LOCALE ARGS...: runs the tool at that moment,
# UTC, with that locale's settings.
at() {
  local moment=$1 locale=$2
  shift 2
  TZ=UTC LC_ALL=$locale faketime -f "$moment" "${launch[@]}" "$@" >"$out" 2>"$err"
  rc=$?
}
friday='2007-08-31 16:55:07'

mkdir date && cd date || exit 1
printf 'uno\n' >questo.txt
cp questo.txt ../originale
for args in "-dyyyymmdd" "-d" "-D" "-dYYYYMMDD -s"; do
  # shellcheck disable=SC2086
  at "$friday" C $args questo.txt
  expect "$args" 0 "$(renamed questo_20070831.txt)$nl$nl"
  mv questo_20070831.txt questo.txt
done
# A clock past 2038, where a 32-bit time_t would have wrapped round to
# 1901.
at '2040-02-29 12:34:56' C -dyyyymmddhhnnss questo.txt
expect "a clock past 2038" 0 "$(renamed questo_20400229123456.txt)$nl$nl"
mv questo_20400229123456.txt questo.txt
at "$friday" C -dhhnn -n questo.txt
expect "-dhhnn -n" 0 "$(renamed questo_1655_001.txt)$nl$nl"
mv questo_1655_001.txt questo.txt
at "$friday" C "-dhh.nnAM/PM" questo.txt
expect "12-hour clock, lower-cased" 0 "$(renamed questo_04.55pm.txt)$nl$nl"
mv questo_04.55pm.txt questo.txt
if has_locale it_IT.UTF-8 "Italian names"; then
  at '2007-08-27 09:00:00' it_IT.UTF-8 -dddd-dddd-mmmm questo.txt
  expect "Italian names on a Monday" 0 "$(renamed questo_lun-lunedì-agosto.txt)$nl$nl"
  mv questo_lun-luned* questo.txt
fi
if has_locale ja_JP.UTF-8 "Japanese eras"; then
  at "$friday" ja_JP.UTF-8 -dggee-g-e questo.txt
  expect "Japanese eras" 0 "$(renamed questo_平成19-平-19.txt)$nl$nl"
  mv questo_平成19-平-19.txt questo.txt
fi
# 16:55 UTC is 01:55 the next day in Tokyo. (The clock stands still, as in
# every case whose answer a minute would change: given in seconds since
# the epoch, FAKETIME_FMT=%s, it is one instant in any time zone.)
TZ=Asia/Tokyo LC_ALL=C FAKETIME_FMT=%s faketime -f 1188579307 "${launch[@]}" \
  -dddhhnn questo.txt >"$out" 2>"$err"; rc=$?
expect "the clock in TZ's zone" 0 "$(renamed questo_010155.txt)$nl$nl"
mv questo_010155.txt questo.txt
same questo.txt ../originale && only questo.txt && ok ||
  fail "date part: files on disk"

# An existing target stays without -s and is replaced in one step with it.
printf 'vecchio\n' >questo_20070831.txt
at "$friday" C -d questo.txt
expect "date part already there" 0 \
  "$(exists questo_20070831.txt)$nl$nl"
[ "$(cat questo_20070831.txt)" = vecchio ] && ok || fail "target replaced"
at "$friday" C -d -s -c questo.txt
expect "-s -c replaces" 0 "$(copied questo_20070831.txt)$nl$nl"
same questo_20070831.txt questo.txt && ok || fail "-s -c: target content"
rm questo_20070831.txt

# A "/" in the date part names a folder: the move fails where there is
# none, and crosses file systems where it is a link to /dev/shm. Italian
# writes "/" between the day and the month, as C does.
has_locale it_IT.UTF-8 "the Italian date separator (C's instead)" &&
  it=it_IT.UTF-8 || it=C
at "$friday" "$it" -ddd/mm questo.txt
expect "a date part with a slash" 0 \
  "Errore durante la rinomina in \"questo_31/08.txt\".$nl$nl"
same questo.txt ../originale && ok || fail "slash: source changed"
shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
ln -s "$shm" questo_31
at "$friday" "$it" -ddd/mm -c questo.txt
expect "a copy across file systems" 0 "$(copied questo_31/08.txt)$nl$nl"
at "$friday" "$it" -ddd/mm questo.txt
expect "a move across file systems, target there" 0 \
  "$(exists questo_31/08.txt)$nl$nl"
rm "$shm/08.txt"
at "$friday" "$it" -ddd/mm questo.txt
expect "a move across file systems" 0 "$(renamed questo_31/08.txt)$nl$nl"
same "$shm/08.txt" ../originale && [ ! -e questo.txt ] &&
  [ "$(ls -A "$shm")" = 08.txt ] && ok || fail "cross-file-system move"
mv "$shm/08.txt" questo.txt
rm -r questo_31 "$shm"

# A leap second, in a zone that counts them, is the second before it.
if [ -e /usr/share/zoneinfo/right/UTC ]; then
  TZ=right/UTC faketime -f '2016-12-31 23:59:60' "${launch[@]}" -dhhnnss \
    questo.txt >"$out" 2>"$err"; rc=$?
  expect "a leap second" 0 "$(renamed questo_235959.txt)$nl$nl"
  mv questo_235959.txt questo.txt
else
  echo "skipped: a leap second (no right/UTC time zone here)"
fi

# A long copy shows its progress on standard error when that is a
# terminal: under a pseudo-terminal (script), with a clock that moves on a
# second at each reading (faketime's increments), so that by its own clock
# a copy lasts some seconds whatever the speed of the machine. The line is
# redrawn in place and cleared at the end; standard error that is a file
# gets nothing, and standard output is the same either way. A rename shows
# nothing.
# faketime's library, preloaded as the faketime program preloads it
# (/usr/$LIB/...: the loader takes the one of the process's architecture),
# but directly, as the faketime program reports a run that a signal ended
# as exit code 1. Loaded so, the library makes a semaphore and shared
# memory of its own in /dev/shm, named after the process, and takes them
# away only as the process exits normally: not where a signal ends it, nor
# under qemu-user, whose program ends the emulator without its exit
# handlers. Left there, they fail a later faketime run whose process gets
# the same number, so each run writes its number (the process then
# becomes the tool) and unstep takes away the objects of those that are
# gone.
preload=$(env -u LD_PRELOAD faketime -f +0 printenv LD_PRELOAD)
stepped=$work/stepped
stepping=(sh -c 'echo "$$" >>"$0" && exec "$@"' "$stepped"
  env LD_PRELOAD="$preload" FAKETIME='+0 i1.0')
unstep() {
  local pid
  [ -e "$stepped" ] || return 0
  while read -r pid; do
    kill -0 "$pid" 2>/dev/null ||
      rm -f "/dev/shm/sem.faketime_sem_$pid" "/dev/shm/faketime_shm_$pid"
  done <"$stepped"
  rm -f "$stepped"
}
if command -v script >/dev/null; then
  head -c 64M /dev/zero >grande.bin
  on_terminal "${stepping[@]}" "${launch[@]}" -c -n grande.bin
  cp "$out" ../out.terminal
  lines=$(grep -o 'Copia: [0-9]*% ([0-9,]* [kMG]*B di 67 MB)' "$err" | wc -l)
  [ "$lines" -ge 2 ] && ok ||
    fail "a long copy on a terminal: $lines progress lines"
  [ "$(tail -c 4 "$err" | od -An -tx1 | xargs)" = '0d 1b 5b 4b' ] && ok ||
    fail "a long copy on a terminal: the line is not cleared at the end"
  same grande.bin grande_001.bin && ok || fail "the copy on a terminal"
  rm grande_001.bin
  "${stepping[@]}" "${launch[@]}" -c -n grande.bin >"$out" 2>"$err"
  rc=$?
  expect "a long copy, standard error a file" 0 "$(copied grande_001.bin)$nl$nl"
  same "$out" ../out.terminal && ok ||
    fail "a long copy: standard output differs on a terminal"
  rm grande_001.bin ../out.terminal
  # Standard output on the same terminal: the line is cleared, from its
  # start, before the message, which stands alone on its line.
  printf -v command '%q ' "${stepping[@]}" "${launch[@]}" -c -n grande.bin
  script -q -e -c "$command" "$work/typescript" </dev/null >/dev/null
  rc=$?
  shown=$(terminal_output; echo .)
  rest=${shown##*$'\e[K'}
  before=${shown%$'\e[K'*}
  [ "$rc" = 0 ] && [[ $before == *$'\r' ]] &&
    [[ $rest == "$(copied grande_001.bin)"$'\r'* ]] && ok ||
    fail "a long copy, both outputs on a terminal: the line is not cleared" \
      "before the message: $(printf '%s' "${shown: -120}" | od -c | head -n 8)"
  rm grande_001.bin
  # Ctrl+C once the line shows: strace sends SIGINT as the tool enters its
  # second write to the terminal (-P, the terminal's name: a preloaded
  # library may write elsewhere), the first line being there; the line is
  # cleared before the run ends, and the copy goes with it.
  if command -v strace >/dev/null; then
    printf -v command '%q ' -e trace=write \
      -e inject=write:signal=INT:when=2 "${stepping[@]}" "${launch[@]}" -c -n \
      grande.bin
    script -q -e -c "env --default-signal strace -qq -o /dev/null \
      -P \"\$(tty)\" $command >/dev/null" "$work/typescript" </dev/null \
      >/dev/null
    rc=$?
    terminal_output >"$err"
    [ "$rc" = 130 ] && grep -q 'Copia: ' "$err" &&
      [ "$(tail -c 4 "$err" | od -An -tx1 | xargs)" = '0d 1b 5b 4b' ] &&
      only grande.bin questo.txt && ok ||
      fail "Ctrl+C on a terminal: exit code $rc, $(grep -c 'Copia: ' "$err")" \
        "lines, the line not cleared or files left: $(ls -A | xargs)"
    rm -f grande_001.bin
  else
    echo "skipped: Ctrl+C during a copy on a terminal (no strace here)"
  fi
  # A job in the background draws no line: an interactive shell with job
  # control, whose terminal stops a background job that writes to it (stty
  # tostop). The job ends by itself, and the terminal shows no progress.
  printf -v command '%q ' "${stepping[@]}" "${launch[@]}" -c -n grande.bin
  rm -f "$work/typescript"
  printf '%s\n' 'stty tostop' "$command >/dev/null &" 'wait $!' \
    'echo "job ended: $?"' 'kill -KILL %1 2>/dev/null' 'exit' |
    script -q -c 'bash --norc --noprofile -i' "$work/typescript" >/dev/null
  if grep -q 'job ended: 0' "$work/typescript" &&
    ! grep -q 'Copia: ' "$work/typescript" && same grande.bin grande_001.bin
  then
    ok
  else
    fail "a copy in the background: $(grep -a -o -e 'job ended: [0-9]*' \
      -e 'Copia: [^%]*%' "$work/typescript" | head -n 2 | xargs)"
  fi
  rm -f grande_001.bin
  # A terminal that is not the run's controlling one (a program's own
  # pseudo-terminal; here the run has none, in a session of its own): its
  # foreground cannot be asked, and the line shows, as git shows it.
  if command -v setsid >/dev/null; then
    on_terminal setsid -w "${stepping[@]}" "${launch[@]}" -c -n grande.bin
    lines=$(grep -o 'Copia: [0-9]*%' "$err" | wc -l)
    [ "$rc" = 0 ] && [ "$lines" -ge 2 ] && same grande.bin grande_001.bin &&
      ok || fail "a terminal that is not the controlling one: $lines lines"
    rm -f grande_001.bin
  else
    echo "skipped: a terminal that is not the controlling one (no setsid)"
  fi
  rm grande.bin
  on_terminal "${stepping[@]}" "${launch[@]}" -n questo.txt
  expect "a rename on a terminal" 0 "$(renamed questo_001.txt)$nl$nl"
  mv questo_001.txt questo.txt
  unstep
else
  echo "skipped: progress on a terminal (no script here)"
fi

# A clock beyond 9999 cannot be encoded: the report, exit code 1.
TZ=UTC faketime @253402300800 "${launch[@]}" -d questo.txt >"$out" 2>"$err"; rc=$?
report EConvertError 'Invalid argument to date encode.'
expect "a clock in the year 10000" 1 "" "$rep"
same questo.txt ../originale && only questo.txt && ok ||
  fail "clock out of range: files on disk"
cd ..

finish
