#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package's changelog and the metainfo's releases as the build made them from NEWS: every
# version of NEWS in both, newest first, with its date; the newest is the project's. news.py
# refuses a NEWS that does not name the project's version first, or holds a line it cannot read.
# Usage: news_test.sh SOURCE BUILD VERSION
set -euo pipefail
source_dir=$1 build=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

news_versions=$(sed -nE 's/^([0-9]+\.[0-9]+\.[0-9]+) \(([0-9-]+)\)$/\1 \2/p' "$source_dir/NEWS")
[ -n "$news_versions" ] || fail "NEWS names no version"
[ "$(head -1 <<<"$news_versions" | cut -d' ' -f1)" = "$version" ] ||
  fail "NEWS's newest version is not the project's $version"

changelog=$build/packaging/changelog
# Every entry as a stanza of its own (-S with --all gives the newest entry's fields only).
entries=$(dpkg-parsechangelog -l "$changelog" --format rfc822 --all)
changelog_versions=$(sed -n 's/^Version: //p' <<<"$entries")
changelog_dates=$(sed -n 's/^Date: //p' <<<"$entries" |
  while read -r date; do date -u -d "$date" +%F; done)
[ "$(paste -d' ' <(echo "$changelog_versions") <(echo "$changelog_dates"))" = "$news_versions" ] ||
  fail "the changelog's versions and dates are not NEWS's: $changelog_versions $changelog_dates"
dpkg-parsechangelog -l "$changelog" -S Changes | grep -q '^  \* ' || fail "the changelog lists no change"

metainfo=$(ls "$build"/app/*.metainfo.xml)
metainfo_versions=$(sed -nE 's/.*<release version="([^"]+)" date="([^"]+)">.*/\1 \2/p' "$metainfo")
[ "$metainfo_versions" = "$news_versions" ] ||
  fail "the metainfo's releases are not NEWS's: $metainfo_versions"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$work/validate" 2>&1 ||
    { cat "$work/validate"; fail "the metainfo does not validate"; }
fi

# news.py refuses what it cannot make a changelog of, naming what to mend.
refused() {  # NEWS text, VERSION, the words the message must hold
  printf '%s' "$1" >"$work/NEWS"
  if python3 "$source_dir/cmake/news.py" "$work/NEWS" "$2" "A <a@example.org>" \
      "$work/changelog" "$work/releases" 2>"$work/message"; then
    fail "news.py took: $1"
  fi
  grep -qF "$3" "$work/message" || fail "news.py's message lacks \"$3\": $(cat "$work/message")"
}
refused $'3.2.0 (2027-01-10)\n- a change\n' 3.3.0 "add 3.3.0 and its date at the top"
refused $'3.2.0 (2027-01-10)\n- a change\nstray text\n' 3.2.0 "NEWS:3: neither a version"
refused $'3.2.0 (2027-01-10)\n- new\n\n3.1.0 (2027-02-01)\n- old\n' 3.2.0 "3.1.0 is dated after"
refused $'3.2.0 (2027-02-30)\n- a change\n' 3.2.0 "NEWS:1: 2027-02-30 is not a date"
echo "ok: the changelog and the metainfo list NEWS's $(wc -l <<<"$news_versions") version(s)"
