#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# End to end, runs cut short: a 1 GiB copy, a replacing copy and a move
# across file systems (to a tmpfs), each killed with SIGINT and with
# SIGKILL once its new file is open, leave nothing behind; where the file
# system has no unnamed files (exFAT, mounted as root), every signal whose
# default ends the process (here SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
# SIGALRM) removes the named one, and a target that appears meanwhile is
# never replaced; a hang-up the caller ignores ends nothing. Then power cuts
# (root): a file system shut down right after a run, as a power cut would,
# loses nothing the run destroyed.
# The Windows program, under Wine, runs the first table: there SIGINT is
# the console's Ctrl+C.
# Usage: segnali.sh PATH_TO_TOLBEX
. "$(dirname "$0")/lib.sh" "$1"

# room FOLDER: the room left on FOLDER's file system, in MiB.
room() { df -Pm "$1" | awk 'NR == 2 { print $4 }'; }
gib=1073741824
# The copies need room for their 1 GiB source and a copy of it here, and
# for one on /dev/shm; where other work has taken it, a copy fails for
# want of room and tells nothing of signals.
if [ "$(room "$work")" -lt $((2 * gib / 1048576 + 256)) ] ||
  [ "$(room /dev/shm)" -lt $((gib / 1048576 + 256)) ]; then
  echo "skipped: runs cut short (less than 2.25 GiB free in $work, or" \
    "1.25 GiB on /dev/shm: $(room "$work") and $(room /dev/shm) MiB)"
  finish
  exit
fi
mkdir cut && cd cut || exit 1
head -c 1G /dev/zero >big.dat
shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
ln -s "$shm" big_y
# size FILE: its size in bytes, or "none".
size() { stat -c %s "$1" 2>/dev/null || echo none; }
# ended_by SIGNAL: the exit status of a run ended by SIGNAL. Under Wine
# SIGINT is Ctrl+C, which ends a console program with STATUS_CONTROL_C_EXIT
# (0xC000013A), of which the shell sees the low byte.
ended_by() {
  if [ "$windows" = 1 ] && [ "$1" = INT ]; then
    echo 58
  else
    echo $((128 + $(kill -l "$1")))
  fi
}
# no_room FOLDER: true when the run just made failed its copy, saying so,
# with less room in FOLDER than the copy needs: a machine whose disk is
# full tells nothing of signals.
no_room() {
  [ "$rc" = 0 ] && grep -q '^Errore durante la copia' "$out" &&
    [ "$(room "$1")" -lt $((gib / 1048576 + 64)) ]
}
# none FIND_ARGS...: true when find with FIND_ARGS finds nothing.
none() { [ -z "$(find "$@" -print -quit)" ]; }
# settle FIND_ARGS...: under Wine, waits (a minute at most) until find with
# FIND_ARGS finds nothing: a run's new file, marked for deletion, goes when
# the wineserver has closed the handles of the ended process, which it does
# after the process is gone.
settle() { [ "$windows" = 1 ] || return 0; within 60 none "$@"; }
# Wine says when its own handler ends a run (see below).
[ "$windows" = 1 ] && export TOLBEX_WINEDEBUG=-all,fixme+console
for signal in INT KILL; do
  while read -r target opts; do
    printf 'OLD\n' >big_x.dat
    # shellcheck disable=SC2086
    interrupt "$signal" $opts big.dat
    settle . "$shm" -maxdepth 1 -name '.tolbex-*'
    left=$(ls -A . "$shm" | grep -c '^\.tolbex-')
    case $(size "$target") in
      "$gib") done=1 ;;
      none | 4) done=0 ;;
      *) done=partial ;;
    esac
    [ "$done" = 1 ] || [ "$(size big.dat)" = "$gib" ] || done=lost
    if [ "$sent" = none ]; then
      : # interrupt said why
    elif [ "$windows" = 1 ] && [ "$signal" = INT ] && [ "$rc" = 0 ] &&
      [ "$done" = 1 ] && [ "$left" = 0 ]; then
      # Ctrl+C runs on a thread that the system starts for it, which under
      # load may come only after the run has done its work, whole.
      echo "skipped: SIGINT during $opts (Ctrl+C came after the run had" \
        "done its work)"
    elif no_room "$(dirname "$target")/" && [ "$left" = 0 ] &&
      [ "$done" = 0 ]; then
      echo "skipped: SIG$signal during $opts (the copy failed for want of" \
        "room: $(room "$(dirname "$target")/") MiB free)"
    elif [ "$sent" = 0 ]; then
      fail "SIG$signal, $opts: the run never read its source: exit status" \
        "$rc, \"$(tr -d '\r\n' <"$out")\", $(tr -d '\r' <"$err" | head -c 300)"
    elif [ "$rc" != "$(ended_by "$signal")" ]; then
      fail "SIG$signal, $opts: not ended by the signal: exit status $rc," \
        "target $done, $left temporaries, \"$(tr -d '\r\n' <"$out")\"," \
        "$(tr -d '\r' <"$err" | head -c 300)"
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

