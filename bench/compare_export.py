#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process timings on one 100,000-row dictionary (notes of 100-400 characters), each
command beside mdbtools' mdb-export of the same table, run in turns.

Usage: bench/compare_export.py BUILD_DIR [RUNS]

  export       velkaro-dict export FILE --password P   (open, read every row, print JSON Lines)
  export tsv   velkaro-dict export FILE --password P --format tsv   (the text table build reads)
  open + load  velkaro-dict lookup FILE --password P --glyph 中   (the store's open and one scan)
  diff         velkaro-dict diff FILE EDITED --password P   (two opens, every row matched and
               compared; EDITED is FILE with 100 rows removed, 100 changed and 50 added)
  mdb-export   mdb-export FILE 表1                      (open, read every row, print CSV)
  mdb-export ×2 + diff -u   both files exported by mdb-export and compared by diff -u: the
               peer of diff

and, each beside sqlite3 reading the same text table (`export --format tsv` of FILE) into a
database in memory:

  build        velkaro-dict build TSV OUT --password P   (read the table, write the Jet file)
  sqlite3 .import   sqlite3 :memory: '.mode tabs' '.import TSV t'

Wall time comes from a monotonic clock around each run, peak memory from /usr/bin/time (GNU
time). Output goes to /dev/null. Prints the median of each command and the median of the
run-by-run ratios to mdb-export (to sqlite3 for build).
"""

import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PASSWORD = "fendaqor"


def edited_copy(tool, file, folder):
    """FILE through TSV with 100 rows removed, 100 notes changed and 50 rows added, rebuilt."""
    exported = subprocess.run([tool, "export", file, "--password", PASSWORD, "--format", "tsv"],
                              check=True, capture_output=True).stdout.decode("utf-8")
    header, *rows = exported.split("\n")[:-1]
    edited = []
    for index, row in enumerate(rows):
        if index % 1000 == 0:
            continue
        cells = row.split("\t")
        if index % 1000 == 500:
            # The cell's text as TSV writes it: a Null (\N) becomes a note, a note grows; its
            # escapes are kept whole.
            cells[1] = "改" if cells[1] == "\\N" else cells[1] + "改"
        edited.append("\t".join(cells))
        if index % 2000 == 1:
            edited.append("\t".join(["新", "新#注", "san1", "\\N", ""]))
    source = Path(folder) / "edited.tsv"
    source.write_text("\n".join([header, *edited]) + "\n", encoding="utf-8")
    output = str(Path(folder) / "edited.mdb")
    subprocess.run([tool, "build", str(source), output, "--password", PASSWORD], check=True)
    return output


def run(command):
    """Wall seconds and peak KiB of one run; exit status 1 is an answer too (diff: different)."""
    begin = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    wall = time.perf_counter() - begin
    if done.returncode not in (0, 1):
        raise subprocess.CalledProcessError(done.returncode, command)
    return wall, int(done.stderr.decode().strip().splitlines()[-1])


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 11
    tool = str(build / "bin" / "velkaro-dict")
    with tempfile.TemporaryDirectory() as folder:
        file = str(Path(folder) / "dictionary.mdb")
        subprocess.run([str(build / "bin" / "open_bench"), "--write", file], check=True)
        size = Path(file).stat().st_size
        edited = edited_copy(tool, file, folder)
        commands = {
            "export": [tool, "export", file, "--password", PASSWORD],
            "export tsv": [tool, "export", file, "--password", PASSWORD, "--format", "tsv"],
            "open + load": [tool, "lookup", file, "--password", PASSWORD, "--glyph", "中"],
            "diff": [tool, "diff", file, edited, "--password", PASSWORD],
            "mdb-export": ["mdb-export", file, "表1"],
            "mdb-export ×2 + diff -u": [
                "sh", "-c", 'mdb-export "$1" 表1 > "$3/a.csv" && mdb-export "$2" 表1 > "$3/b.csv" '
                '&& diff -u "$3/a.csv" "$3/b.csv"', "sh", file, edited, folder],
        }
        results = in_turns(commands, runs)
        table = Path(folder) / "dictionary.tsv"
        with open(table, "wb") as out:
            subprocess.run([tool, "export", file, "--password", PASSWORD, "--format", "tsv"],
                           check=True, stdout=out)
        built = in_turns({
            "build": [tool, "build", str(table), str(Path(folder) / "built.mdb"),
                      "--password", PASSWORD],
            "sqlite3 .import": ["sqlite3", ":memory:", ".mode tabs", f".import {table} t"],
        }, runs)
        table_size = table.stat().st_size
    print(f"file: {size / 2**20:.1f} MiB, 100,000 rows; {runs} runs each, in turns")
    print_table(results, "mdb-export")
    print()
    print(f"the same as a text table: {table_size / 2**20:.1f} MiB")
    print_table(built, "sqlite3 .import")
    return 0


def in_turns(commands, runs):
    """name -> (wall, peak) of each run: one warm-up each (the files in the page cache), then
    the commands one after the other, `runs` times."""
    for command in commands.values():
        run(command)
    results = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            results[name].append(run(command))
    return results


def print_table(results, baseline_name):
    print(f"{'command':<24} {'wall s (median)':>16} {'peak MiB':>9} "
          f"{'ratio to ' + baseline_name:>24}")
    baseline = [wall for wall, _ in results[baseline_name]]
    for name, samples in results.items():
        walls = [wall for wall, _ in samples]
        ratio = statistics.median(a / b for a, b in zip(walls, baseline))
        peak = max(kib for _, kib in samples) / 1024
        print(f"{name:<24} {statistics.median(walls):>16.3f} {peak:>9.1f} {ratio:>24.3f}")


if __name__ == "__main__":
    sys.exit(main())
