#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# End to end, the quick cases: the usage text, renames and copies in one
# folder, names of one file, the locale's names and standard output that
# cannot be written. Needs nothing but the built tool, and no root.
# Usage: rapidi.sh PATH_TO_TOLBEX
. "$(dirname "$0")/lib.sh" "$1"

# --- usage text: its bytes, the one place they are pinned
usage=$(
  cat "$here/usage.txt"
  printf x
)
usage=${usage%x}
tolbex; expect "usage, no argument" 0 "$usage"
tolbex questo.txt; expect "usage, one argument" 0 "$usage"
tolbex -n; expect "usage, one option" 0 "$usage"
tolbex "-n questo.txt"; expect "usage, one quoted argument" 0 "$usage"
tolbex "" questo.txt; expect "usage, an empty argument does not count" 0 "$usage"

# --- the scan
tolbex -n -c; expect "options without a file name" 0 \
  "Errore: Nome file non indicato.$nl$nl"

# --- renaming and copying
mkdir files && cd files || exit 1
printf 'uno\n' >questo.txt
cp questo.txt ../originale
tolbex -n questo.txt
expect "-n renames" 0 "$(renamed questo_001.txt)$nl$nl"
same questo_001.txt ../originale && only questo_001.txt && ok ||
  fail "-n: files on disk"

mv questo_001.txt questo.txt && printf 'vecchio\n' >questo_001.txt
tolbex -c -N questo.txt
expect "-c -n copies to the next free name" 0 "$(copied questo_002.txt)$nl$nl"
same questo_002.txt questo.txt && same questo.txt ../originale &&
  [ "$(cat questo_001.txt)" = vecchio ] && ok || fail "-c -n: files on disk"
rm questo_001.txt questo_002.txt

for option in -c -s -; do
  tolbex $option questo.txt
  expect "$option alone changes nothing" 0 \
    "Errore: Le opzioni indicate creano lo stesso file\"questo.txt\".$nl$nl"
done

tolbex altro.txt questo.txt
expect "file names alone: the last is numbered" 0 \
  "$(renamed questo_001.txt)$nl$nl"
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
same questo.txt ../originale && [ -d questo_001.txt ] && ok ||
  fail "folder as target: files on disk"
rmdir questo_001.txt cartella

mkdir sotto && cp ../originale sotto/report
tolbex -n sotto/report
expect "a name with a folder" 0 "$(renamed sotto/report_001)$nl$nl"
rm -r sotto

# Names past MAX_PATH (260 characters) work, on Windows without the
# system's LongPathsEnabled too.
printf -v long '%s/' "$(printf '%060d' 1)" "$(printf '%060d' 2)" \
  "$(printf '%060d' 3)" "$(printf '%060d' 4)" "$(printf '%060d' 5)"
mkdir -p "$long" && cp ../originale "${long}q.txt"
printf 'vecchio\n' >"${long}q_x.txt"
tolbex -c -n "${long}q.txt"
expect "a long name, -c -n" 0 "$(copied "${long}q_001.txt")$nl$nl"
tolbex -s -c "-d'x'" "${long}q.txt"
expect "a long name, -s -c" 0 "$(copied "${long}q_x.txt")$nl$nl"
tolbex -n "${long}q.txt"
expect "a long name, -n" 0 "$(renamed "${long}q_002.txt")$nl$nl"
same "${long}q_x.txt" ../originale && [ "$(ls -A "$long" | xargs)" = \
  "q_001.txt q_002.txt q_x.txt" ] && ok || fail "long name: $(ls -A "$long")"
rm -r "${long%%/*}"