if [ "$windows" = 1 ]; then
  # Ctrl+C (SIGINT under Wine) and SIGKILL at instants spread over a whole
  # run, from its first milliseconds to its end, Wine's session already up
  # (lib.sh holds it) so that the early instants are reached. Whatever the
  # instant, the run ends within the timeout, as interrupted (58, the low
  # byte of STATUS_CONTROL_C_EXIT, or 130 before Wine handles SIGINT; 137
  # for SIGKILL) or with its work whole and its message; the source is
  # whole, the target whole or untouched, and no copy is left under a hidden
  # name (a kill between the new file's creation and its mark for deletion
  # may leave it empty).
  # Before the tool's code runs, Wine's own handler ends a run with 0 and
  # says so ("Terminating process"): counted apart, but only where Wine's
  # trace shows that the run had not yet looked at its source, its first
  # check, which comes after its own handler is in.
  interrupted=0 whole=0 by_wine=0
  for signal in INT KILL; do
    [ "$signal" = INT ] && opts="-s -c -d'x'" || opts="-c -n"
    for delay in 0 0.003 0.006 0.01 0.02 0.04 0.07 0.1 0.15 0.25 0.4 0.7 1.2; do
      printf 'OLD\n' >big_x.dat
      rm -f big_001.dat
      # shellcheck disable=SC2086
      TOLBEX_WINEDEBUG=-all,fixme+console,trace+file env --default-signal \
        "$emulator" "$tool" $opts big.dat >"$out" 2>"$err" &
      pid=$!
      sleep "$delay"
      kill "-$signal" "$pid" 2>/dev/null
      # It ends by itself, or is killed after 300 s and counted. (The shell
      # keeps an ended job's number until it is waited for: no other
      # process can be hit.)
      timed_out=0
      within 300 ended "$pid" || {
        timed_out=1
        kill -KILL "$pid" 2>/dev/null
      }
      { wait "$pid"; } 2>/dev/null
      rc=$?
      [ "$signal" = INT ] && target=big_x.dat || target=big_001.dat
      case $(size "$target") in
        "$gib") got=whole ;;
        none | 4) got=untouched ;;
        *) got=partial ;;
      esac
      settle . -maxdepth 1 -name '.tolbex-*' -size +0
      hidden=$(find . -maxdepth 1 -name '.tolbex-*' -size +0 | wc -l)
      find . -maxdepth 1 -name '.tolbex-*' -delete
      line=$(tr -d '\r\n' <"$out")
      case $rc/$got/$line in
        58/*/* | 130/*/* | 137/*/*) outcome=interrupted ;;
        0/whole/Copiato*) outcome=whole ;;
        0/untouched/)
          if ! grep -q 'default_ctrl_handler Terminating process' "$err"; then
            outcome="exit 0 with nothing done"
          elif grep -q 'GetFileAttributesW L"big.dat"' "$err"; then
            outcome="exit 0 from Wine's handler after the tool's first check"
          else
            outcome=by_wine
          fi
          ;;
        *) outcome="exit $rc, $got, \"$line\"" ;;
      esac
      if [ "$timed_out" = 1 ]; then
        fail "SIG$signal after ${delay} s, $opts: not ended within 300 s"
      elif [ "$got" = partial ] || [ "$hidden" != 0 ] ||
        [ "$(size big.dat)" != "$gib" ]; then
        fail "SIG$signal after ${delay} s, $opts: target $got," \
          "$hidden hidden, source $(size big.dat)"
      elif [ "$got" = untouched ] && no_room .; then
        echo "skipped: SIG$signal after ${delay} s, $opts (the copy failed" \
          "for want of room: $(room .) MiB free)"
      else
        case $outcome in
          interrupted | whole | by_wine) ok ;;
          *) fail "SIG$signal after ${delay} s, $opts: $outcome" ;;
        esac
        case $outcome in
          interrupted) interrupted=$((interrupted + 1)) ;;
          whole) whole=$((whole + 1)) ;;
          by_wine) by_wine=$((by_wine + 1)) ;;
        esac
      fi
    done
  done
  rm -f big_x.dat big_001.dat
  echo "signals at instants: $interrupted interrupted, $whole whole," \
    "$by_wine ended by Wine before the tool's code ran"
  [ "$interrupted" -gt 0 ] ||
    echo "skipped: signals at instants (none came while the run was at work)"
fi

if [ "$windows" = 1 ]; then
  echo "skipped: exFAT and power cuts for the Windows program (Linux mounts)"
  cd .. && rm -rf cut
  finish
  exit
fi
# A hang-up the caller ignores (nohup, trap '' HUP) ends nothing: sent at
# each flush and each name given of a replacing copy (strace), it leaves
# the run to end as it would, with its work done and nothing left; left at
# its default, the same hang-up ends the run, with nothing changed.
if command -v strace >/dev/null; then
  head -c 64M /dev/urandom >hup.dat
  calls=fsync,linkat,renameat,renameat2,unlinkat
  for ignored in 1 0; do
    printf 'OLD\n' >hup_x.dat
    (
      [ "$ignored" = 1 ] && trap '' HUP
      strace -f -qq -o /dev/null -e trace="$calls" \
        -e inject="$calls:signal=HUP" "$tool" -s -c "-d'x'" hup.dat
    ) >"$out" 2>/dev/null
    rc=$?
    left=$(ls -A | grep -c '^\.tolbex-')
    if [ "$ignored" = 1 ]; then
      [ "$rc" = 0 ] && same hup_x.dat hup.dat && [ "$left" = 0 ] && ok ||
        fail "a hang-up ignored: exit code $rc, $left temporaries," \
          "target $(stat -c %s hup_x.dat) bytes"
    else
      [ "$rc" = 129 ] && [ "$(cat hup_x.dat)" = OLD ] && [ "$left" = 0 ] &&
        ok || fail "a hang-up at its default: exit code $rc, $left" \
        "temporaries, target $(stat -c %s hup_x.dat) bytes"
    fi
  done
  rm -f hup.dat hup_x.dat
fi

# SIGKILL at each system call of a replacement from the first that names
# or flushes its new file: -s -c on ext4, -s moving from a tmpfs to ext4,
# and -s -c on exFAT through FUSE, which has no unnamed files. strace stops
# the tool at that very call (its Nth call of that name, counted in a run
# traced whole) and kills it there. Afterwards the source is whole where it
# was, or moved whole; the target holds the old file or the new one, whole;
# and a file under a hidden name is left only in the windows that must
# stay, which docs/sicurezza.md lists: the new file from its hidden name to the
# rename (or exchange) that puts it in place (on exFAT from its creation,
# so that a part of it may be left), and the old target from that exchange
# to its removal.
if ! command -v strace >/dev/null; then
  echo "skipped: SIGKILL at each system call (no strace here)"
elif mount_fs ext4 "$PWD/e4"; then
  head -c 64M /dev/urandom >new.dat
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  mkdir e4/dst
  ln -s dst e4/a_x
  ln -s "$PWD/e4/dst" "$shm/a_x"
  calls='fsync|statx|getrandom|linkat|close|openat|renameat|renameat2|newfstatat|unlinkat|write'
  for config in "-s -c" "-s" exfat; do
    fs=e4 opts=$config these=$calls
    if [ "$config" = exfat ]; then
      mount_fs exfat "$PWD/exk" || continue
      fs=exk opts="-s -c"
      mkdir exk/dst
      # exFAT holds no links: the source beside it leads there.
      ln -s "$PWD/exk/dst" e4/c_x
      # The copy itself too, which comes after the hidden name here: one
      # of each 128 writes (of 128 KiB).
      these="$calls|pwrite64|copy_file_range"
    fi
    target=$fs/dst/a.txt
    case $config in
      -s) source=$shm/a.txt ;;
      exfat) source=e4/c.txt ;;
      *) source=e4/a.txt ;;
    esac
    prepare() {
      rm -f "$fs"/dst/.tolbex-* "$source"
      cp new.dat "$source"
      printf 'OLD\n' >"$target"
    }
    prepare
    strace -f -qq -o "$work/trace" "$tool" $opts "-d'x/a'" "$source" >/dev/null
    # The calls from the data's flush, or the new file's hidden name, on,
    # each "NAME N HIDDEN": its Nth call, and whether it names a hidden name.
    awk -v calls="^($these)\\(" '
      { sub(/^[0-9]+ +/, ""); name = $0; sub(/\(.*/, "", name); n[name]++ }
      /^fsync\(/ || /\.tolbex-/ { from = 1 }
      name == "pwrite64" && n[name] % 128 != 1 { next }
      from && $0 ~ calls { print name, n[name], ($0 ~ /\.tolbex-/) }
    ' "$work/trace" >"$work/calls"
    # The windows, by position in that list: from the hidden name's first
    # call (its link, or its creation) to the rename or exchange, and from
    # the exchange to the old target's removal.
    hide=$(awk '$1 ~ /^(linkat|openat)$/ && $3 { print NR; exit }' "$work/calls")
    swap=$(awk '$1 ~ /^rename/ && $3 { print NR; exit }' "$work/calls")
    drop=$(awk '$1 == "unlinkat" && $3 { print NR; exit }' "$work/calls")
    [ -n "$hide" ] && [ -n "$swap" ] || {
      fail "$config: no hidden name and rename in the trace"
      [ "$config" != exfat ] || umount_last
      continue
    }
    index=0 windows=0 largest=0
    while read -r name nth _; do
      index=$((index + 1))
      prepare
      # In a shell of its own, which tells of the kill to no one.
      (
        strace -f -qq -o /dev/null -e trace="$name" \
          -e inject="$name:signal=KILL:when=$nth" \
          "$tool" $opts "-d'x/a'" "$source"
        true
      ) >/dev/null 2>&1
      if same "$source" new.dat; then
        where=kept
      elif [ ! -e "$source" ] && same "$target" new.dat; then
        where=moved
      else
        where=lost
      fi
      if same "$target" new.dat; then
        got=new
      elif [ "$(cat "$target")" = OLD ]; then
        got=old
      else
        got=broken
      fi
      left=ok
      for f in "$fs"/dst/.tolbex-*; do
        [ -e "$f" ] || continue
        size=$(stat -c %s "$f")
        # On exFAT the copy is written under its hidden name: a part of it.
        if { same "$f" new.dat || { [ "$config" = exfat ] &&
          cmp -s -n "$size" "$f" new.dat; }; } &&
          [ "$index" -ge "$hide" ] && [ "$index" -le "$swap" ]; then
          windows=$((windows + 1))
          [ "$size" -le "$largest" ] || largest=$size
        elif [ "$(cat "$f")" = OLD ] && [ -n "$drop" ] &&
          [ "$index" -ge "$swap" ] && [ "$index" -le "$drop" ]; then
          windows=$((windows + 1))
        else
          left="$f ($size bytes)"
        fi
      done
      [ "$where" != lost ] && [ "$got" != broken ] && [ "$left" = ok ] &&
        ok || fail "SIGKILL at $name #$nth, $config: source $where," \
        "target $got, left $left"
    done <"$work/calls"
    echo "SIGKILL at each call, $config: $index calls, $windows left a file" \
      "under a hidden name where it must stay (the new one $largest bytes" \
      "at most, of $(stat -c %s new.dat))"
    [ "$config" != exfat ] || { rm e4/c_x e4/c.txt; umount_last; }
  done
  rm -r "$shm" new.dat
  umount_last
fi

if mount_fs exfat "$PWD/ex"; then
  ln -s ex big_z
  for signal in INT TERM HUP QUIT USR1 ALRM; do
    interrupt "$signal" -c "-d'z/big'" big.dat
    [ "$sent" = none ] && continue
    # shellcheck disable=SC2012
    [ "$sent" = 1 ] && [ "$rc" -gt 128 ] && [ -z "$(ls -A ex)" ] && ok ||
      fail "SIG$signal on exFAT: exit $rc, left $(ls -A ex)"
    rm -f ex/big.dat
  done
  # A target that appears while a copy is written under its hidden name is
  # never replaced: a dated one stays and the copy fails; in place of a
  # numbered one the copy takes the next number. strace stops the tool at
  # its first renameat2, the hidden file complete, while the target is
  # written; then it goes on.
  head -c 64M /dev/urandom >mid.dat
  cp mid.dat ex/n.dat
  ln -s ex mid_z
  while read -r target args source; do
    if ! command -v strace >/dev/null; then
      echo "skipped: exFAT, a name taken during the copy (no strace here)"
      break
    fi
    take() {
      hidden=$(ls -A ex | grep -c '^\.tolbex-')
      printf 'altrui\n' >"ex/$target"
    }
    hidden=
    held take -e trace=renameat2 -e inject=renameat2:signal=STOP:when=1 -- \
      "$tool" -c "$args" "$source" >"$out" 2>"$err"
    if [ "$held" = 0 ]; then
      fail "exFAT, $args: the tool never reached its rename"
      continue
    fi
    case $args in
      -n) expect "exFAT: a number taken during the copy" 0 \
        "$(copied ex/n_002.dat)$nl$nl" ;;
      *) expect "exFAT: a dated name taken during the copy" 0 \
        "Errore durante la copia in \"mid_z/mid.dat\".$nl$nl" ;;
    esac
    [ "$hidden" = 1 ] && [ "$(cat "ex/$target")" = altrui ] &&
      ! ls -A ex | grep -q '^\.tolbex-' &&
      ok || fail "exFAT, $args: $hidden hidden then, now $(ls -A ex | xargs)"
  done <<'CASES'
