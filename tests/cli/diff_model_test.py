#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""diff against a model: random dictionaries with repeated keys and copies of rows, edited by
random steps (a field changed, a key corrected, a row removed, copied, inserted, moved, two rows
swapped). What diff prints must rebuild NEW from OLD exactly (so no change, of order either, goes
untold), and it must count no more changes than the steps make (one each, two for a swap of two
rows apart).

Rebuilding: each NEW row that diff names is its added content, or its OLD row with the fields
shown changed; the NEW rows it does not name are, in order, the OLD rows it names nowhere.

Usage: diff_model_test.py VELKARO_DICT [TABLES]
"""

import json
import random
import re
import subprocess
import sys
import tempfile
from pathlib import Path

FIELDS = ["字形", "形音义", "拼音", "例", "相关典籍"]
GLYPHS = ["一", "丁", "好", "行"]
READINGS = ["jat1", "hou2", "hang4"]
NOTES = [None, "", "a", "b", "a b", "a\u00a0b", "cafe\u0301", "caf\u00e9", "x ", "长"]


def tsv_cell(value):
    if value is None:
        return "\\N"
    return value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def write_table(path, rows):
    path.write_text("\t".join(f'"{n}"' for n in FIELDS) + "\n" +
                    "".join("\t".join(tsv_cell(v) for v in row) + "\n" for row in rows),
                    encoding="utf-8", newline="")


def random_row(rng):
    return (rng.choice(GLYPHS), rng.choice(NOTES), rng.choice(READINGS), rng.choice(NOTES),
            rng.choice(NOTES))


def edited(rng, rows):
    """ROWS after a few random steps, and the most changes they make (a swap of two rows apart
    is two moves)."""
    rows = list(rows)
    steps = 0
    for _ in range(rng.randint(0, 4)):
        steps += 1
        step = rng.choice(["field", "key", "remove", "copy", "insert", "move", "swap"])
        if not rows and step != "insert":
            step = "insert"
        i = rng.randrange(len(rows)) if rows else 0
        if step == "field":
            row = list(rows[i])
            row[rng.choice([1, 3, 4])] = rng.choice(NOTES)
            rows[i] = tuple(row)
        elif step == "key":
            row = list(rows[i])
            if rng.random() < 0.5:
                row[0] = rng.choice(GLYPHS)
            else:
                row[2] = rng.choice(READINGS)
            rows[i] = tuple(row)
        elif step == "remove":
            del rows[i]
        elif step == "copy":
            rows.insert(rng.randrange(len(rows) + 1), rows[i])
        elif step == "insert":
            rows.insert(rng.randrange(len(rows) + 1), random_row(rng))
        elif step == "move":
            row = rows.pop(i)
            rows.insert(rng.randrange(len(rows) + 1), row)
        elif step == "swap" and len(rows) > 1:
            j = rng.randrange(len(rows))
            rows[i], rows[j] = rows[j], rows[i]
            steps += abs(i - j) > 1
    return rows, steps


VALUE = r'(Null|"(?:[^"\\]|\\.)*")'


def value(text):
    return None if text == "Null" else json.loads(text)


def rebuilt(old_rows, output):
    """NEW's rows as diff's OUTPUT tells them, and the counts of its summary."""
    named_old = set()
    named_new = {}
    lines = output.split("\n")
    i = 0
    summary = None
    while i < len(lines):
        line = lines[i]
        if m := re.fullmatch(r"removed OLD row (\d+) .*", line):
            named_old.add(int(m[1]) - 2)
            i += 4
            continue
        if m := re.fullmatch(rf"added NEW row (\d+) \(字形 {VALUE}, 拼音 {VALUE}\)", line):
            notes = [value(re.fullmatch(rf"  \S+: {VALUE}", lines[i + k])[1]) for k in (1, 2, 3)]
            named_new[int(m[1]) - 2] = (value(m[2]), notes[0], value(m[3]), notes[1], notes[2])
            i += 4
            continue
        if m := re.fullmatch(r"(?:changed and moved|changed|moved) OLD row (\d+), NEW row (\d+) .*",
                             line):
            old = int(m[1]) - 2
            named_old.add(old)
            row = list(old_rows[old])
            i += 1
            while i < len(lines) and lines[i].startswith("  "):
                f = re.match(rf"  (\S+): {VALUE} → {VALUE}", lines[i])
                assert f, lines[i]
                assert value(f[2]) == row[FIELDS.index(f[1])], (lines[i], row)
                row[FIELDS.index(f[1])] = value(f[3])
                i += 1
            named_new[int(m[2]) - 2] = tuple(row)
            continue
        if m := re.fullmatch(r"summary: (\d+) added, (\d+) removed, (\d+) changed, (\d+) moved .*",
                             line):
            summary = sum(int(m[k]) for k in range(1, 5))
        i += 1
    rest = iter(row for index, row in enumerate(old_rows) if index not in named_old)
    count = len(old_rows) - len(named_old) + len(named_new)
    new_rows = [named_new[n] if n in named_new else next(rest, None) for n in range(count)]
    return new_rows, summary


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    tool = sys.argv[1]
    tables = int(sys.argv[2]) if len(sys.argv) == 3 else 300
    failures = 0
    with tempfile.TemporaryDirectory(prefix="velkaro-diff-model-") as folder:
        folder = Path(folder)
        for seed in range(tables):
            rng = random.Random(seed)
            old_rows = [random_row(rng) for _ in range(rng.randint(0, 8))]
            new_rows, steps = edited(rng, old_rows)
            for name, rows in (("old", old_rows), ("new", new_rows)):
                write_table(folder / f"{name}.tsv", rows)
                built = subprocess.run([tool, "build", str(folder / f"{name}.tsv"),
                                        str(folder / f"{name}.mdb"), "--allow-empty"],
                                       capture_output=True)
                if built.returncode != 0:
                    print(f"seed {seed}: build failed: {built.stderr.decode()}", file=sys.stderr)
                    return 1
            diff = subprocess.run([tool, "diff", str(folder / "old.mdb"), str(folder / "new.mdb")],
                                  capture_output=True)
            output = diff.stdout.decode()
            told, count = rebuilt(old_rows, output)
            problems = []
            if told != new_rows:
                problems.append(f"rebuilt {told}, NEW is {new_rows}")
            if count is None or count > steps:
                problems.append(f"{count} changes counted for {steps} steps")
            if diff.returncode != (0 if old_rows == new_rows else 1):
                problems.append(f"exit status {diff.returncode}")
            if problems:
                failures += 1
                print(f"seed {seed}: OLD {old_rows}\n" + "\n".join(problems) + "\n" + output,
                      file=sys.stderr)
    print(f"{tables} random tables, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
