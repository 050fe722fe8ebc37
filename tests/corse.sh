#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# End to end, races for the same numbers: loops that copy one file with
# -c -n and loops that number files re-created under one name with -n, all
# into one folder, while another process keeps creating the next free
# numbered names without ever replacing a file (O_EXCL). Every run
# succeeds, nothing is replaced or lost, and the files add up. Then a
# folder of the path swapped while a run works, at each of its system
# calls and by an ordinary user in a loop: nothing crosses from one folder
# to the other.
# The Windows program races only itself: Wine gives a name without
# replacing by looking whether it is taken and then renaming, one step for
# Wine's own processes only, so a Linux process can come between the two.
# Usage: corse.sh PATH_TO_TOLBEX
. "$(dirname "$0")/lib.sh" "$1"

race_start=$SECONDS
# Four loops of each kind at once, and the other process: every step where
# two runs could meet is also held and tried one at a time (the unit
# tests' fake system, and the swapped folder below); here real processes
# only have to meet often, which a few hundred runs do.
[ "$windows" = 1 ] && { loops=4 runs=25; } || { loops=4 runs=100; }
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
  # one: exit code 1, nothing from the program, and Wine's own error on
  # standard error, either the shared user data it could not map (about 1
  # in 1,200 here) or its server's socket failing before the process had a
  # thread (a client error from thread 0; once in over 10,000). That run,
  # and only that one, is made again, once, and said; any other silent
  # failure counts, and the files must still add up.
  if [ "$windows" = 1 ] && [ "$code" = 1 ] && [ -z "$line" ] &&
    grep -qE 'failed to map the shared user data|wine client error:0: ' \
      "$kept"; then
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
    "(\"failed to map the shared user data\", or a client error from" \
    "thread 0), made again"
cd .. && rm -r race race.stop race.made race.[cre]* && rm -f race.again
echo "race took $((SECONDS - race_start)) s"

# --- a folder of the path swapped while a run works

