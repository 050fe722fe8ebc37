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
mounts=()  # mounted by the tests: unmounted on exit, the last first
loops=()   # loop devices attached by the tests: detached on exit
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null
  done
  for i in "${loops[@]}"; do losetup -d "$i" 2>/dev/null; done
  chattr -R -i -a "$work" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

# mount_fs TYPE DIR: makes DIR and mounts a new small file system of TYPE
# there: tmpfs, or exfat (exfat-fuse), xfs or btrfs on a loop device. Needs
# root; when it cannot, it says so on a line and fails.
mount_fs() {
  local type=$1 dir=$2 image=$work/$1.img loop=
  mkdir -p "$dir"
  if [ "$(id -u)" != 0 ]; then
    echo "skipped: the cases on $type (mounting needs root)"
    return 1
  fi
  case $type in
    tmpfs) mount -t tmpfs -o size=64m tolbex-test "$dir" ;;
    *)
      truncate -s 320M "$image" && case $type in
        exfat) mkfs.exfat "$image" ;;
        *) "mkfs.$type" -q "$image" ;;
      esac >/dev/null 2>&1 && loop=$(losetup -f --show "$image") &&
        loops+=("$loop") && case $type in
          exfat) mount.exfat-fuse "$loop" "$dir" ;;
          *) mount "$loop" "$dir" ;;
        esac >/dev/null 2>&1
      ;;
  esac || {
    echo "skipped: the cases on $type (cannot mount it here)"
    return 1
  }
  mounts+=("$dir")
}
# umount_last: unmounts what was mounted last.
umount_last() {
  umount "${mounts[-1]}" && unset 'mounts[-1]'
}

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

# renamed NAME, copied NAME: the line of a successful run, without its end.
renamed() { printf 'Rinominato file origine in "%s".' "$1"; }
copied() { printf 'Copiato file origine in "%s".' "$1"; }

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

# --- renaming and copying
# same FILE1 FILE2: true when both hold the same bytes.
same() { cmp -s "$1" "$2"; }
# only NAME...: true when the folder holds exactly these names.
only() { [ "$(ls -A | grep -vx -e out -e err -e pipe | sort | xargs)" = "$*" ]; }

mkdir files && cd files
printf 'uno\n' >questo.txt
cp questo.txt originale
tolbex -n questo.txt
expect "-n renames" 0 "Rinominato file origine in \"questo_001.txt\".$nl$nl"
same questo_001.txt originale && only originale questo_001.txt && ok ||
  fail "-n: files on disk"

mv questo_001.txt questo.txt && printf 'vecchio\n' >questo_001.txt
tolbex -c -N questo.txt
expect "-c -n copies to the next free name" 0 \
  "Copiato file origine in \"questo_002.txt\".$nl$nl"
same questo_002.txt questo.txt && same questo.txt originale &&
  [ "$(cat questo_001.txt)" = vecchio ] && ok || fail "-c -n: files on disk"
rm questo_001.txt questo_002.txt

for option in -c -s -; do
  tolbex $option questo.txt
  expect "$option alone changes nothing" 0 \
    "Errore: Le opzioni indicate creano lo stesso file\"questo.txt\".$nl$nl"
done

tolbex altro.txt questo.txt
expect "file names alone: the last is numbered" 0 \
  "Rinominato file origine in \"questo_001.txt\".$nl$nl"
mv questo_001.txt questo.txt

mkdir cartella
tolbex -n cartella
expect "a folder as the source" 0 \
  "Errore: \"cartella\" non trovato o non accessibile.$nl$nl"
tolbex -n manca.txt
expect "a missing source" 0 \
  "Errore: \"manca.txt\" non trovato o non accessibile.$nl$nl"

mkdir questo_001.txt
tolbex -n questo.txt
expect "a folder bearing the target's name" 0 \
  "Errore durante la rinomina in \"questo_001.txt\".$nl$nl"
same questo.txt originale && [ -d questo_001.txt ] && ok ||
  fail "folder as target: files on disk"
rmdir questo_001.txt cartella

mkdir sotto && cp originale sotto/report
tolbex -n sotto/report
expect "a name with a folder" 0 \
  "Rinominato file origine in \"sotto/report_001\".$nl$nl"
rm -r sotto

