#!/usr/bin/env bash
# End to end, races for the same numbers: loops that copy one file with
# -c -n and loops that number files re-created under one name with -n, all
# into one folder, while another process keeps creating the next free
# numbered names without ever replacing a file (O_EXCL). Every run
# succeeds, nothing is replaced or lost, and the files add up.
# The Windows program races only itself: Wine gives a name without
# replacing by looking whether it is taken and then renaming, one step for
# Wine's own processes only, so a Linux process can come between the two.
# Usage: corse.sh PATH_TO_TOLBEX
. "$(dirname "$0")/lib.sh" "$1"

race_start=$SECONDS
[ "$windows" = 1 ] && { loops=4 runs=50; } || { loops=8 runs=200; }
mkdir race && cd race || exit 1
printf 'source\n' >questo.txt
: >../race.made
[ "$windows" = 1 ] && limit=0 || limit=2000
[ "$limit" != 0 ] ||
  echo "skipped: the other process for the Windows program (Wine's non-replacing rename)"
(
  set -C
  i=0 n=1
  while [ ! -e ../race.stop ] && [ "$i" -lt "$limit" ]; do
    for ((w = RANDOM % 500; w > 0; w--)); do :; done
    while printf -v name 'questo_%03X.txt' "$n" && [ -e "$name" ]; do
      n=$((n + 1))
    done
    i=$((i + 1))
    { printf 'racer %d\n' "$i" >"$name"; } 2>/dev/null &&
      printf '%s racer %d\n' "$name" "$i" >>../race.made
  done
) &
racer=$!
# first_line ARGS...: the tool's exit code and the first line it wrote to
# standard output, read whole (a reader that leaves early would test a
# closed pipe instead). Standard error is kept aside: Wine has things of
# its own to say there (its errors are let through), so it counts only
# with a run that failed, whose line then shows it.
export TOLBEX_WINEDEBUG=-all,err+all
first_line() {
  local line code kept=../race.err.$BASHPID
  line=$(run_tool "$@" 2>"$kept")
  code=$?
  # Under many processes starting at once Wine now and then fails to start
  # one (about 1 in 1,200 here): exit code 1, nothing from the program, and
  # Wine's own error on standard error. That run, and only that one, is
  # made again, once, and said; any other silent failure counts.
  if [ "$windows" = 1 ] && [ "$code" = 1 ] && [ -z "$line" ] &&
    grep -q 'failed to map the shared user data' "$kept"; then
    echo "$*" >>../race.again
    line=$(run_tool "$@" 2>"$kept")
    code=$?
  fi
  line=${line%%$'\n'*}
  printf '%s %s' "$code" "${line%$'\r'}"
  [ "$code" = 0 ] || printf ' [standard error: %s]' "$(tr '\r\n' '  ' <"$kept")"
  printf '\n'
}
copy_loop() {
  for ((r = 0; r < runs; r++)); do first_line -c -n questo.txt; done
}
# rename_loop K: each run makes pK/r.txt, holding "K R", and numbers it
# into this folder through a date part that climbs out of pK/r_x.
rename_loop() {
  mkdir -p "p$1/r_x"
  for ((r = 0; r < runs; r++)); do
    printf '%s %s\n' "$1" "$r" >"p$1/r.txt"
    first_line -n "-d'x/../../r'" "p$1/r.txt"
  done
}
pids=()
for ((k = 0; k < loops; k++)); do
  copy_loop >"../race.c$k" &
  pids+=($!)
  rename_loop "$k" >"../race.r$k" &
  pids+=($!)
done
wait "${pids[@]}"
touch ../race.stop
wait "$racer"
cat ../race.c* >../race.copies
cat ../race.r* >../race.renames
copied=$(grep -c '^0 Copiato file origine in "questo_[0-9A-F]*\.txt"\.$' ../race.copies)
renamed=$(grep -c '^0 Rinominato file origine in "p[0-9]*/r_x/\.\./\.\./r_[0-9A-F]*\.txt"\.$' ../race.renames)
made=$(wc -l <../race.made)
intact=0
while read -r name who i; do
  read -r content <"$name" && [ "$content" = "$who $i" ] && intact=$((intact + 1))
done <../race.made
copies=0
for f in questo_*.txt; do
  read -r content <"$f" && [ "$content" = source ] && copies=$((copies + 1))
done
# Each renamed file holds its own "K R", and none is missing.
numbered=$(cat r_*.txt | sort -u | wc -l)
files=$(find . -type f | wc -l)
total=$((loops * runs))
echo "race: $copied of $total copies and $renamed of $total renames done," \
  "$made files made by the other process, $files files at the end"
[ "$copied" = "$total" ] && [ "$renamed" = "$total" ] &&
  [ "$intact" = "$made" ] && [ "$copies" = "$copied" ] &&
  [ "$numbered" = "$total" ] &&
  [ "$files" = $((1 + made + copied + renamed)) ] && ok ||
  fail "race: $intact of $made intact, $copies copies, $numbered renamed" \
    "files, $files files; $(grep -hv '^0 [CR]' ../race.copies ../race.renames | sort | uniq -c | head -3)"
[ -s ../race.again ] &&
  echo "skipped: $(wc -l <../race.again) run(s) that Wine failed to start" \
    "(\"failed to map the shared user data\"), made again"
cd .. && rm -r race race.stop race.made race.[cre]* && rm -f race.again
echo "race took $((SECONDS - race_start)) s"


finish
