#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The open against its floor, reading the file: whole-process timings, in turns.

Usage: bench/open_floor.py BUILD_DIR [--runs N] [--keep DIR] [--no-million] [--cpu N]
                           [--rows N]...

  open   velkaro-dict lookup FILE --password P --glyph 中   (the store's open and one scan)
  floor  cat FILE                                          (the file's bytes read once)

on the 100,000-row and 1,000,000-row dictionaries of bench/paint_timing.py (made in a temporary
folder, or kept in DIR with --keep and reused from there), output to /dev/null, the file in the
page cache. --rows N (repeated) times dictionaries of N rows, made the same way, instead.
--cpu N runs both on CPU N alone (`taskset -c N`). Prints per file the median
[min-max] wall time of each, the median of the run-by-run ratios, and each one's peak memory
(GNU time's maximum resident set, /usr/bin/time) against the file's size.
"""

import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from compare_export import run  # noqa: E402
from paint_timing import (PASSWORD, generated_dictionaries, pinned, program_folder,  # noqa: E402
                          table_options, work_folder)


def spread(samples, scale=1.0, digits=1):
    values = [s * scale for s in samples]
    return (f"{statistics.median(values):.{digits}f} "
            f"[{min(values):.{digits}f}–{max(values):.{digits}f}]")


def main():
    parser = table_options(__doc__.splitlines()[0], runs=21, kept="dictionaries")
    parser.add_argument("--cpu", type=int, help="run both commands on this CPU alone")
    parser.add_argument("--rows", type=int, action="append", help="dictionaries of these rows")
    options = parser.parse_args()
    build = options.build.resolve()
    pinned_to = pinned(options)
    tool = str(build / "bin" / "velkaro-dict")
    with tempfile.TemporaryDirectory() as scratch:
        work = work_folder(options, scratch)
        files = ({rows: program_folder(build, work, rows).parent / "data" / "字库.mdb"
                  for rows in options.rows} if options.rows
                 else generated_dictionaries(options, build, work))
        print(f"wall ms: median [min–max] of {options.runs} runs in turns"
              f"{'' if options.cpu is None else f', on CPU {options.cpu}'}")
        for rows, file in files.items():
            commands = {"open": [*pinned_to, tool, "lookup", str(file), "--password", PASSWORD,
                                 "--glyph", "中"],
                        "floor": [*pinned_to, "cat", str(file)]}
            for command in commands.values():  # warm-up: the file in the page cache
                run(command)
            results = {name: [] for name in commands}
            for turn in range(options.runs):
                order = list(commands.items())
                for name, command in order if turn % 2 == 0 else reversed(order):
                    results[name].append(run(command))
            size = file.stat().st_size
            walls = {name: [wall for wall, _ in samples] for name, samples in results.items()}
            ratios = [o / f for o, f in zip(walls["open"], walls["floor"])]
            peak = max(kib for _, kib in results["open"]) * 1024
            print(f"{rows:>9,} rows ({size / 2**20:.1f} MiB): open {spread(walls['open'], 1e3)}, "
                  f"cat {spread(walls['floor'], 1e3)}, open / cat {spread(ratios, digits=2)}; "
                  f"peak of the open {peak / 2**20:.1f} MiB = {peak / size:.2f} × the file")
    return 0


if __name__ == "__main__":
    sys.exit(main())