# Names past MAX_PATH (260 characters) work where the system allows them.
printf -v long '%s/' "$(printf '%060d' 1)" "$(printf '%060d' 2)" \
  "$(printf '%060d' 3)" "$(printf '%060d' 4)" "$(printf '%060d' 5)"
mkdir -p "$long" && cp originale "${long}q.txt"
printf 'vecchio\n' >"${long}q_x.txt"
tolbex -c -n "${long}q.txt"
expect "a long name, -c -n" 0 "$(copied "${long}q_001.txt")$nl$nl"
tolbex -s -c "-d'x'" "${long}q.txt"
expect "a long name, -s -c" 0 "$(copied "${long}q_x.txt")$nl$nl"
tolbex -n "${long}q.txt"
expect "a long name, -n" 0 "$(renamed "${long}q_002.txt")$nl$nl"
same "${long}q_x.txt" originale && [ "$(ls -A "$long" | xargs)" = \
  "q_001.txt q_002.txt q_x.txt" ] && ok || fail "long name: $(ls -A "$long")"
rm -r "${long%%/*}"

if [ "$windows" != 1 ]; then
  # A link to nothing counts as missing, so the number search takes its
  # name; the move must not replace the link.
  ln -s nowhere questo_001.txt
  tolbex -n questo.txt
  expect "a dangling link with the target's name" 0 \
    "Errore durante la rinomina in \"questo_001.txt\".$nl$nl"
  [ -L questo_001.txt ] && same questo.txt originale && ok ||
    fail "dangling link: files on disk"
  rm questo_001.txt

  # A copy that fails part way (a file-size limit below the file's size)
  # leaves no target and no temporary file.
  head -c 1000000 /dev/zero >grande
  (ulimit -f 100; "$tool" -c -n grande >../out 2>../err); rc=$?
  (cd .. && expect "a copy that fails part way" 0 \
    "Errore durante la copia in \"grande_001\".$nl$nl")
  only grande originale questo.txt && ok || fail "failed copy left files"
  rm grande

  # With standard output closed, the copy must not land in descriptor 1.
  "$tool" -c -n questo.txt >&- 2>../err; rc=$?
  [ "$rc" = 1 ] && same questo_001.txt originale && ok ||
    fail "closed standard output: the copy got console bytes"
  rm questo_001.txt
fi
cd ..

# --- never lose a file: one file under two names is never replaced, a
# replacement that cannot finish changes nothing, success is the operation's
mkdir safe && cd safe
[ "$windows" = 1 ] && gia=$'\x85' || gia=$'\xc3\xa0'
# state: every name here, its kind, file and content, for "nothing changed".
state() {
  find . -path ./out -prune -o -path ./err -prune -o \
    -printf '%p %y %i %n %l\n' | sort
  find . -type f ! -name out ! -name err -exec cat {} + | cksum
}
# same_file SOURCE TARGET DATE: with -s (and -c) the target is the source
# itself: message 3 with the source's name, and nothing changes; without -s,
# message 4 as for any target that exists.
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
  expect "$1 and $2 are one file, no -s" 0 \
    "Errore: Il file da creare \"$2\" esiste gi$gia.$nl$nl"
  [ "$(state)" = "$before" ] && ok || fail "$1 and $2: files changed"
}
printf 'PRECIOUS\n' >f_x.txt
ln -s f_x.txt f.txt
same_file f.txt f_x.txt "'x'"
printf 'S\n' >h.txt
ln h.txt h_x.txt
same_file h.txt h_x.txt "'x'"
rm f.txt f_x.txt h.txt h_x.txt

# A replacing move across file systems whose source cannot be removed leaves
# both as they were. Windows: a read-only source; elsewhere see below.
if [ "$windows" = 1 ]; then
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  mkdir src && ln -s "$shm" src/f_x
  printf 'SRC\n' >src/f.txt
  printf 'OLD\n' >"$shm/x.txt"
  chmod a-w src/f.txt
  before=$(state; ls -A "$shm"; cat "$shm/x.txt")
  tolbex -s "-d'x/x'" src/f.txt
  expect "-s with a read-only source" 0 \
    "Errore durante la rinomina in \"src/f_x/x.txt\".$nl$nl"
  [ "$(state; ls -A "$shm"; cat "$shm/x.txt")" = "$before" ] && ok ||
    fail "-s with a read-only source: files changed"
  chmod u+w src/f.txt
  rm -r src "$shm"