if [ "$windows" != 1 ]; then
  # A target's own permissions do not keep it from -s, as with mv: the
  # folder's decide.
  printf 'N\n' >r.txt
  printf 'V\n' >r_x.txt
  chmod a-w r_x.txt
  tolbex -s -c "-d'x'" r.txt
  expect "a target without write permission, copied over" 0 \
    "$(copied r_x.txt)$nl$nl"
  [ "$(cat r_x.txt)" = N ] && ok || fail "read-only target kept on Linux"
  rm r.txt r_x.txt

  # A link to nothing counts as missing, so the number search takes its
  # name; the move must not replace the link.
  ln -s nowhere questo_001.txt
  tolbex -n questo.txt
  expect "a dangling link with the target's name" 0 \
    "Errore durante la rinomina in \"questo_001.txt\".$nl$nl"
  [ -L questo_001.txt ] && same questo.txt ../originale && ok ||
    fail "dangling link: files on disk"
  rm questo_001.txt

  # A copy that fails part way (a file-size limit below the file's size)
  # leaves no target and no temporary file.
  head -c 1000000 /dev/zero >grande
  (
    ulimit -f 100
    exec "${launch[@]}" -c -n grande >"$out" 2>"$err"
  )
  rc=$?
  expect "a copy that fails part way" 0 \
    "Errore durante la copia in \"grande_001\".$nl$nl"
  only grande questo.txt && ok || fail "failed copy left files: $(ls -A)"
  rm grande

  # Files of /sys and /proc: a size that says more than the file holds, or
  # 0 for a file that gives data. The copy holds what reading gives, as cp
  # copies it: not padded to the size, not empty.
  for source in /sys/kernel/mm/transparent_hugepage/enabled \
    /sys/class/net/lo/mtu /proc/self/status /proc/version; do
    [ -r "$source" ] || {
      echo "skipped: a copy of $source (not here)"
      continue
    }
    ln -s "$source" speciale.txt
    tolbex -c -n speciale.txt
    expect "a copy of $source" 0 "$(copied speciale_001.txt)$nl$nl"
    # /proc/self is the reader, whose status no other reader sees: there,
    # its first line and no NUL; under qemu-user the reader's name is the
    # emulator's. (cmp -s trusts the size: through a pipe.)
    if [ "${source#/proc/self}" != "$source" ]; then
      case $(head -n 1 speciale_001.txt) in
        "Name:	$module") true ;;
        "Name:	qemu-"*) [ -n "$emulator" ] ;;
        *) false ;;
      esac &&
        [ "$(tr -d '\000' <speciale_001.txt | wc -c)" = \
          "$(wc -c <speciale_001.txt)" ]
    else
      cat "$source" | cmp -s speciale_001.txt -
    fi && ok || fail "a copy of $source: $(od -c speciale_001.txt | head -3)"
    rm speciale.txt speciale_001.txt
  done

  # With standard output closed, the copy must not land in descriptor 1.
  "${launch[@]}" -c -n questo.txt >&- 2>"$err"
  rc=$?
  [ "$rc" = 1 ] && same questo_001.txt ../originale && ok ||
    fail "closed standard output: the copy got console bytes"
  rm questo_001.txt
fi
cd .. && rm -r files

# --- names of one file: a link or a hard link to the target is the source
# itself, never replaced; a link moved elsewhere is moved
mkdir safe && cd safe || exit 1
printf 'PRECIOUS\n' >f_x.txt
ln -s f_x.txt f.txt
same_file f.txt f_x.txt "'x'"
printf 'S\n' >h.txt
ln h.txt h_x.txt
same_file h.txt h_x.txt "'x'"
rm f.txt f_x.txt h.txt h_x.txt

