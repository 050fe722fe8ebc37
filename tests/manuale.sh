#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Checks each manual page against the tool: it renders without a warning,
# its options are the usage text's, and each token of its date format
# section writes its example at the moment the page names (Friday 31 August
# 2007, 16:55:07, C locale), run under faketime. The Italian page names its
# sections and examples in Italian.
# Usage: manuale.sh PATH_TO_TOLBEX PAGE...
. "$(dirname "$0")/lib.sh" "$1"
shift
"${launch[@]}" >usage
known=$(grep -o '\[-[a-z]' usage | cut -c3 | sort -u | xargs)

for page in "$@"; do
  page=$(realpath "$page")
  if grep -q '^\.SH OPZIONI' "$page"; then
    opzioni=OPZIONI formato='FORMATO DELLA DATA' esempio=Esempio
  else
    opzioni=OPTIONS formato='DATE FORMAT' esempio=Example
  fi

  # It renders cleanly.
  warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
  [ -z "$warnings" ] && ok || fail "$page: groff: $warnings"

  # Its options are those of the usage text.
  listed=$(sed -n "/^\.SH $opzioni/,/^\.SH/p" "$page" |
    sed -n 's/^\.BI\{0,1\} \\-\([a-z]\).*/\1/p' | sort -u | xargs)
  [ -n "$listed" ] && [ "$listed" = "$known" ] && ok ||
    fail "$page: options: the page lists '$listed', the tool knows '$known'"

  # Each token writes its example.
  tokens=0
  while IFS=$'\t' read -r token example; do
    tokens=$((tokens + 1))
    : >questo.txt
    TZ=UTC LC_ALL=C faketime -f '2007-08-31 16:55:07' "${launch[@]}" -c "-d$token" \
      questo.txt >out 2>&1
    got=$(head -n 1 out | tr -d '\r' | sed -n 's/^[^"]*"questo_\(.*\)\.txt"\.$/\1/p')
    [ "$got" = "$example" ] && ok ||
      fail "$page: token $token: the page says '$example', the tool writes '$got'"
    rm -rf questo_*
  done < <(sed -n "/^\.SH \"\{0,1\}$formato/,/^\.SH/p" "$page" | awk -v e="$esempio" '
    /^\.TP/ { getline; if ($1 == ".B") { token = substr($0, 4); want = 1 } next }
    want && index($0, e ": ") {
      example = $0
      sub(".*" e ": \\\\fI", "", example); sub(/\\fR.*/, "", example)
      gsub(/\\\(aq/, "\047", token); gsub(/\\-/, "-", token)
      printf "%s\t%s\n", token, example; want = 0 }')
  [ "$tokens" -ge 30 ] && ok || fail "$page: only $tokens tokens found in $formato"
  echo "manual $page: $tokens tokens checked"
done
finish