else
  mkdir -p a/f_x b
  printf 'P\n' >a/f.txt
  if [ "$(id -u)" = 0 ] && mount --bind a b 2>/dev/null; then
    mounts+=("$PWD/b")
    same_file a/f.txt "a/f_x/../../b/f.txt" "'x/../../b/f'"
    umount_last
  else
    echo "skipped: a file seen through a bind mount (needs root)"
  fi
  rm -r a b

  # A link moved into another folder is moved, even though it now leads
  # nowhere.
  mkdir -p sub/l_x other
  printf 'r\n' >sub/real.txt
  ln -s real.txt sub/l.txt
  tolbex "-d'x/../../other/l'" sub/l.txt
  expect "a relative link moved elsewhere" 0 \
    "Rinominato file origine in \"sub/l_x/../../other/l.txt\".$nl$nl"
  [ -L other/l.txt ] && [ ! -L sub/l.txt ] && ok || fail "link not moved"
  rm -r sub other

  # A replacement that cannot finish: a move across file systems whose
  # source cannot be removed, a copy into a folder that keeps its entries.
  # Both places hold what they held, and nothing more.
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  mkdir src ao
  ln -s "$shm" src/f_x
  if [ "$(id -u)" = 0 ] && chattr +a ao 2>/dev/null && chattr -a ao; then
    while read -r lock what opts target msg; do
      printf 'SRC\n' >src/f.txt
      printf 'OLD\n' >"$shm/x.txt"
      printf 'OLD\n' >ao/f_x.txt
      cp src/f.txt ao/f.txt
      before=$(state; ls -A "$shm"; cat "$shm/x.txt")
      chattr "$lock" "$what"
      # shellcheck disable=SC2086
      tolbex ${opts//_/ }
      chattr "${lock/+/-}" "$what"
      expect "-s with $what $lock" 0 "Errore durante la $msg in \"$target\".$nl$nl"
      [ "$(state; ls -A "$shm"; cat "$shm/x.txt")" = "$before" ] && ok ||
        fail "-s with $what $lock: files changed"
    done <<'CASES'
+i src/f.txt -s_-d'x/x'_src/f.txt src/f_x/x.txt rinomina
+a src -s_-d'x/x'_src/f.txt src/f_x/x.txt rinomina
+a ao -s_-c_-d'x'_ao/f.txt ao/f_x.txt copia
CASES
  else
    echo "skipped: sources and folders that cannot change (needs root, chattr)"
  fi
  rm -r src ao "$shm"
fi
cd .. && rm -r safe

if [ "$windows" != 1 ]; then
  # --- every file system a user renames on, each mounted new: renames and
  # copies, a number search past the listing's threshold beside a name
  # that differs only in case, replacements, moves to and from this one,
  # and a sparse file that stays sparse.
  mkdir every && cd every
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
    # where case is ignored, that is number 2BD, and is never replaced.
    printf 'r\n' >m/report.txt
    for ((n = 1; n <= 700; n++)); do printf -v f 'm/report_%03X.txt' "$n"; : >"$f"; done
    printf 'mine\n' >m/report_2bd.txt
    [ -e m/REPORT.TXT ] && next=2BE || next=2BD
    tolbex -n -s -c m/report.txt
    expect "$type: numbering past a name in another case" 0 \
      "$(copied "m/report_$next.txt")$nl$nl"
    [ "$(cat m/report_2bd.txt)" = mine ] && ok || fail "$type: 2bd replaced"
    # To this file system and back, replacing a target on the way back.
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
    rm -r here m/w_x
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
  cd .. && rm -rf every

  # --- a move across file systems keeps what a move keeps: owner, group,
  # the whole mode, extended attributes, both times to the nanosecond; and
  # a link moves as a link. From /dev/shm to here (root, to give files away).
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  mkdir keep
  if [ "$(id -u)" = 0 ] && printf 'dati\n' >"$shm/f.txt" &&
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
    attributes() { stat -c '%U:%G %a %x %y' "$1"; getfattr --absolute-names -n user.tolbex --only-values "$1"; }
    before=$(attributes "$shm/f.txt")
    link_before=$(stat -c '%N %y' "$shm/l.txt" | sed 's|.*/||')
    (cd "$shm" && "$tool" "-d'x/f'" f.txt >"$work/out" 2>"$work/err"); rc=$?
    (cd "$work" && expect "a move that keeps attributes" 0 "$(renamed f_x/f.txt)$nl$nl")
    [ "$(attributes keep/f.txt)" = "$before" ] && ok ||
      fail "attributes: $before / $(attributes keep/f.txt)"
    (cd "$shm" && "$tool" "-d'x/l'" l.txt >"$work/out" 2>"$work/err"); rc=$?
    (cd "$work" && expect "a link moved across file systems" 0 "$(renamed l_x/l.txt)$nl$nl")
    [ -L keep/l.txt ] && [ "$(stat -c '%N %y' keep/l.txt | sed 's|.*/||')" = "$link_before" ] &&
      ok || fail "the link: $(stat -c '%N %y' keep/l.txt)"
  else
    echo "skipped: a move that keeps owner and attributes (needs root, user xattrs)"
  fi
  rm -r keep "$shm"
fi

if [ "$windows" != 1 ]; then
  # --- a copy cut short by a signal leaves nothing behind: a 1 GiB copy, a
  # replacing copy and a move across file systems (to a tmpfs), each killed
  # with SIGINT and with SIGKILL once its new file is open; where the file
  # system has no unnamed files (exFAT), SIGINT, SIGTERM and SIGHUP remove
  # the named one.
  mkdir cut && cd cut
  head -c 1G /dev/zero >big.dat
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  ln -s "$shm" big_y
  # interrupt SIGNAL ARGS...: runs the tool on ARGS, with every signal's
  # default action, and sends it SIGNAL once its new file is open; rc is
  # its exit status.
  interrupt() {
    local signal=$1 pid i
    shift
    env --default-signal "$tool" "$@" >out 2>err &
    pid=$!
    for ((i = 0; i < 3000; i++)); do
      ls -l "/proc/$pid/fd" 2>/dev/null |
        grep -q -e ' (deleted)$' -e '/\.tolbex-' && break
      kill -0 "$pid" 2>/dev/null || break
    done
    kill "-$signal" "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null
    rc=$?
  }
  # size FILE: its size in bytes, or "none".
  size() { stat -c %s "$1" 2>/dev/null || echo none; }
  gib=1073741824
  runs=0 cut=0
  for signal in INT KILL; do
    while read -r target opts; do
      printf 'OLD\n' >big_x.dat
      # shellcheck disable=SC2086
      interrupt "$signal" $opts big.dat
      runs=$((runs + 1))
      [ "$rc" -gt 128 ] && cut=$((cut + 1))
      left=$(ls -A . "$shm" | grep -c '^\.tolbex-')
      case $(size "$target") in
        $gib) done=1 ;;
        none | 4) done=0 ;;
        *) done=partial ;;
      esac
      [ "$done" = 1 ] || [ "$(size big.dat)" = "$gib" ] || done=lost
      if [ "$left" = 0 ] && [ "$done" != partial ] && [ "$done" != lost ]; then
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
  echo "signals: $cut of $runs copies cut part-way"
  rm big_y "$shm"/* 2>/dev/null
  rmdir "$shm"
  if mount_fs exfat "$PWD/ex"; then
    ln -s ex big_z
    for signal in INT TERM HUP; do
      interrupt "$signal" -c "-d'z/big'" big.dat
      # shellcheck disable=SC2012
      [ "$rc" -gt 128 ] && [ -z "$(ls -A ex)" ] && ok ||
        fail "SIG$signal on exFAT: exit $rc, left $(ls -A ex)"
    done
    # A target that appears while a copy is written under its hidden name
    # is never replaced: a dated one stays and the copy fails; in place of
    # a numbered one the copy takes the next number.
    head -c 64M /dev/urandom >mid.dat
    cp mid.dat ex/n.dat
    ln -s ex mid_z
    while read -r target args source; do
      "$tool" -c "$args" "$source" >out 2>err &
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
fi

# --- races for the same numbers: loops that copy one file with -c -n and
# loops that number files re-created under one name with -n, all into one
# folder, while another process keeps creating the next free numbered
# names without ever replacing a file (O_EXCL). Every run succeeds, nothing
# is replaced or lost, and the files add up.
race_start=$SECONDS
[ "$windows" = 1 ] && { loops=4 runs=50; } || { loops=8 runs=200; }
mkdir race && cd race
printf 'source\n' >questo.txt
: >../race.made
(
  set -C
  i=0 n=1
  while [ ! -e ../race.stop ] && [ "$i" -lt 2000 ]; do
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
# closed pipe instead). Standard error is left out: an error report shows
# in the exit code, and Wine now and then has something of its own to say.
first_line() {
  local out rc
  out=$(${emulator:+"$emulator"} "$tool" "$@" 2>/dev/null)
  rc=$?
  out=${out%%$'\n'*}
  printf '%s %s\n' "$rc" "${out%$'\r'}"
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
cd .. && rm -r race race.stop race.made race.[cr]*
echo "race took $((SECONDS - race_start)) s"

if [ "$windows" != 1 ]; then
  # --- the locale's names, on the static build too (date tells the day)
  mkdir names && cd names
  : >questo.txt
  # In Latin-1 too: the name in the locale's own bytes, as date writes it.
  for locale in it_IT.UTF-8 it_IT.ISO-8859-1; do
    before=$(LC_ALL=$locale date +%A)
    LC_ALL=$locale "$tool" -ddddd questo.txt >out 2>err; rc=$?
    after=$(LC_ALL=$locale date +%A)
    for name in "questo_$before.txt" "questo_$after.txt"; do
      [ -e "$name" ] && mv "$name" questo.txt && break
    done
    [ -e questo.txt ] && [ "$(ls -A | grep -cv -e '^out$' -e '^err$')" = 1 ] &&
      ok || fail "Italian day name in $locale: $(ls | od -c | head -3)"
  done
  cd .. && rm -r names
fi

# faketime sets the clock of dynamically linked programs only.
if [ "$windows" != 1 ] && ! ldd "$tool" >/dev/null 2>&1; then
  echo "skipped: the date part under a fixed clock, the race and a full" \
    "file system (a static build, which faketime cannot reach)"
elif [ "$windows" != 1 ]; then
  # --- the date part, under a fixed clock
  # at 'YYYY-MM-DD hh:mm:ss' LOCALE ARGS...: runs the tool at that moment,
  # UTC, with that locale's settings.
  at() {
    local moment=$1 locale=$2
    shift 2
    TZ=UTC LC_ALL=$locale faketime -f "$moment" "$tool" "$@" >out 2>err
    rc=$?
  }
  friday='2007-08-31 16:55:07'

  mkdir date && cd date
  cp ../files/originale questo.txt
  for args in "-dyyyymmdd" "-d" "-D" "-dYYYYMMDD -s"; do
    # shellcheck disable=SC2086
    at "$friday" C $args questo.txt
    expect "$args" 0 "$(renamed questo_20070831.txt)$nl$nl"
    mv questo_20070831.txt questo.txt
  done
  at "$friday" C -dhhnn -n questo.txt
  expect "-dhhnn -n" 0 "$(renamed questo_1655_001.txt)$nl$nl"
  mv questo_1655_001.txt questo.txt
  at "$friday" C "-dhh.nnAM/PM" questo.txt
  expect "12-hour clock, lower-cased" 0 "$(renamed questo_04.55pm.txt)$nl$nl"
  mv questo_04.55pm.txt questo.txt
  at '2007-08-27 09:00:00' it_IT.UTF-8 -dddd-dddd-mmmm questo.txt
  expect "Italian names on a Monday" 0 "$(renamed questo_lun-lunedì-agosto.txt)$nl$nl"
  mv questo_lun-luned* questo.txt
  at "$friday" ja_JP.UTF-8 -dggee-g-e questo.txt
  expect "Japanese eras" 0 "$(renamed questo_平成19-平-19.txt)$nl$nl"
  mv questo_平成19-平-19.txt questo.txt
  # 16:55 UTC is 01:55 the next day in Tokyo.
  TZ=Asia/Tokyo LC_ALL=C faketime @1188579307 "$tool" -dddhhnn questo.txt \
    >out 2>err; rc=$?
  expect "the clock in TZ's zone" 0 "$(renamed questo_010155.txt)$nl$nl"
  mv questo_010155.txt questo.txt
  same questo.txt ../files/originale && only questo.txt && ok ||
    fail "date part: files on disk"

  # An existing target stays without -s and is replaced in one step with it.
  printf 'vecchio\n' >questo_20070831.txt
  at "$friday" C -d questo.txt
  expect "date part already there" 0 \
    "Errore: Il file da creare \"questo_20070831.txt\" esiste gi$(printf '\xc3\xa0').$nl$nl"
  [ "$(cat questo_20070831.txt)" = vecchio ] && ok || fail "target replaced"
  at "$friday" C -d -s -c questo.txt
  expect "-s -c replaces" 0 \
    "Copiato file origine in \"questo_20070831.txt\".$nl$nl"
  same questo_20070831.txt questo.txt && ok || fail "-s -c: target content"
  rm questo_20070831.txt

  # A "/" in the date part names a folder: the move fails where there is
  # none, and crosses file systems where it is a link to /dev/shm.
  at "$friday" it_IT.UTF-8 -ddd/mm questo.txt
  expect "a date part with a slash" 0 \
    "Errore durante la rinomina in \"questo_31/08.txt\".$nl$nl"
  same questo.txt ../files/originale && ok || fail "slash: source changed"
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  ln -s "$shm" questo_31
  at "$friday" it_IT.UTF-8 -ddd/mm -c questo.txt
  expect "a copy across file systems" 0 \
    "Copiato file origine in \"questo_31/08.txt\".$nl$nl"
  at "$friday" it_IT.UTF-8 -ddd/mm questo.txt
  expect "a move across file systems, target there" 0 \
    "Errore: Il file da creare \"questo_31/08.txt\" esiste gi$(printf '\xc3\xa0').$nl$nl"
  rm "$shm/08.txt"
  at "$friday" it_IT.UTF-8 -ddd/mm questo.txt
  expect "a move across file systems" 0 \
    "Rinominato file origine in \"questo_31/08.txt\".$nl$nl"
  same "$shm/08.txt" ../files/originale && [ ! -e questo.txt ] &&
    [ "$(ls -A "$shm")" = 08.txt ] && ok || fail "cross-file-system move"
  mv "$shm/08.txt" questo.txt
  rm -r questo_31 "$shm"

  # A leap second, in a zone that counts them, is the second before it.
  if [ -e /usr/share/zoneinfo/right/UTC ]; then
    TZ=right/UTC faketime -f '@2016-12-31 23:59:60' "$tool" -dhhnnss \
      questo.txt >out 2>err; rc=$?
    expect "a leap second" 0 "$(renamed questo_235959.txt)$nl$nl"
    mv questo_235959.txt questo.txt
  else
    echo "skipped: a leap second (no right/UTC time zone here)"
  fi

  # A clock beyond 9999 cannot be encoded: the report, exit code 1.
  TZ=UTC faketime @253402300800 "$tool" -d questo.txt >out 2>err; rc=$?
  report EConvertError 'Invalid argument to date encode.'
  expect "a clock in the year 10000" 1 "" "$rep"
  same questo.txt ../files/originale && only questo.txt && ok ||
    fail "clock out of range: files on disk"
  cd ..

  # --- a full file system: a copy there fails whole, and a move across
  # file systems leaves the source as it was. Mounting needs root.
  mkdir full
  if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k tolbex-test full 2>/dev/null; then
    head -c 40000 /dev/urandom >full/grande
    "$tool" -c -n full/grande >out 2>err; rc=$?
    expect "a copy onto a full file system" 0 \
      "Errore durante la copia in \"full/grande_001\".$nl$nl"
    [ "$(ls -A full)" = grande ] && ok || fail "full: partial copy left"
    mv full/grande grande
    mkdir -p date && cd date
    head -c 80000 /dev/urandom >questo.txt && cp questo.txt ../grande.orig
    ln -s ../full questo_31
    at "$friday" it_IT.UTF-8 -ddd/mm questo.txt
    expect "a move onto a full file system" 0 \
      "Errore durante la rinomina in \"questo_31/08.txt\".$nl$nl"
    same questo.txt ../grande.orig && [ -z "$(ls -A ../full)" ] && ok ||
      fail "full: move across file systems"
    rm questo_31 questo.txt ../grande.orig ../grande
    cd ..
    umount full
  else
    echo "skipped: a full file system (needs root and tmpfs)"
  fi
  rmdir full

fi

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
