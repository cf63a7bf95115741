#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Wall time and peak memory of `velkaro-dict build`, and its refusal of a table too big.

Usage: bench/build_peak.py BUILD_DIR [--runs N] [--keep DIR] [--no-million] [--no-oversized]

  100,000 rows    a character, a pinyin-like reading, notes of 100-400 characters, short examples
                  and sources a row (the tables of bench/paint_timing.py); about 60 MiB built
  1,000,000 rows  the same, ten times; about 600 MiB built
  oversized       50,000 rows with notes of 24,000 ASCII characters, kept as UTF-16 in the file:
                  some 2.2 GiB of database from 1.2 GB of text, which build must refuse

Each build runs under GNU time (/usr/bin/time -v); prints the median wall time, the largest
peak resident set, the output's size and the peak's ratio to it, and for the oversized table the
time to the refusal, its message and whether anything was left in the output's folder.
The tables are made in a temporary folder, or kept in DIR with --keep and reused from there.
"""

import re
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from paint_timing import table_options, work_folder, write_table  # noqa: E402

OVERSIZED_ROWS, OVERSIZED_NOTE = 50_000, 24_000


def write_oversized(path):
    """A table whose notes alone need more than 2 GiB as a Jet 4 file."""
    note = "".join(chr(0x21 + i % 90) for i in range(OVERSIZED_NOTE)).replace("\\", "/")
    with open(path, "w", encoding="utf-8") as out:
        out.write("字形\t形音义\t拼音\t例\t相关典籍\n")
        for row in range(OVERSIZED_ROWS):
            out.write(f"{chr(0x4E00 + row % 20000)}\t{note}\tjat{row % 6 + 1}\t\\N\t\n")


def table(work, name, make):
    path = work / name
    if not path.exists():
        print(f"making {name} ...", file=sys.stderr, flush=True)
        make(path)
    return path


def timed_build(tool, source, output):
    """Wall seconds, peak KiB, exit status and standard error of one build."""
    done = subprocess.run(["/usr/bin/time", "-v", tool, "build", str(source), str(output)],
                          capture_output=True, text=True)
    report = done.stderr
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)",
                     report)
    seconds = int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1))
    status = int(re.search(r"Exit status: (\d+)", report).group(1))
    message = "\n".join(line for line in report.splitlines() if line.startswith("velkaro-dict:"))
    return seconds, peak, status, message


def main():
    parser = table_options(__doc__.splitlines()[0], runs=5, kept="tables")
    parser.add_argument("--no-oversized", action="store_true", help="skip the oversized table")
    options = parser.parse_args()
    tool = str(options.build.resolve() / "bin" / "velkaro-dict")

    with tempfile.TemporaryDirectory() as scratch:
        work = work_folder(options, scratch)
        sizes = [("100,000 rows", 100_000)]
        if not options.no_million:
            sizes.append(("1,000,000 rows", 1_000_000))
        print(f"{'':16} {'source MB':>10} {'wall s':>8} {'peak MiB':>9} {'output MiB':>11} "
              f"{'peak/output':>12}")
        for name, rows in sizes:
            source = table(work, f"rows-{rows}.tsv", lambda p, n=rows: write_table(p, n))
            output = Path(scratch) / "out.mdb"
            runs = [timed_build(tool, source, output) for _ in range(options.runs)]
            if any(status != 0 for _, _, status, _ in runs):
                print(f"{name}: build failed: {runs[0][3]}", file=sys.stderr)
                return 1
            size = output.stat().st_size
            peak = max(kib for _, kib, _, _ in runs) * 1024
            print(f"{name:16} {source.stat().st_size / 1e6:>10.1f} "
                  f"{statistics.median(s for s, _, _, _ in runs):>8.2f} {peak / 2**20:>9.1f} "
                  f"{size / 2**20:>11.1f} {peak / size:>12.3f}")
            output.unlink()

        if not options.no_oversized:
            source = table(work, "oversized.tsv", write_oversized)
            folder = Path(scratch) / "oversized"
            folder.mkdir()
            seconds, kib, status, message = timed_build(tool, source, folder / "out.mdb")
            left = sorted(p.name for p in folder.iterdir())
            print(f"\noversized ({source.stat().st_size / 1e6:.0f} MB of text): exit status "
                  f"{status} after {seconds:.2f} s, peak {kib / 1024:.1f} MiB, "
                  f"left in the folder: {left or 'nothing'}")
            print(message)
    return 0


if __name__ == "__main__":
    sys.exit(main())