# swap_prepare: two folders alike, "uno" and "due", each holding questo.txt
# (its own name), questo_bers.txt ("old" and its name) and questo_x, a link
# to a folder of its own on /dev/shm that holds y.txt ("old y" and its
# name); "d" leads to "uno".
swap_prepare() {
  local f
  rm -rf uno due d d.new "$shm/uno" "$shm/due"
  for f in uno due; do
    mkdir "$f" "$shm/$f"
    printf '%s\n' "$f" >"$f/questo.txt"
    printf 'old %s\n' "$f" >"$f/questo_bers.txt"
    printf 'old y %s\n' "$f" >"$shm/$f/y.txt"
    ln -s "$shm/$f" "$f/questo_x"
  done
  ln -s uno d
}
# swap_d: "d" turned to the other folder, in one rename.
swap_d() {
  [ "$(readlink d)" = uno ] && ln -s due d.new || ln -s uno d.new
  mv -T d.new d
}
# swap_state F: what folder F and its folder on /dev/shm hold, a line each.
swap_state() {
  local f
  for f in "$1"/* "$1"/.[!.]* "$shm/$1"/* "$shm/$1"/.[!.]*; do
    if [ -L "$f" ]; then
      printf '%s -> %s\n' "${f##*/}" "$(readlink "$f")"
    elif [ -e "$f" ]; then
      printf '%s: %s\n' "${f##*/}" "$(<"$f")"
    fi
  done | LC_ALL=C sort
}
# swap_expected F KIND: what F holds after a run of KIND that acted there:
# copy (-c -n), replace (-s -c over questo_bers.txt), across (-s, moved to
# questo_x/y.txt on /dev/shm), rename (to questo_nuovo.txt); "none" for
# as it was.
swap_expected() {
  local f=$1
  {
    printf 'questo_x -> %s\n' "$shm/$f"
    case $2 in
      none) printf '%s\n' "questo.txt: $f" "questo_bers.txt: old $f" \
        "y.txt: old y $f" ;;
      copy) printf '%s\n' "questo.txt: $f" "questo_001.txt: $f" \
        "questo_bers.txt: old $f" "y.txt: old y $f" ;;
      replace) printf '%s\n' "questo.txt: $f" "questo_bers.txt: $f" \
        "y.txt: old y $f" ;;
      across) printf '%s\n' "questo_bers.txt: old $f" "y.txt: $f" ;;
      rename) printf '%s\n' "questo_nuovo.txt: $f" "questo_bers.txt: old $f" \
        "y.txt: old y $f" ;;
    esac
  } | LC_ALL=C sort
}
# swap_landed KIND: true when the run acted in one folder only, as KIND
# does, and left the other as it was; else says why in $why.
swap_landed() {
  local f other
  for f in uno due; do
    [ "$f" = uno ] && other=due || other=uno
    if [ "$(swap_state "$f")" = "$(swap_expected "$f" "$1")" ] &&
      [ "$(swap_state "$other")" = "$(swap_expected "$other" none)" ]; then
      return 0
    fi
  done
  why="exit code $rc; uno: $(swap_state uno | xargs); due: $(swap_state due | xargs)"
  return 1
}
# swap_at_each_call KIND OPTS...: the run of OPTS on d/questo.txt, traced
# whole, then run again once for each of its system calls from its first
# look at "d", held there by strace while "d" is turned to the other folder
# (swap_d).
swap_at_each_call() {
  local kind=$1 name nth runs=0 bad=0 first='' why=''
  shift
  swap_prepare
  # Standard output as in the runs held below: a file, written once.
  strace -f -qq -o "$work/swap.trace" "$tool" "$@" d/questo.txt >"$out"
  # Each call "NAME N", its Nth of that name, from the first that names "d"
  # on (before it the run has not looked at the path), but the last, which
  # ends the process within it, and but a call that sets a signal's
  # handling, or the mask, right after another of its kind (the step's
  # guard sets some forty handlings in a row): a swap before the first of
  # them is a swap before each, as none of them looks at a file.
  awk '{ sub(/^[0-9]+ +/, "") }
       /^[a-z_0-9]+\(/ {
         name = $0; sub(/\(.*/, "", name); n[name]++
         if (/^[a-z0-9_]+\((AT_FDCWD, )?"d[\/"]/) from = 1
         if (from && name != "exit_group" && !(name == last && name ~ /^rt_sig/))
           print name, n[name]
         last = name }' \
    "$work/swap.trace" >"$work/swap.calls"
  while read -r name nth; do
    swap_prepare
    held swap_d -e trace="$name" -e inject="$name:signal=STOP:when=$nth" \
      -- "$tool" "$@" d/questo.txt >"$out" 2>"$err"
    runs=$((runs + 1))
    if [ "$held" != 1 ]; then
      first=${first:-"$name #$nth never reached"}
    elif [ "$rc" != 0 ] || ! swap_landed "$kind"; then
      first=${first:-"held at $name #$nth: $why"}
    else
      continue
    fi
    bad=$((bad + 1))
  done <"$work/swap.calls"
  [ "$runs" -gt 0 ] && [ "$bad" = 0 ] && ok ||
    fail "a folder swapped at each call, $*: $bad of $runs runs; first: $first"
  echo "a folder swapped at each call, $*: $runs calls, each held once"
  rm -f "$work/swap.trace" "$work/swap.calls"
}

if [ "$windows" = 1 ]; then
  echo "skipped: a folder swapped while a run works, for the Windows program" \
    "(it resolves a name's path at each call)"
elif ! command -v strace >/dev/null; then
  echo "skipped: a folder swapped at each call (no strace here)"
else
  mkdir swap && cd swap || exit 1
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  swap_at_each_call copy -c -n
  swap_at_each_call replace -s -c "-d'bers'"
  swap_at_each_call across -s "-d'x/y'"
  swap_at_each_call rename "-d'nuovo'"
  cd .. && rm -r swap "$shm"
fi

# A folder of the new name that is missing at the run's first look stays
# missing for the run: made meanwhile (by another user, or as a link to a
# folder elsewhere) while the run is held right after that look (the signal
# strace sends at the call stops it as the call returns), it is never
# reached, and the copy fails with nothing made there.
if [ "$windows" = 1 ]; then
  : # said above
elif ! command -v strace >/dev/null; then
  echo "skipped: a folder made after the run's first look (no strace here)"
else
  mkdir late && cd late || exit 1
  printf 'late\n' >q.txt
  strace -f -qq -o "$work/late.trace" "$tool" -c "-d'e/x'" q.txt >/dev/null
  # "NAME N": the first look at q_e, which fails.
  next=$(awk '{ sub(/^[0-9]+ +/, "") }
       /^[a-z_0-9]+\(/ {
         name = $0; sub(/\(.*/, "", name); n[name]++
         if (/"q_e"/ && / = -1 ENOENT/) { print name, n[name]; exit } }' \
    "$work/late.trace")
  make_late() { mkdir q_e; }
  held make_late -e trace="${next% *}" \
    -e inject="${next% *}:signal=STOP:when=${next#* }" \
    -- "$tool" -c "-d'e/x'" q.txt >"$out" 2>"$err"
  if [ -z "$next" ] || [ "$held" != 1 ]; then
    fail "a folder made after the first look: not held ($next)"
  elif [ "$rc" = 0 ] && printf 'Errore durante la copia in "q_e/x.txt".%s' \
    "$nl$nl" | cmp -s - "$out" &&
    [ -z "$(ls -A q_e)" ] && [ "$(ls -A | xargs)" = "q.txt q_e" ]; then
    ok
  else
    fail "a folder made after the first look: exit code $rc, $(head -c 200 \
      "$out"), $(ls -A . q_e | xargs)"
  fi
  cd .. && rm -r late "$work/late.trace"
fi

# The same by another user, as an attack would come: in a folder that all
# may write (1777, as /tmp), root runs the tool 100 times on d/questo.txt
# for each of three kinds of run while an ordinary user turns "d", a link
# of the user's own, between the user's folder and a link to a folder of
# root's (0700, holding questo.txt, readable but for its folder), as fast
# as a loop can. However the race falls, nothing of root's reaches the
# user's folder, nothing of the user's reaches root's, and no hidden name
# is left in either.
if [ "$windows" = 1 ]; then
  : # said above
elif is_root "a folder swapped by an ordinary user in a loop"; then
  if ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
    echo "skipped: a folder swapped by an ordinary user (no user nobody, or no setpriv)"
  else
    # Where the user can reach it: the test's own folder is root's only.
    arena=$(mktemp -d /tmp/tolbex-swap.XXXXXX) && chmod 0755 "$arena" &&
      cd "$arena" && mkdir -m 1777 pub && mkdir -m 0700 priv || exit 1
    as_user() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
    as_user mkdir pub/mine
    printf 'mine\n' | as_user tee pub/mine/questo.txt pub/mine/questo_bers.txt >/dev/null
    as_user ln -s mine pub/d
    printf 'SECRET\n' | tee priv/questo.txt priv/questo_bers.txt >/dev/null
    chmod 0644 priv/questo.txt
    # The user's loop, until root leaves the word in its folder.
    as_user bash -c 'cd pub && while [ ! -e stop ]; do
        ln -s "$1" d.1 && mv -T d.1 d; ln -s mine d.1 && mv -T d.1 d
      done' swap "$PWD/priv" &
    swapper=$!
    done_runs=0
    for opts in "-c -n" "-s -c -d'bers'" "-s -d'bers'"; do
      for ((r = 0; r < 100; r++)); do
        # shellcheck disable=SC2086
        "$tool" $opts pub/d/questo.txt >/dev/null 2>&1 &&
          done_runs=$((done_runs + 1))
        # A move took the source: it is made again where it went.
        [ -e priv/questo.txt ] || printf 'SECRET\n' >priv/questo.txt
        [ -e pub/mine/questo.txt ] || printf 'mine\n' >pub/mine/questo.txt
      done
    done
    touch pub/stop
    wait "$swapper"
    crossed=$(grep -l SECRET pub/mine/* | xargs)
    crossed="$crossed $(grep -L SECRET priv/* | xargs)"
    left=$(ls -A pub/mine priv | grep -c '^\.tolbex-')
    if [ "$done_runs" = 0 ]; then
      echo "skipped: a folder swapped by an ordinary user (no run went" \
        "through the user's link: protected_symlinks?)"
    else
      [ -z "${crossed// /}" ] && [ "$left" = 0 ] && ok ||
        fail "a folder swapped by an ordinary user: crossed over: $crossed;" \
          "$left hidden names left"
    fi
    echo "a folder swapped by an ordinary user: $done_runs of 300 runs done"
    cd "$work" && rm -r "$arena"
  fi
fi

finish
