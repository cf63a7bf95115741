#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A key typed in the find window to its hits painted, timed by X events under a virtual X server.

Usage: bench/find_timing.py BUILD_DIR [--runs N] [--keep DIR] [--no-million] [--cpu N]

For each dictionary (100,000 rows and, unless --no-million, 1,000,000 rows, generated as
bench/paint_timing.py generates them), paint_probe starts the program, opens the find window with
Ctrl+F and types each query key by key; each figure is from a key's press to the last repaint of
the find window before it falls quiet (the line of the box, where the text cursor blinks, left
out). The queries: a reading typed letter by letter ("zung1", 5,000 rows at its last key) and a
character ("中", 7 rows, and its notes searched), each typed, erased and typed again. The dictionaries take turns within each run, in
alternating order. Prints the median with min-max of N runs (default 11) for every key.
Needs Xvfb (setup.sh) and the bench target paint_probe.
"""

import os
import sys
import tempfile
from pathlib import Path

from paint_timing import (Display, READING, cpu_option, pinned, program_folder, runtime_folder,
                          spread, table_options, work_folder)

# Each query typed, erased and typed again: the second time the rows' glyphs have been drawn
# before (the generated notes are random characters, so every new row brings glyphs not drawn
# yet, which the first figures include).
QUERIES = [READING, "中"]


def main():
    parser = table_options(__doc__.splitlines()[0], runs=11, kept="dictionaries")
    cpu_option(parser)
    options = parser.parse_args()
    build = options.build.resolve()

    with tempfile.TemporaryDirectory() as scratch:
        work = work_folder(options, scratch)
        runtime = runtime_folder(scratch)
        # The find window keeps its lists in a data folder of the run's own.
        data = Path(scratch) / "data"
        data.mkdir()
        sizes = [100_000] if options.no_million else [100_000, 1_000_000]
        programs = {rows: [*pinned(options), program_folder(build, work, rows)] for rows in sizes}

        display = Display(runtime)
        os.environ["XDG_DATA_HOME"] = str(data)
        figures = {(rows, query): [] for rows in sizes for query in QUERIES}
        try:
            for run in range(options.runs):
                order = sizes if run % 2 == 0 else list(reversed(sizes))
                for rows in order:
                    for query in QUERIES:
                        typed = query + "\b" * len(query) + query
                        keys = display.probe(build, "find", "--text", typed, *programs[rows])["keys"]
                        figures[(rows, query)].append(keys)
        finally:
            display.stop()

    print(f"key in the find box to the hits painted, ms: median [min–max] of {options.runs} runs")
    for (rows, query), samples in figures.items():
        print(f"{rows:>9,} rows, {query!r}:")
        print(f"    {'':12} {'first time':>24} {'again':>24}")
        again = len(query) * 2
        for key in range(len(query)):
            typed = query[:key + 1]
            print(f"    {typed!r:12} {spread([sample[key] for sample in samples]):>24} "
                  f"{spread([sample[again + key] for sample in samples]):>24}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
