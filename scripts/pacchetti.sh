#!/usr/bin/env bash
# Checks the packages that the release and Windows presets built: the .deb
# installs into a scratch root, where its tool runs and its manual page
# renders, and lintian finds nothing to warn about; each Windows .zip holds
# tolbex.exe, with the version in its resource and a manifest that takes
# long paths, and README.txt; the 64-bit one runs under Wine. Usage: pacchetti.sh (after the presets' workflows)
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
version=$(sed -n 's/^project(tolbex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

deb=build/release/tolbex_${version}_amd64.deb
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ]
dpkg -x "$deb" "$work/root"
mkdir "$work/run" && cd "$work/run"
printf 'ciao\n' >questo.txt
out=$("$work/root/usr/bin/tolbex" -n questo.txt)
[ "$out" = $'Rinominato file origine in "questo_001.txt".\r\n\r' ] ||
  { echo "the installed tool wrote: $out" >&2; exit 1; }
cd "$here"
zcat "$work/root/usr/share/man/man1/tolbex.1.gz" | groff -ww -man -Tutf8 -z
zcat "$work/root/usr/share/man/man1/tolbex.1.gz" | grep "tolbex $version" >/dev/null
if ! lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1; then
  cat "$work/lintian" >&2
  exit 1
fi
echo "$deb: installs, runs and passes lintian"

for build in windows-x64:win64 windows-x86:win32; do
  zip=build/${build%%:*}/tolbex-$version-${build##*:}.zip
  rm -rf "$work/zip" && mkdir "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$here/$zip")
  exe=$(find "$work/zip" -name tolbex.exe)
  [ -n "$exe" ] && [ -n "$(find "$work/zip" -name README.txt)" ]
  # The version resource holds the version in UTF-16. (grep reads all: with
  # -q it could stop early, and strings would die of SIGPIPE.)
  strings -el "$exe" | grep -x "$version" >/dev/null
  strings "$exe" | grep '<longPathAware .*>true</longPathAware>' >/dev/null
  if [ "${build##*:}" = win64 ]; then
    mkdir -p "$work/wine" && cd "$work/wine" && printf 'ciao\n' >questo.txt
    out=$("$here/cmake/wine.sh" "$exe" -n questo.txt)
    [ "$out" = $'Rinominato file origine in "questo_001.txt".\r\n\r' ] ||
      { echo "tolbex.exe from the zip wrote: $out" >&2; exit 1; }
    cd "$here"
  fi
  echo "$zip: holds tolbex.exe $version, with its manifest, and README.txt"
done
