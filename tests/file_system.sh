#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# End to end, on file systems the section mounts (root): one file seen
# through a bind mount, replacements that cannot finish, renames, copies and
# replacements on tmpfs, exFAT, xfs and btrfs and across to them, a move
# that keeps owner and attributes, and a full file system. Each part says on
# a line when it cannot run here.
# Usage: file_system.sh PATH_TO_TOLBEX [PATH_TO_TOLBEX_TEST]
# With the unit tests' program, it also runs the unit test that needs a
# folder which ignores case, in one on exFAT.
unit=${2:+$(realpath "$2")}
. "$(dirname "$0")/lib.sh" "$1"

# --- one file through a bind mount: never replaced, as for a link
mkdir safe && cd safe || exit 1
mkdir -p a/f_x b
printf 'P\n' >a/f.txt
if is_root "a file seen through a bind mount" && mount --bind a b; then
  mounted "$PWD/b"
  same_file a/f.txt "a/f_x/../../b/f.txt" "'x/../../b/f'"
  umount_last
fi
rm -r a b

# --- a replacement or a move that cannot finish: a move across file
# systems whose source cannot be removed (immutable, or in an append-only
# folder), with and without -s; a replacing copy into a folder that keeps
# its entries. Both places hold what they held, and nothing more.
shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
mkdir src ao
ln -s "$shm" src/f_x
if is_root "sources and folders that cannot change" &&
  chattr +a ao 2>/dev/null && chattr -a ao; then
  while read -r lock what opts target msg; do
    printf 'SRC\n' >src/f.txt
    printf 'OLD\n' >"$shm/x.txt"
    printf 'OLD\n' >ao/f_x.txt
    cp src/f.txt ao/f.txt
    before=$(
      state
      ls -A "$shm"
      cat "$shm/x.txt"
    )
    chattr "$lock" "$what"
    # shellcheck disable=SC2086
    tolbex ${opts//_/ }
    chattr "${lock/+/-}" "$what"
    expect "$opts with $what $lock" 0 "Errore durante la $msg in \"$target\".$nl$nl"
    [ "$(
      state
      ls -A "$shm"
      cat "$shm/x.txt"
    )" = "$before" ] && ok || fail "$opts with $what $lock: files changed"
  done <<'CASES'
+i src/f.txt -s_-d'x/x'_src/f.txt src/f_x/x.txt rinomina
+a src -s_-d'x/x'_src/f.txt src/f_x/x.txt rinomina
+a src -d'x/y'_src/f.txt src/f_x/y.txt rinomina
+a ao -s_-c_-d'x'_ao/f.txt ao/f_x.txt copia
CASES
fi
rm -r src ao "$shm"
cd .. && rm -r safe

# --- every file system a user renames on, each mounted new: renames and
# copies, a number search past the listing's threshold beside a name that
# differs only in case, replacements, moves to and from this one and a
# replacing one onto it, and a sparse file that stays sparse.
mkdir every && cd every || exit 1
for type in tmpfs exfat xfs btrfs; do
  mount_fs "$type" "$PWD/m" || continue
  printf 'uno\n' >m/q.txt
  tolbex -c -n m/q.txt
  expect "$type: -c -n" 0 "$(copied m/q_001.txt)$nl$nl"
  tolbex -c -n m/q.txt
  expect "$type: -c -n again" 0 "$(copied m/q_002.txt)$nl$nl"
  tolbex -n m/q.txt
  expect "$type: -n" 0 "$(renamed m/q_003.txt)$nl$nl"
  printf 'vecchio\n' >m/q_003_x.txt
  tolbex -s -c "-d'x'" m/q_003.txt
  expect "$type: -s -c" 0 "$(copied m/q_003_x.txt)$nl$nl"
  tolbex -s "-d'x'" m/q_002.txt
  expect "$type: -s" 0 "$(renamed m/q_002_x.txt)$nl$nl"
  [ "$(cat m/q_001.txt m/q_002_x.txt m/q_003.txt m/q_003_x.txt | uniq)" = uno ] &&
    [ "$(ls -A m | xargs)" = "q_001.txt q_002_x.txt q_003.txt q_003_x.txt" ] &&
    ok || fail "$type: files on disk: $(ls -A m | xargs)"
  # Past 64 probes, with report_2bd.txt beside report_001 to report_2BC:
  # where case is ignored, that is number 2BD, and is never replaced. With
  # cold caches the probes are dear, and the search may list the folder.
  printf 'r\n' >m/report.txt
  for ((n = 1; n <= 700; n++)); do printf -v f 'm/report_%03X.txt' "$n"; : >"$f"; done
  printf 'mine\n' >m/report_2bd.txt
  [ -e m/REPORT.TXT ] && next=2BE || next=2BD
  sync && echo 3 >/proc/sys/vm/drop_caches
  tolbex -n -s -c m/report.txt
  expect "$type: numbering past a name in another case" 0 \
    "$(copied "m/report_$next.txt")$nl$nl"
  [ "$(cat m/report_2bd.txt)" = mine ] && ok || fail "$type: 2bd replaced"
  if [ "$next" = 2BE ] && [ -n "$unit" ]; then
    TOLBEX_CARTELLA_SENZA_MAIUSCOLE=$PWD/m "$unit" \
      --gtest_filter=FileSystemTest.AFolderThatIgnoresCaseIsListedSo >unit.log 2>&1 &&
      grep -q '^\[  PASSED  \] 1 test' unit.log && ! grep -q SKIPPED unit.log &&
      ok || fail "$type: the unit test of a folder that ignores case: $(cat unit.log)"
    rm unit.log
  fi
  rm m/report*
  # To this file system and back, replacing a target on the way back, and
  # then replacing one on it: the old target set aside where the file
  # system cannot swap two names (exFAT).
  mkdir -p here
  printf 'due\n' >here/w.txt
  ln -s ../m here/w_x
  tolbex "-d'x/w'" here/w.txt
  expect "$type: a move to it" 0 "$(renamed here/w_x/w.txt)$nl$nl"
  printf 'vecchio\n' >here/w.txt
  mkdir m/w_x
  tolbex -s "-d'x/../../here/w'" m/w.txt
  expect "$type: a replacing move from it" 0 \
    "$(renamed m/w_x/../../here/w.txt)$nl$nl"
  [ "$(cat here/w.txt)" = due ] && [ ! -e m/w.txt ] && ok ||
    fail "$type: moves across file systems"
  printf 'vecchio\n' >m/w.txt
  tolbex -s "-d'x/w'" here/w.txt
  expect "$type: a replacing move to it" 0 "$(renamed here/w_x/w.txt)$nl$nl"
  [ "$(cat m/w.txt)" = due ] && [ ! -e here/w.txt ] &&
    [ "$(ls -A m | grep -c '^\.tolbex-')" = 0 ] && ok ||
    fail "$type: a replacing move to it: $(ls -A m | xargs)"
  rm -r here m/w_x m/w.txt
  # 10 GiB that hold a few bytes stay a few KiB, copied and moved here.
  if [ "$type" != exfat ]; then
    truncate -s 10G m/sparse.dat
    printf 'data' | dd of=m/sparse.dat bs=1 seek=5000000000 conv=notrunc 2>/dev/null
    tolbex -c -n m/sparse.dat
    expect "$type: a sparse copy" 0 "$(copied m/sparse_001.dat)$nl$nl"
    [ "$(stat -c %s m/sparse_001.dat)" = 10737418240 ] &&
      [ "$(stat -c %b m/sparse_001.dat)" -le 1024 ] &&
      [ "$(dd if=m/sparse_001.dat bs=1 skip=5000000000 count=4 2>/dev/null)" = data ] &&
      ok || fail "$type: sparse copy: $(stat -c '%s %b' m/sparse_001.dat)"
    rm m/sparse*.dat
  fi
  umount_last
done
cd .. && rm -r every

# --- two file systems that give their files the same inode numbers (two
# new tmpfs): a file on one is not the file on the other, and -s -c
# replaces it.
mkdir twins && cd twins || exit 1
if mount_fs tmpfs "$PWD/t1" && mount_fs tmpfs "$PWD/t2"; then
  printf 'uno\n' >t1/a.txt
  printf 'due\n' >t2/a.txt
  ln -s ../t2 t1/a_x
  if [ "$(stat -c %i t1/a.txt)" = "$(stat -c %i t2/a.txt)" ]; then
    tolbex -s -c "-d'x/a'" t1/a.txt
    expect "same inode number on two file systems" 0 \
      "$(copied t1/a_x/a.txt)$nl$nl"
    [ "$(cat t2/a.txt)" = uno ] && ok || fail "twins: $(cat t2/a.txt)"
  else
    echo "skipped: one inode number on two file systems (tmpfs numbers" \
      "them apart here)"
  fi
fi
release
cd .. && rm -r twins

# --- a move across file systems keeps what a move keeps: owner, group,
# the whole mode, extended attributes, both times to the nanosecond; and a
# link moves as a link. From /dev/shm to here (root, to give files away).
shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
mkdir keep
if is_root "a move that keeps owner and attributes" &&
  printf 'dati\n' >"$shm/f.txt" &&
  setfattr -n user.tolbex -v valore "$shm/f.txt" 2>/dev/null; then
  chown nobody:nogroup "$shm/f.txt"
  chmod 4751 "$shm/f.txt"
  touch -a -d '2001-02-03 04:05:06.123456789' "$shm/f.txt"
  touch -m -d '2002-03-04 05:06:07.987654321' "$shm/f.txt"
  printf 'linked\n' >"$shm/t.txt"
  ln -s t.txt "$shm/l.txt"
  touch -h -d '2003-04-05 06:07:08.5' "$shm/l.txt"
  ln -s "$PWD/keep" "$shm/f_x"
  ln -s "$PWD/keep" "$shm/l_x"
  attributes() {
    stat -c '%U:%G %a %x %y' "$1"
    getfattr --absolute-names -n user.tolbex --only-values "$1"
  }
  before=$(attributes "$shm/f.txt")
  link_before=$(stat -c '%N %y' "$shm/l.txt" | sed 's|.*/||')
  (cd "$shm" && exec "$tool" "-d'x/f'" f.txt >"$out" 2>"$err")
  rc=$?
  expect "a move that keeps attributes" 0 "$(renamed f_x/f.txt)$nl$nl"
  [ "$(attributes keep/f.txt)" = "$before" ] && ok ||
    fail "attributes: $before / $(attributes keep/f.txt)"
  (cd "$shm" && exec "$tool" "-d'x/l'" l.txt >"$out" 2>"$err")
  rc=$?
  expect "a link moved across file systems" 0 "$(renamed l_x/l.txt)$nl$nl"
  [ -L keep/l.txt ] && [ "$(stat -c '%N %y' keep/l.txt | sed 's|.*/||')" = "$link_before" ] &&
    ok || fail "the link: $(stat -c '%N %y' keep/l.txt)"
elif [ "$(id -u)" = 0 ]; then
  echo "skipped: a move that keeps owner and attributes (no user xattrs here)"
fi
rm -r keep "$shm"

# --- a full file system: a copy there fails whole, and a move across file
# systems leaves the source as it was.
mkdir full
if is_root "a full file system" &&
  mount -t tmpfs -o size=64k tolbex-test full 2>/dev/null; then
  mounted "$PWD/full"
  head -c 40000 /dev/urandom >full/grande
  tolbex -c -n full/grande
  expect "a copy onto a full file system" 0 \
    "Errore durante la copia in \"full/grande_001\".$nl$nl"
  [ "$(ls -A full)" = grande ] && ok || fail "full: partial copy left"
  rm full/grande
  mkdir move && cd move || exit 1
  head -c 80000 /dev/urandom >questo.txt && cp questo.txt ../grande.orig
  ln -s ../full questo_x
  tolbex "-d'x/q'" questo.txt
  expect "a move onto a full file system" 0 \
    "Errore durante la rinomina in \"questo_x/q.txt\".$nl$nl"
  same questo.txt ../grande.orig && [ -z "$(ls -A ../full)" ] && ok ||
    fail "full: move across file systems"
  cd .. && rm -r move grande.orig
  umount_last
fi
rmdir full

finish
