#!/usr/bin/env bash
# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Checks the manual page against the tool: it renders without a warning,
# its options are the usage text's, and each token of DATE FORMAT writes
# its example at the moment the page names (Friday 31 August 2007,
# 16:55:07, C locale), run under faketime.
# Usage: manuale.sh PATH_TO_tolbex.1 PATH_TO_TOLBEX
page=$(realpath "$1")
. "$(dirname "$0")/lib.sh" "$2"

# It renders cleanly.
warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
[ -z "$warnings" ] && ok || fail "groff: $warnings"

# Its options are those of the usage text.
listed=$(sed -n '/^\.SH OPTIONS/,/^\.SH/p' "$page" |
  sed -n 's/^\.BI\{0,1\} \\-\([a-z]\).*/\1/p' | sort -u | xargs)
"$tool" >usage
known=$(grep -o '\[-[a-z]' usage | cut -c3 | sort -u | xargs)
[ -n "$listed" ] && [ "$listed" = "$known" ] && ok ||
  fail "options: the page lists '$listed', the tool knows '$known'"

# Each token writes its example.
tokens=0
while IFS=$'\t' read -r token example; do
  tokens=$((tokens + 1))
  : >questo.txt
  TZ=UTC LC_ALL=C faketime -f '2007-08-31 16:55:07' "$tool" -c "-d$token" \
    questo.txt >out 2>&1
  got=$(head -n 1 out | tr -d '\r' | sed -n 's/^[^"]*"questo_\(.*\)\.txt"\.$/\1/p')
  [ "$got" = "$example" ] && ok ||
    fail "token $token: the page says '$example', the tool writes '$got'"
  rm -rf questo_*
done < <(sed -n '/^\.SH DATE FORMAT/,/^\.SH/p' "$page" | awk '
  /^\.TP/ { getline; if ($1 == ".B") { token = substr($0, 4); want = 1 } next }
  want && /Example: / {
    example = $0
    sub(/.*Example: \\fI/, "", example); sub(/\\fR.*/, "", example)
    gsub(/\\\(aq/, "\047", token); gsub(/\\-/, "-", token)
    printf "%s\t%s\n", token, example; want = 0 }')
[ "$tokens" -ge 30 ] && ok || fail "only $tokens tokens found in DATE FORMAT"

echo "manual: $tokens tokens checked"
finish