if [ "$windows" = 1 ]; then
  # Moves across file systems (a folder linked to a tmpfs) with read-only
  # files: a source that cannot be removed, and a read-only target, which
  # -s does not replace, leave both as they were.
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  mkdir src && ln -s "$shm" src/f_x
  while read -r locked opts; do
    printf 'SRC\n' >src/f.txt
    [ "${opts#-s}" = "$opts" ] || printf 'OLD\n' >"$shm/x.txt"
    chmod a-w "$locked"
    before=$(
      state
      ls -A "$shm"
      cat "$shm/x.txt" 2>/dev/null
    )
    # shellcheck disable=SC2086
    tolbex $opts src/f.txt
    expect "$opts, read-only $locked" 0 \
      "Errore durante la rinomina in \"src/f_x/x.txt\".$nl$nl"
    [ "$(
      state
      ls -A "$shm"
      cat "$shm/x.txt" 2>/dev/null
    )" = "$before" ] && ok || fail "$opts, read-only $locked: files changed"
    chmod u+w "$locked" src/f.txt 2>/dev/null
    rm -f src/f.txt "$shm"/*
  done <<CASES
src/f.txt -s -d'x/x'
src/f.txt -d'x/x'
$shm/x.txt -s -d'x/x'
CASES
  rm -r src "$shm"

  # A colon past the drive's would name a data stream of another file on
  # NTFS (q_a:b.txt, the stream b.txt of q_a): refused before anything is
  # made, the source and that file as they were. A one-letter name is a
  # name, not a drive.
  printf 'SRC\n' >q.txt
  printf 'ALTRO\n' >q_a
  while read -r what opts; do
    # shellcheck disable=SC2086
    tolbex $opts "-d'a:b'" q.txt
    expect "$opts, a colon in the new name" 0 \
      "Errore durante la $what in \"q_a:b.txt\".$nl$nl"
    [ "$(ls -A | xargs)" = "q.txt q_a" ] && [ "$(cat q.txt)" = SRC ] &&
      [ "$(cat q_a)" = ALTRO ] && ok ||
      fail "$opts, a colon in the new name: $(ls -A | xargs)"
  done <<CASES
copia -c
rinomina
copia -s -c
rinomina -s
CASES
  printf 'A\n' >a
  tolbex -c -n a
  expect "a one-letter name" 0 "$(copied a_001)$nl$nl"
  [ "$(cat a_001)" = A ] && ok || fail "a one-letter name: its copy"
  rm q.txt q_a a a_001

  # Windows drops the dots and spaces that end a name: the new name is made
  # from the name it reads, and the outcome line names the file there is.
  printf 'P\n' >p.txt
  tolbex -n 'p.txt. '
  expect "a name ending in a dot" 0 "$(renamed p_001.txt)$nl$nl"
  tolbex -c -n 'p_001.txt '
  expect "a name ending in a space" 0 "$(copied p_001_001.txt)$nl$nl"
  tolbex -c 'p_001.txt.'
  expect "a name ending in a dot, no part added" 0 \
    "Errore: Le opzioni indicate creano lo stesso file\"p_001.txt.\".$nl$nl"
  [ "$(ls -A | xargs)" = "p_001.txt p_001_001.txt" ] &&
    [ "$(cat p_001_001.txt)" = P ] && ok ||
    fail "names ending in a dot or a space: $(ls -A | xargs)"
  rm p_001.txt p_001_001.txt

  # A device's name, with an extension or not, is given to no file, which
  # ordinary programs could not open: the copy and the rename fail, the
  # source as it was.
  printf 'D\n' >con.b.txt
  tolbex -c -n con.b.txt
  expect "a device's name, copied" 0 \
    "Errore durante la copia in \"con.b_001.txt\".$nl$nl"
  tolbex -n con.b.txt
  expect "a device's name, renamed" 0 \
    "Errore durante la rinomina in \"con.b_001.txt\".$nl$nl"
  [ "$(ls -A | xargs)" = con.b.txt ] && [ "$(cat con.b.txt)" = D ] && ok ||
    fail "a device's name: $(ls -A | xargs)"
  rm con.b.txt

  # A read-only target (Wine reads a file without write permission so) is
  # not replaced on one volume either, by a rename or a copy: each run
  # fails, both files as they were.
  printf 'N\n' >r.txt
  printf 'V\n' >r_x.txt
  chmod a-w r_x.txt
  tolbex -s "-d'x'" r.txt
  expect "a read-only target, renamed over" 0 \
    "Errore durante la rinomina in \"r_x.txt\".$nl$nl"
  tolbex -s -c "-d'x'" r.txt
  expect "a read-only target, copied over" 0 \
    "Errore durante la copia in \"r_x.txt\".$nl$nl"
  [ "$(ls -A | xargs)" = "r.txt r_x.txt" ] &&
    [ "$(cat r.txt r_x.txt)" = $'N\nV' ] && ok ||
    fail "read-only targets: $(ls -A | xargs)"
  rm -f r.txt r_x.txt

  # A file that another program holds open for writing (a log), in each
  # share mode that lets others read: -c copies it, as the system's own
  # copy does; a move to another volume leaves it where it is, with its
  # writer, whatever it shares. The holder says when it has the file.
  if [ -n "${TOLBEX_TIENI:-}" ]; then
    shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
    mkdir held && ln -s "$shm" held/f_y
    mkfifo held/comandi held/detto
    for share in r rw rwd; do
      printf 'LOG\n' >held/f.txt
      "$emulator" "$TOLBEX_TIENI" held/f.txt "$share" <held/comandi \
        >held/detto &
      holder=$!
      exec 9>held/comandi
      read -r said <held/detto
      said=${said%$'\r'}
      tolbex -c -n held/f.txt 9>&-
      expect "held open for writing, sharing $share: -c" 0 \
        "$(copied held/f_001.txt)$nl$nl"
      tolbex "-d'y/f'" held/f.txt 9>&-
      expect "held open for writing, sharing $share: a move" 0 \
        "Errore durante la rinomina in \"held/f_y/f.txt\".$nl$nl"
      exec 9>&-
      wait "$holder"
      [ "$said" = pronto ] && [ "$(cat held/f.txt held/f_001.txt)" = \
        $'LOG\nLOG' ] && [ -z "$(ls -A "$shm")" ] && ok ||
        fail "held open, sharing $share: $said, $(ls -A held "$shm" | xargs)"
      rm -f held/f_001.txt
    done
    rm -r held "$shm"
  else
    echo "skipped: a file held open for writing (no holder program)"
  fi

  # A copy that lasts shows its progress on a console, through the
  # console's own calls, under a pseudo-terminal, which Wine makes the
  # console. The copy of 4 MiB (read 1 MiB at a time) is made to last:
  # strace stops it at its second read of the source for 1.1 s, past the
  # second before the first line, and at each later read for 0.3 s, past
  # the quarter between lines, so that it draws a line after each, whatever
  # the speed of the machine. The line is cleared at the end (Wine turns
  # the spaces that cover it into an erase); standard output is the run's
  # usual one.
  if ! command -v script >/dev/null; then
    echo "skipped: progress on a console (no script here)"
  elif ! command -v strace >/dev/null; then
    echo "skipped: progress on a console (no strace here)"
  else
    head -c 4M /dev/zero >grande.bin
    pause() { [ "$1" = 1 ] && sleep 1.1 || sleep 0.3; }
    printf -v command '%q ' "$emulator" "$tool" -c -n grande.bin
    held pause -P "$(realpath grande.bin)" -e trace=read \
      -e inject=read:signal=STOP:when=2+ -- \
      script -q -e -c "$command >$(printf '%q' "$out")" "$work/typescript" \
      </dev/null >/dev/null
    terminal_output >"$err"
    lines=$(grep -ao 'Copia: [0-9]*% ([0-9,]* [kMG]*B di 4,1 MB)' "$err" |
      wc -l)
    last=$(grep -ao 'Copia: .*' "$err" | tail -n 1 | sed 's/.*Copia: //')
    [ "$rc" = 0 ] && [ "$held" -ge 2 ] && [ "$lines" -ge 2 ] && ok ||
      fail "a long copy on a console: exit code $rc, held $held times," \
        "$lines progress lines"
    case $last in
      *$'\e[K'* | *'          '*) ok ;;
      *) fail "a long copy on a console: the line is not cleared" ;;
    esac
    printf '%s' "$(copied grande_001.bin)$nl$nl" | cmp -s - "$out" && ok ||
      fail "a long copy on a console: standard output"
    rm grande.bin grande_001.bin
  fi
else
  # A link moved into another folder is moved, even though it now leads
  # nowhere.
  mkdir -p sub/l_x other
  printf 'r\n' >sub/real.txt
  ln -s real.txt sub/l.txt
  tolbex "-d'x/../../other/l'" sub/l.txt
  expect "a relative link moved elsewhere" 0 \
    "$(renamed sub/l_x/../../other/l.txt)$nl$nl"
  [ -L other/l.txt ] && [ ! -L sub/l.txt ] && ok || fail "link not moved"
  rm -r sub other

  # A file moved across file systems into a folder with a default ACL has
  # the source's access ACL or none, as with mv: not the one the folder
  # gives new files.
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  mkdir share
  if ! command -v setfacl >/dev/null; then
    echo "skipped: a move into a folder with a default ACL (no setfacl here)"
  elif ! setfacl -d -m u:1234:rwx share 2>/dev/null; then
    echo "skipped: a move into a folder with a default ACL (no ACLs here)"
  else
    printf 'dati\n' >"$shm/a.txt"
    chmod 660 "$shm/a.txt"
    ln -s "$PWD/share" "$shm/a_x"
    tolbex "-d'x/a'" "$shm/a.txt"
    expect "a move into a folder with a default ACL" 0 \
      "$(renamed "$shm/a_x/a.txt")$nl$nl"
    [ -z "$(getfacl -cp --skip-base share/a.txt 2>/dev/null)" ] &&
      [ "$(stat -c %a share/a.txt)" = 660 ] && ok ||
      fail "the folder's ACL: $(getfacl -cp share/a.txt 2>&1 | xargs)"
  fi
  rm -r share "$shm"

  # -s across file systems whose old target will not go once replaced (its
  # removal fails, and its one retry): the outcome line is the usual one,
  # the old data stay whole under a hidden name, and a terminal, only,
  # is told which. The folder's name holds an escape, which neither line
  # passes to the terminal.
  shm=$(mktemp -d /dev/shm/tolbex.XXXXXX)
  if ! command -v strace >/dev/null || ! command -v script >/dev/null; then
    echo "skipped: an old target that will not go (no strace or script here)"
  elif [ "$(stat -c %d .)" = "$(stat -c %d "$shm")" ]; then
    echo "skipped: an old target that will not go (/dev/shm is this file system)"
  else
    ln -s "$shm" $'r\e_x'
    for where in terminal file; do
      printf 'SRC\n' >$'r\e.txt'
      printf 'OLD\n' >"$shm/y.txt"
      # The source's removal is the first unlinkat, the old target's the
      # next two. (A sanitized build's leak check cannot run under strace.)
      set -- env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -qq -o /dev/null -e trace=unlinkat \
        -e inject=unlinkat:error=EIO:when=2+ "${launch[@]}" -s "-d'x/y'" $'r\e.txt'
      run_on "$where" "$@"
      left=$(cd "$shm" && ls -A .tolbex-* 2>/dev/null)
      # The terminal shows the line's CR LF as CR CR LF.
      want=
      [ "$where" = file ] ||
        want="I dati del vecchio file sono rimasti in \"r?_x/$left\"."$'\r\r\n'
      expect "an old target that will not go, $where" 0 \
        "$(renamed 'r?_x/y.txt')$nl$nl" "$want"
      [ -n "$left" ] && [ "$(cat "$shm/$left")" = OLD ] &&
        [ "$(cat "$shm/y.txt")" = SRC ] && [ ! -e $'r\e.txt' ] && ok ||
        fail "an old target that will not go, $where: $(ls -A "$shm" | xargs)"
      rm -f "$shm"/.tolbex-*
    done
    rm $'r\e_x'
  fi
  rm -r "$shm"
fi
cd .. && rm -r safe

# --- why, on a terminal: after the outcome of a failed run one line of
# standard error says what the tool was doing and why it failed, and any
# run says which names and options it passed over. Off a terminal,
# standard error gets nothing; standard output and the exit code are the
# same either way. The system's words are pinned on Linux (C locale, and
# Italian where installed); Wine's only as some words.
mkdir why && cd why || exit 1
printf 'a\n' >a.log
# The longest name most file systems take: one with a number is too long.
long=$(printf 'x%.0s' {1..251})
: >"$long.log"
if ! command -v script >/dev/null; then
  echo "skipped: why a run failed, on a terminal (no script here)"
else
  # why NAME STDOUT PATTERN ARGS...: runs ARGS (a command) on a terminal,
  # where standard error must match PATTERN (the terminal shows each line's
  # CR LF as CR CR LF; Wine wraps each write in the escapes that hide and
  # show the cursor, left out), and with standard error to a file, where
  # it must stay empty.
  why() {
    local name=$1 want_out=$2 pattern=$3 where
    shift 3
    for where in terminal file; do
      run_on "$where" "$@"
      [ "$where" = terminal ] || pattern=
      # shellcheck disable=SC2053 # the pattern is a glob
      if [ "$rc" = 0 ] && printf '%s' "$want_out" | cmp -s - "$out" &&
        [[ $(sed 's/\x1b\[?25[lh]//g' "$err"; printf x) == $pattern"x" ]]; then
        ok
      else
        fail "$name, $where: exit code $rc"
        od -c "$out" | head -5
        od -c "$err" | head -5
      fi
    done
  }
  run=(env LC_ALL=C "${launch[@]}")
  cr=$'\r\r\n'
  [ "$windows" = 1 ] && reason='?*' || reason='File name too long'
  why "a name too long for a copy" \
    "Errore durante la copia in \"${long}_001.log\".$nl$nl" \
    "Errore dando il nuovo nome: $reason.$cr" "${run[@]}" -c -n "$long.log"
  why "a name too long for a rename" \
    "Errore durante la rinomina in \"${long}_001.log\".$nl$nl" \
    "Errore rinominando il file: $reason.$cr" "${run[@]}" -n "$long.log"
  [ "$windows" = 1 ] || reason='No such file or directory'
  why "a folder that is not there" \
    "Errore durante la copia in \"a_x/y.log\".$nl$nl" \
    "Errore creando il nuovo file: $reason.$cr" "${run[@]}" -c "-d'x/y'" a.log
  why "names and options passed over, and a source that is not there" \
    "Errore: \"manca.log\" non trovato o non accessibile.$nl$nl" \
    "Errore aprendo il file di origine: $reason.${cr}Conta solo l'ultimo nome; ignorati: \"a.log\", \"z.log\".${cr}Opzioni sconosciute, ignorate: -x, --help.$cr" \
    "${run[@]}" -x a.log --help -n z.log manca.log
  # -cn copies, its n passed over: to a.log itself, which is refused.
  why "options joined" \
    "Errore: Le opzioni indicate creano lo stesso file\"a.log\".$nl$nl" \
    "Opzioni non unibili, lette solo per la prima lettera: -cn, -sX.$cr" \
    "${run[@]}" -cn -sX a.log
  why "a source whose folder is not there" \
    "Errore: \"manca/a.log\" non trovato o non accessibile.$nl$nl" \
    "Errore aprendo il file di origine: $reason.$cr" "${run[@]}" -n manca/a.log
  mkdir cartella.log
  why "a folder for the source" \
    "Errore: \"cartella.log\" non trovato o non accessibile.$nl$nl" \
    "Errore aprendo il file di origine: l'origine non risulta un file regolare.$cr" \
    "${run[@]}" -n cartella.log
  rmdir cartella.log
  if [ "$windows" != 1 ]; then
    mkfifo tubo.log
    why "a source that is no regular file" \
      "Errore durante la copia in \"tubo_001.log\".$nl$nl" \
      "Errore aprendo il file di origine: l'origine non risulta un file regolare.$cr" \
      "${run[@]}" -c -n tubo.log
    rm tubo.log
    if has_locale it_IT.UTF-8 "why a run failed, in Italian"; then
      why "a name too long, in Italian" \
        "Errore durante la rinomina in \"${long}_001.log\".$nl$nl" \
        "Errore rinominando il file: Nome del file troppo lungo.$cr" \
        env LC_ALL=it_IT.UTF-8 "${launch[@]}" -n "$long.log"
    fi
    # A full disk, as the system reports it to the copy's first write.
    # (A sanitized build's leak check cannot run under strace.)
    if command -v strace >/dev/null; then
      why "a full disk" "Errore durante la copia in \"a_001.log\".$nl$nl" \
        "Errore copiando i dati: No space left on device.$cr" \
        env LC_ALL=C "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -qq -o /dev/null -e trace=copy_file_range,pwrite64 \
        -e inject=copy_file_range,pwrite64:error=ENOSPC "${launch[@]}" -c -n a.log
    else
      echo "skipped: why a copy failed on a full disk (no strace here)"
    fi
  fi
  [ "$(ls | xargs)" = "a.log $long.log" ] && ok ||
    fail "why a run failed: files left: $(ls | xargs)"
fi
cd .. && rm -r why

# --- the README's script examples, run as they stand, with the tool as
# they call it, tolbex on the PATH: the POSIX shell's always, PowerShell's
# where pwsh is installed. Each keeps a numbered copy and says its name,
# or says on standard error that it could not, and fails.
readme=$here/../README.md
if [ ! -f "$readme" ]; then
  echo "skipped: the README's script examples (no README.md beside tests/)"
else
  mkdir esempi && cd esempi || exit 1
  mkdir bin
  printf '#!/bin/sh\nexec %s "$@"\n' \
    "$(printf '%q ' "${launch[@]}")" >bin/tolbex
  chmod +x bin/tolbex
  # esempio LANGUAGE: the README's block in LANGUAGE under "In scripts".
  esempio() {
    awk -v lingua="$1" '/^## In scripts/ { dentro = 1 }
      dentro && $0 == "```" lingua { blocco = 1; next }
      blocco && /^```$/ { exit }
      blocco' "$readme"
  }
  esempio sh >esempio.sh
  esempio powershell >esempio.ps1
  [ -s esempio.sh ] && [ -s esempio.ps1 ] && ok ||
    fail "the README has no sh and PowerShell examples under In scripts"
  for shell in sh pwsh; do
    if [ "$shell" = pwsh ] && ! command -v pwsh >/dev/null; then
      echo "skipped: the README's PowerShell example (no pwsh here)"
      continue
    fi
    [ "$shell" = sh ] && set -- sh esempio.sh ||
      set -- pwsh -NoProfile -NonInteractive -File esempio.ps1
    printf 'conf\n' >app.conf
    for n in 1 2; do
      PATH=$PWD/bin:$PATH "$@" >"$out" 2>"$err"
      rc=$?
      expect "the README's $shell example, run $n" 0 "saved as app_00$n.conf"$'\n'
    done
    same app_001.conf app.conf && same app_002.conf app.conf && ok ||
      fail "the README's $shell example: the copies"
    rm app*.conf
    PATH=$PWD/bin:$PATH "$@" >"$out" 2>"$err"
    rc=$?
    expect "the README's $shell example, no file" 1 "" \
      "not saved: Errore: \"app.conf\" non trovato o non accessibile."$'\n'
  done
  cd .. && rm -r esempi
fi

if [ "$windows" != 1 ]; then
  # --- the locale's names, on the static build too (date tells the day).
  # In Latin-1 too: the name in the locale's own bytes, as date writes it.
  mkdir names && cd names || exit 1
  : >questo.txt
  for locale in it_IT.UTF-8 it_IT.ISO-8859-1; do
    has_locale "$locale" "the day's name in $locale" || continue
    before=$(LC_ALL=$locale date +%A)
    LC_ALL=$locale "${launch[@]}" -ddddd questo.txt >"$out" 2>"$err"
    after=$(LC_ALL=$locale date +%A)
    for name in "questo_$before.txt" "questo_$after.txt"; do
      [ -e "$name" ] && mv "$name" questo.txt && break
    done
    [ -e questo.txt ] && only questo.txt && ok ||
      fail "Italian day name in $locale: $(ls | od -c | head -3)"
  done
  cd .. && rm -r names

  # --- standard output that cannot be written
  "${launch[@]}" >&- 2>"$err"; rc=$?; : >"$out"
  report EInOutError 'I/O error 105.'; expect "standard output closed" 1 "" "$rep"

  "${launch[@]}" >/dev/full 2>"$err"; rc=$?; : >"$out"
  report EInOutError 'I/O error 28.'; expect "usage on /dev/full" 1 "" "$rep"
  "${launch[@]}" -n -c >/dev/full 2>"$err"; rc=$?; : >"$out"
  report EInOutError 'I/O error 28.'; expect "short run on /dev/full" 1 "" "$rep"
  # The program's own file name goes into the report as a name goes into
  # the other lines: a control character in it is a "?".
  mkdir bin.esc && cp "$tool" "bin.esc/tol"$'\e'"[2Jbex"
  ${emulator:+"$emulator"} "bin.esc/tol"$'\e'"[2Jbex" >/dev/full 2>"$err"; rc=$?; : >"$out"
  printf -v rep 'Exception EInOutError in module tol?[2Jbex at XXXXXXXX.\r\n%s\r\n\r\n' \
    'I/O error 28.'
  expect "an escape in the program's name" 1 "" "$rep"
  rm -r bin.esc

  # A pipe whose reader has gone: the FIFO is opened for reading and writing,
  # a writer is added, and the first descriptor, the only reader, is closed.
  mkfifo pipe
  exec 5<>pipe 6>pipe 5>&-
  "${launch[@]}" >&6 2>"$err"; rc=$?; : >"$out"
  report EInOutError 'I/O error 32.'; expect "usage into a closed pipe" 1 "" "$rep"
  "${launch[@]}" -n -c >&6 2>"$err"; rc=$?; : >"$out"
  expect "short run into a closed pipe: fits the buffer" 0 "" ""
  exec 6>&-
  rm pipe

  # A closed standard output is not reused for the first file opened.
  "${launch[@]}" >&- 2>&-; rc=$?
  [ "$rc" = 1 ] && ok || fail "stdout and stderr closed: exit code $rc"
fi

finish
