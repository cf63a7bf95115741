#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# velkaro-dict export of a dictionary large enough to be read in parts on several threads, run
# where no thread can be had (ulimit -u 1, as an unprivileged user: root is not held to it) and
# on one processor (taskset -c 0): exit status 0 and the same rows as a run without limits, and
# on one processor no thread started.
# Usage: tests/cli/export_with_few_threads.sh VELKARO_DICT
set -euo pipefail

program=$(realpath "$1")
folder=$(mktemp -d "${TMPDIR:-/tmp}/velkaro-few-threads-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# 320,000 rows: the table's notes are claimed in four parts, and its 26 MB are copied in three.
python3 -c '
import sys
out = ["字形\t形音义\t拼音\t例\t相关典籍"]
out += [f"{chr(0x4E00 + i % 20000)}\t注{i}\tzi{i}\t例\t" for i in range(320000)]
sys.stdout.write("\n".join(out) + "\n")
' > table.tsv
"$program" build table.tsv dictionary.mdb
"$program" export dictionary.mdb > expected.tsv

# No thread to be had.
as_user=()
limited=$program
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$folder"
  # A copy of the program in this folder: the build tree may lie where that user cannot go.
  cp "$program" velkaro-dict
  limited=$folder/velkaro-dict
  touch limited.tsv limited.err
  chown 65534:65534 limited.tsv limited.err
fi
if ! "${as_user[@]}" test -r dictionary.mdb; then
  echo "SKIP: the unprivileged user cannot reach $folder" >&2
  exit 77
fi
status=0
"${as_user[@]}" bash -c 'ulimit -u 1 && exec "$0" export dictionary.mdb > limited.tsv 2> limited.err' \
  "$limited" || status=$?
[ "$status" = 0 ] || fail "export under ulimit -u 1 exited $status: $(cat limited.err)"
cmp -s expected.tsv limited.tsv || fail "export under ulimit -u 1 wrote other rows"

# One processor: one thread.
status=0
taskset -c 0 "$program" export dictionary.mdb > one.tsv 2> one.err || status=$?
[ "$status" = 0 ] || fail "export under taskset -c 0 exited $status: $(cat one.err)"
cmp -s expected.tsv one.tsv || fail "export under taskset -c 0 wrote other rows"
strace -f -qq -e trace=clone,clone3 -o calls.txt taskset -c 0 "$program" export dictionary.mdb \
  > one.tsv
if grep -q clone calls.txt; then
  fail "export under taskset -c 0 started threads: $(grep clone calls.txt | head -3)"
fi
# Without the limit, the same count finds the threads, where there are processors for them.
if [ "$(nproc)" -gt 1 ]; then
  strace -f -qq -e trace=clone,clone3 -o calls.txt "$program" export dictionary.mdb > one.tsv
  grep -q clone calls.txt || fail "export started no thread even with several processors"
fi
echo "export under ulimit -u 1 and taskset -c 0: the same rows, one thread"
