#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The search: Google Benchmark of each query, and whole-process timings beside a lookup.

Usage: bench/search_timing.py BUILD_DIR [--runs N] [--keep DIR] [--no-million] [--cpu N]
                              [--query TEXT]

  search_bench  BUILD_DIR/bin/search_bench FILE: the search as the find box runs it on each key
                typed (a reading key by key, characters, patterns, a word of the notes, radical
                and strokes), medians of 10 repetitions
  search        velkaro-dict search FILE TEXT --password P   (default TEXT: zung1)
  lookup        velkaro-dict lookup FILE --password P --glyph 中

on the 100,000-row and 1,000,000-row dictionaries of bench/paint_timing.py (made in a temporary
folder, or kept in DIR with --keep and reused from there), output to /dev/null, the file in the
page cache, the two commands in turns. --cpu N runs them on CPU N alone (`taskset -c N`).
Prints per file the median [min-max] wall time of each and the median of the run-by-run ratios.
"""

import subprocess
import sys
import tempfile

from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from compare_export import run  # noqa: E402
from open_floor import spread  # noqa: E402
from paint_timing import (PASSWORD, generated_dictionaries, pinned, table_options,  # noqa: E402
                          work_folder)


def main():
    parser = table_options(__doc__.splitlines()[0], runs=21, kept="dictionaries")
    parser.add_argument("--cpu", type=int, help="run the commands on this CPU alone")
    parser.add_argument("--query", default="zung1", help="what velkaro-dict search looks for")
    options = parser.parse_args()
    build = options.build.resolve()
    pinned_to = pinned(options)
    tool = str(build / "bin" / "velkaro-dict")
    with tempfile.TemporaryDirectory() as scratch:
        work = work_folder(options, scratch)
        files = generated_dictionaries(options, build, work)
        for file in files.values():
            subprocess.run([*pinned_to, str(build / "bin" / "search_bench"), str(file),
                            "--benchmark_repetitions=10", "--benchmark_report_aggregates_only=true"],
                           check=True)
        print(f"\nwall ms: median [min–max] of {options.runs} runs in turns"
              f"{'' if options.cpu is None else f', on CPU {options.cpu}'}")
        for rows, file in files.items():
            commands = {"search": [*pinned_to, tool, "search", str(file), options.query,
                                   "--password", PASSWORD],
                        "lookup": [*pinned_to, tool, "lookup", str(file), "--password", PASSWORD,
                                   "--glyph", "中"]}
            for command in commands.values():  # warm-up: the file in the page cache
                run(command)
            walls = {name: [] for name in commands}
            for turn in range(options.runs):
                order = list(commands.items())
                for name, command in order if turn % 2 == 0 else reversed(order):
                    walls[name].append(run(command)[0])
            ratios = [s / g for s, g in zip(walls["search"], walls["lookup"])]
            print(f"{rows:>9,} rows: search {options.query} {spread(walls['search'], 1e3)}, "
                  f"lookup --glyph 中 {spread(walls['lookup'], 1e3)}, "
                  f"search / lookup {spread(ratios, digits=2)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