mid.dat -d'z/mid' mid.dat
n_001.dat -n ex/n.dat
CASES
  umount_last
fi
cd .. && rm -rf cut

# --- a power cut right after a run: xfs_io's shutdown stops the file
# system at once, dropping every block not yet on disk, as a cut does.
# Mounted again, whatever the run destroyed (the source of a move, an old
# target) has its complete replacement there. A cut that writes the
# journal first ("shutdown -f") keeps every name given before it; one that
# drops it ("shutdown") keeps only what was flushed, and so shows whether
# the folder of a name given across file systems was flushed before the
# source or the old target went. There a hidden name may be left behind:
# counted, not failed.
mkdir cuts && cd cuts || exit 1
if ! command -v xfs_io >/dev/null; then
  echo "skipped: power cuts (no xfs_io here)"
elif is_root "power cuts"; then
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  head -c 8M /dev/urandom >new.dat
  printf 'OLD\n' >old.dat
  # after_cut WHAT: what WHAT holds after the cut: new, old, or broken.
  after_cut() {
    if same "$1" new.dat; then
      echo new
    elif same "$1" old.dat; then
      echo old
    else
      echo "broken ($(stat -c %s "$1" 2>/dev/null || echo none) bytes)"
    fi
  }
  hidden=0
  for type in xfs ext4; do
    # Without reflinks, xfs copies data as ext4 does.
    case $type in
      xfs) options=(-m reflink=0) ;;
      *) options=() ;;
    esac
    while read -r case_name cut old opts source; do
      image=$(mktemp -p "$work" "$type.XXXXXX")
      truncate -s 320M "$image" &&
        "mkfs.$type" -q "${options[@]}" "$image" >/dev/null 2>&1 &&
        mkdir -p m && mount -o loop "$image" m || {
        echo "skipped: power cuts on $type (cannot mount it here)"
        rm -f "$image"
        break
      }
      mounted "$PWD/m"
      cp new.dat "$source"
      [ "$old" = 1 ] && cp old.dat m/t.txt
      ln -sfn "$PWD/m" "${source%.txt}_x"
      # shellcheck disable=SC2086
      tolbex ${opts//_/ } "$source"
      case $opts in
        *-c*) expect "$type, $case_name" 0 "$(copied "${source%.txt}_x/t.txt")$nl$nl" ;;
        *) expect "$type, $case_name" 0 "$(renamed "${source%.txt}_x/t.txt")$nl$nl" ;;
      esac
      [ -e "$source" ] && kept=1 || kept=0
      case $cut in
        writes) xfs_io -x -c "shutdown -f" m ;;
        *) xfs_io -x -c "shutdown" m ;;
      esac
      umount_last && mount -o loop "$image" m && mounted "$PWD/m" || {
        fail "$type, $case_name: cannot mount it again"
        break
      }
      # What the run destroyed, the source of a move or an old target,
      # must have its replacement whole; a copy that replaced nothing may
      # leave either.
      got=$(after_cut m/t.txt)
      if [ "$got" = new ] || { [ "$kept" = 1 ] && [ "$old" = 1 ] && [ "$got" = old ]; }; then
        ok
      else
        fail "$type, $case_name, a cut that $cut the journal: after it the" \
          "target is $got, the source $([ "$kept" = 1 ] && echo kept || echo removed)"
      fi
      hidden=$((hidden + $(ls -A m | grep -c '^\.tolbex-')))
      umount_last
      rm -f "$image" "$source" "${source%.txt}_x"
    done <<CASES
move writes 0 -d'x/t' $shm/a.txt
-s-move writes 1 -s_-d'x/t' $shm/a.txt
-s-c writes 1 -s_-c_-d'x/t' m/a.txt
move drops 0 -d'x/t' $shm/a.txt
-s-move drops 1 -s_-d'x/t' $shm/a.txt
CASES
  done
  echo "power cuts: $hidden hidden names left on the file systems cut"
  rm -r "$shm"
fi
cd .. && rm -r cuts

finish
