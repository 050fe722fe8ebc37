#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Checks the packages. Usage: pacchetti.sh debian | windows | sorgente BUILD
#
# debian: builds the Debian package from a copy of the tree with
# dpkg-buildpackage, as a distribution would (its unit tests and quick
# sections run by dh_auto_test), and checks that lintian finds nothing to
# warn about, that the tool it installs passes the quick sections
# (autopkgtest, as root), that its bash, zsh and fish completions complete
# the options and file names, and that a second build, from another
# folder, at another time, with another umask, locale and time zone, gives
# the same bytes.
#
# sorgente BUILD: BUILD installed by `cmake --install`, as the README says,
# in a mount namespace of its own (the machine's /usr/local and /etc/fish
# stay as they are), and the shells' completions met as a new user meets
# them: each shell started clean, with its own start-up files, completes
# "tolbex -".
#
# windows (after the Windows presets' workflows): each .zip holds
# tolbex.exe, with the version in its resource and a manifest that takes
# long paths, README.txt and the licence as LICENSE.txt; the 64-bit one
# runs under Wine; a second build, from another folder, gives the same
# bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
version=$(sed -n 's/^project(tolbex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# copia FOLDER: the tree's files (those git tracks, as they are now, and new
# ones it does not ignore) copied to FOLDER, without the builds. Without git
# (a tarball, a machine that has none), every file but those .gitignore
# names, the builds among them.
copia() {
  mkdir -p "$1"
  if command -v git >/dev/null && git rev-parse --is-inside-work-tree \
    >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
      tar --null -T - --ignore-failed-read -cf - 2>/dev/null
  else
    sed 's|/$||; s|^|./|' .gitignore | tar --exclude=./.git -X - -cf - .
  fi | tar -xf - -C "$1"
}

debian() {
  local changelog deb a b pagina
  changelog=$(dpkg-parsechangelog -l debian/changelog -SVersion)
  [ "$changelog" = "$version" ] || {
    echo "debian/changelog says $changelog, CMakeLists.txt $version" >&2
    return 1
  }
  a=$work/a/tolbex
  b=$work/b/another-folder
  copia "$a"
  (cd "$a" && dpkg-buildpackage -us -uc -b) >"$work/build-a" 2>&1 || {
    tail -n 60 "$work/build-a" >&2
    return 1
  }
  grep -E '^[0-9]+/[0-9]+ Test|tests passed' "$work/build-a"
  deb=$work/a/tolbex_${version}_$arch.deb
  # Compiled and linked with dpkg-buildflags' flags, every hardening one
  # included, against the system's libraries.
  dpkg -x "$deb" "$work/root"
  grep -q -- '-fstack-protector-strong .*-D_FORTIFY_SOURCE=2 .*-Wl,-z,relro -Wl,-z,now .*-o tolbex ' \
    "$work/build-a" &&
    readelf -d "$work/root/usr/bin/tolbex" | grep -q 'NEEDED.*libc\.so' &&
    readelf -d "$work/root/usr/bin/tolbex" | grep -q 'FLAGS_1.*NOW.*PIE' || {
    echo "$deb: the tool is not built as dpkg-buildflags says" >&2
    return 1
  }
  for pagina in man1 it/man1; do
    zcat "$work/root/usr/share/man/$pagina/tolbex.1.gz" |
      groff -ww -man -Tutf8 -z
    zcat "$work/root/usr/share/man/$pagina/tolbex.1.gz" |
      grep "tolbex $version" >/dev/null
  done
  if ! lintian --fail-on error,warning --info \
    "$work/a/tolbex_${version}_$arch.changes" >"$work/lintian" 2>&1; then
    cat "$work/lintian" >&2
    return 1
  fi
  grep -v 'running with root privileges' "$work/lintian" || true
  echo "$deb: built by dpkg-buildpackage, its tests passed; lintian finds nothing"

  completamento "$work/root"

  # The tests of the installed package, which autopkgtest installs: as
  # root only, and taken away again unless it was there before.
  if [ "$(id -u)" != 0 ]; then
    echo "skipped: autopkgtest (it installs the package: root only)"
  else
    local prima=0
    dpkg-query -W -f='${Status}' tolbex 2>/dev/null | grep -q 'ok installed' &&
      prima=1
    if ! autopkgtest "$deb" "$a/" -- null >"$work/autopkgtest" 2>&1; then
      tail -n 40 "$work/autopkgtest" >&2
      return 1
    fi
    [ "$prima" = 1 ] || dpkg -r tolbex >/dev/null
    grep -E 'passed, [0-9]+ failed|PASS' "$work/autopkgtest"
    echo "$deb: autopkgtest passed on the installed tool"
  fi

  # The same bytes from another folder, another time, umask, locale and
  # time zone (the tests, which change nothing in the package, left out).
  copia "$b"
  sleep 1
  (
    cd "$b" && umask 077 &&
      LC_ALL=C.UTF-8 TZ=Pacific/Kiritimati DEB_BUILD_OPTIONS=nocheck \
        dpkg-buildpackage -us -uc -b
  ) >"$work/build-b" 2>&1 || {
    tail -n 60 "$work/build-b" >&2
    return 1
  }
  if ! cmp "$deb" "$work/b/tolbex_${version}_$arch.deb"; then
    command -v diffoscope >/dev/null &&
      diffoscope "$deb" "$work/b/tolbex_${version}_$arch.deb" >&2
    echo "two builds of the Debian package differ" >&2
    return 1
  fi
  echo "$deb: two builds, in two folders, give the same bytes"
}

# completamento ROOT: the completions installed in ROOT, bash's, zsh's and
# fish's, each run by its own shell, complete the options after "-", those
# the usage text of ROOT's tool offers and no others (-d with no space after
# it, as it takes its format joined), and file names elsewhere.
completamento() {
  local root=$1 offerte
  offerte=$("$root/usr/bin/tolbex" | grep -o '\[-[a-z]' | cut -c2- | sort |
    xargs)
  mkdir "$work/completamento" && cd "$work/completamento"
  : >questo.txt
  : >quello.txt
  bash --norc --noprofile -c '
    . /usr/share/bash-completion/bash_completion
    . "$1/usr/share/bash-completion/completions/tolbex"
    completa() {
      COMP_WORDS=("$@")
      COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"
      COMP_POINT=${#COMP_LINE}
      COMPREPLY=()
      _tolbex tolbex "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort | xargs
    }
    [ "$(completa tolbex -)" = "$2" ] &&
      [ "$(completa tolbex -c qu)" = "quello.txt questo.txt" ] &&
      [ "$(completa tolbex -n questo.txt -)" = "$2" ]
  ' completamento "$root" "$offerte" || {
    echo "the bash completion does not complete options and file names" >&2
    return 1
  }
  # zsh's completion system given keys; the timeout only ends a shell that
  # waits for what never comes.
  timeout 120 zsh -f "$here/scripts/completamento.zsh" \
    "$root/usr/share/zsh/vendor-completions" "$offerte" || {
    echo "the zsh completion does not complete options and file names" >&2
    return 1
  }
  # fish's own completion, asked for the words it would offer: the options
  # after "-", never one joined to another (tolbex reads one letter of
  # each), nothing after -d, file names elsewhere.
  fish --no-config -c '
    source $argv[1]
    function completa
      complete -C "$argv" | string replace -r "\t.*" "" | sort | string join " "
    end
    test "$(completa "tolbex -")" = "$argv[2]"
    and test "$(completa "tolbex -n")" = "-n"
    and test -z "$(completa "tolbex -d")"
    and test "$(completa "tolbex -c qu")" = "quello.txt questo.txt"
    and test "$(completa "tolbex -n questo.txt -")" = "$argv[2]"
  ' "$root/usr/share/fish/vendor_completions.d/tolbex.fish" "$offerte" || {
    echo "the fish completion does not complete options and file names" >&2
    return 1
  }
  cd "$here"
  echo "the bash, zsh and fish completions complete the options and file names"
}

windows() {
  local build zip exe lic
  for build in windows-x64:win64 windows-x86:win32; do
    zip=build/${build%%:*}/tolbex-$version-${build##*:}.zip
    rm -rf "$work/zip" && mkdir "$work/zip"
    (cd "$work/zip" && cmake -E tar xf "$here/$zip")
    exe=$(find "$work/zip" -name tolbex.exe)
    [ -n "$exe" ] && [ -n "$(find "$work/zip" -name README.txt)" ]
    # The licence, with Windows' line ends.
    lic=$(find "$work/zip" -name LICENSE.txt)
    { [ -n "$lic" ] && [ "$(tr -d '\r' <"$lic")" = "$(cat LICENSE)" ] &&
      grep -q $'SOFTWARE.\r$' "$lic"; } ||
      { echo "$zip: no LICENSE.txt, or not the licence with CR LF" >&2; exit 1; }
    # The version resource holds the version in UTF-16. (grep reads all:
    # with -q it could stop early, and strings would die of SIGPIPE.)
    strings -el "$exe" | grep -x "$version" >/dev/null
    strings "$exe" | grep '<longPathAware .*>true</longPathAware>' >/dev/null
    if [ "${build##*:}" = win64 ]; then
      mkdir -p "$work/wine" && cd "$work/wine" && printf 'ciao\n' >questo.txt
      out=$("$here/cmake/wine.sh" "$exe" -n questo.txt)
      [ "$out" = $'Rinominato file origine in "questo_001.txt".\r\n\r' ] ||
        { echo "tolbex.exe from the zip wrote: $out" >&2; exit 1; }
      cd "$here"
    fi
    echo "$zip: holds tolbex.exe $version, with its manifest, README.txt and LICENSE.txt"
    # Another build, from another folder: the tool alone, its tests left
    # out.
    rm -rf "$work/altro"
    copia "$work/altro/tolbex"
    (
      cd "$work/altro/tolbex" &&
        cmake --preset "${build%%:*}" -DBUILD_TESTING=OFF &&
        cmake --build --preset "${build%%:*}" &&
        cpack --preset "${build%%:*}"
    ) >"$work/altro.log" 2>&1 || {
      tail -n 40 "$work/altro.log" >&2
      exit 1
    }
    cmp "$zip" "$work/altro/tolbex/$zip" || {
      echo "two builds of $zip differ" >&2
      exit 1
    }
    echo "$zip: two builds, in two folders, give the same bytes"
  done
}

# installato_dentro BUILD WORK: within a mount namespace of its own, where
# /usr/local and /etc/fish are folders of WORK (the machine's stay as they
# are): BUILD installed by `cmake --install` with the prefix it was
# configured with (/usr/local unless told), then a shell of each kind,
# started as a new user starts it (env -i, a home with Debian's start-up
# files: bash's and its profile from /etc/skel, a .zshrc that turns
# completion on, nothing for fish), completes "tolbex -" with the options
# the usage text offers.
installato_dentro() {
  local build=$1 work=$2 offerte casa
  local pulito=(env -i "HOME=$work/casa" PATH=/usr/local/bin:/usr/bin:/bin
    TERM=dumb)
  mount -t tmpfs -o mode=0755 tolbex /usr/local &&
    mkdir "$work/fish" && cp -a /etc/fish/. "$work/fish" &&
    mount --bind "$work/fish" /etc/fish &&
    cmake --install "$build" >"$work/install.log" || return 1
  offerte=$(/usr/local/bin/tolbex | grep -o '\[-[a-z]' | cut -c2- | sort |
    xargs)
  casa=$work/casa
  mkdir "$casa" && cp /etc/skel/.bashrc /etc/skel/.profile "$casa" &&
    printf 'autoload -Uz compinit\ncompinit\n' >"$casa/.zshrc" &&
    cd "$casa" && : >questo.txt && : >quello.txt || return 1
  # bash-completion, which Debian's .bashrc for a new user loads, finds the
  # completion at the first Tab, as its loader here; root's .bashrc
  # (base-files') loads it once given the line the README gives.
  mkdir "$work/radice" && cp /usr/share/base-files/dot.bashrc \
    "$work/radice/.bashrc" &&
    echo '. /usr/share/bash-completion/bash_completion' >>"$work/radice/.bashrc" ||
    return 1
  local bash_completa='
    _completion_loader tolbex
    COMP_WORDS=(tolbex -) COMP_CWORD=1 COMP_LINE="tolbex -" COMP_POINT=8
    COMPREPLY=()
    "$(complete -p tolbex | sed -E "s/.*-F ([^ ]+) .*/\1/")" tolbex - tolbex
    [ "$(printf "%s\n" "${COMPREPLY[@]}" | sort | xargs)" = "$1" ]'
  "${pulito[@]/#HOME=*/HOME=$work/radice}" bash -i -c \
    "$bash_completa" bash "$offerte" 2>/dev/null || {
    echo "installed by cmake: bash, as root with the README's line, does not" \
      "complete tolbex -" >&2
    return 1
  }
  "${pulito[@]}" bash -i -c "$bash_completa" bash "$offerte" 2>/dev/null || {
    echo "installed by cmake: bash, as a new user, does not complete tolbex -" >&2
    return 1
  }
  "${pulito[@]}" timeout 120 zsh -f "$here/scripts/completamento.zsh" - \
    "$offerte" || {
    echo "installed by cmake: zsh, as a new user, does not complete tolbex -" >&2
    return 1
  }
  [ "$("${pulito[@]}" fish -l -c 'complete -C "tolbex -"' |
    sed 's/\t.*//' | sort | xargs)" = "$offerte" ] || {
    echo "installed by cmake: fish, as a new user, does not complete tolbex -" >&2
    return 1
  }
  echo "installed by cmake --install to $(grep -m1 -o '/usr/local/[a-z]*' \
    "$work/install.log"): bash, zsh and fish, started as a new user" \
    "starts them, complete tolbex -"
}

# sorgente BUILD: the tool built in BUILD, installed as the README says,
# as a newcomer then meets it (installato_dentro). Root only: it mounts.
sorgente() {
  if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
    echo "skipped: the completions of the source install (it mounts a" \
      "/usr/local of its own: root only, with unshare)"
    return 0
  fi
  unshare -m --propagation private bash -c "here=$(printf '%q' "$here")
    $(declare -f installato_dentro)
    installato_dentro \"\$@\"" sorgente "$(realpath "$1")" "$work"
}

case ${1-} in
  debian) debian ;;
  windows) windows ;;
  sorgente) sorgente "$2" ;;
  *)
    echo "usage: pacchetti.sh debian | windows | sorgente BUILD" >&2
    exit 2
    ;;
esac
