#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the user waits for, timed by X events under a virtual X server of its own.

Usage: bench/paint_timing.py BUILD_DIR [--runs N] [--keep DIR] [--no-million] [--start-only]
                             [--cpu N] [--against OTHER_BUILD]...

  start   from starting a program to the first paint of its window (the X server's damage
          event), and to its map: the program on the sample dictionary and on 1,000,000 rows,
          each beside the bare CJK Qt window bench/minimal_window.cpp, measured in the same runs in
          alternating order; also the shared libraries each has mapped at its first paint.
  lookup  from pressing Return in an input box (sent with XTEST) to the last repaint before the
          window falls quiet, on 100,000 rows: glyph lookups with 1, 7 and 2,000 hits and a
          reading lookup with 5,000 candidates; the first Return after start, and once more;
          for 7 hits also a second glyph of 7 hits looked up next, whose notes hold glyphs not
          drawn before. --start-only leaves the lookups out (and the 100,000 rows they need).
  --cpu N runs the programs (not the probe or the X server) on CPU N alone (`taskset -c N`).
  --against OTHER_BUILD also starts the program of another build (repeated: of each) on the
          dictionary in its bin/data/, in the same runs and turns (before and after a change).

The dictionaries are written as text tables and built with `BUILD_DIR/bin/velkaro-dict build`:
a character, a pinyin-like reading, notes of 100-400 characters and short examples and sources
a row. They are made in a temporary folder, or kept in DIR with --keep and reused from there.
Prints medians with min-max over N runs (default 21) and the ratios to the bare window.
Needs Xvfb (setup.sh) and the bench targets paint_probe and minimal_window.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

PASSWORD = "fendaqor"
# The title of the program's main window (kMainWindowCaption, app/application.h).
MAIN_WINDOW_TITLE = "Velkaro<字音词典编辑组 编>"
SEARCHED = {"一": 1, "中": 7, "和": 7, "人": 2000}  # glyph -> rows that hold it
# name -> the glyphs looked up one after the other, each pressed Return twice
GLYPH_LOOKUPS = {"glyph lookup, 1 hit": ["一"], "glyph lookup, 7 hits": ["中"],
                 "  then another 7 hits": ["中", "和"], "glyph lookup, 2,000 hits": ["人"]}
READING, READING_ROWS = "zung1", 5000
INITIALS = ["", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "z", "c", "s", "j", "ng"]
FINALS = ["aa", "aai", "aau", "am", "an", "ang", "ai", "au", "e", "ei", "i", "im", "in", "ing",
          "o", "oi", "ou", "on", "ong", "u", "ui", "un", "yu", "yun", "eoi"]


def write_table(path, rows):
    """A text table of `rows` rows for velkaro-dict build; the same on every run."""
    rng = random.Random(20250101)
    others = [chr(c) for c in range(0x4E00, 0x9FA6) if chr(c) not in SEARCHED]
    pool = "".join(rng.choices(others, k=1 << 20))

    def text(length):
        start = rng.randrange(len(pool) - length)
        cut = pool[start:start + length]
        return cut if length < 3 else cut[:length // 2] + "#" + cut[length // 2 + 1:]

    glyphs = {}
    for offset, (glyph, count) in enumerate(SEARCHED.items(), start=1):
        for k in range(min(count, rows)):
            at = (k * rows // count + offset) % rows
            while at in glyphs:
                at = (at + 1) % rows
            glyphs[at] = glyph
    readings = {k * (rows // READING_ROWS) + 5 for k in range(READING_ROWS)} if rows >= READING_ROWS * 2 else set()
    with open(path, "w", encoding="utf-8") as out:
        out.write("字形\t形音义\t拼音\t例\t相关典籍\n")
        for row in range(rows):
            glyph = glyphs.get(row) or pool[rng.randrange(len(pool))]
            reading = READING
            if row not in readings:
                while reading == READING:
                    reading = rng.choice(INITIALS) + rng.choice(FINALS) + str(rng.randint(1, 6))
            examples = rng.randrange(13)
            out.write("\t".join([glyph, text(rng.randint(100, 400)), reading,
                                 text(examples) if examples else "\\N",
                                 text(rng.randrange(13))]) + "\n")


def table_options(description, runs, kept):
    """The options of a benchmark on generated tables: BUILD_DIR, --runs (default `runs`),
    --keep DIR for the `kept` files, --no-million."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("build", type=Path)
    parser.add_argument("--runs", type=int, default=runs)
    parser.add_argument("--keep", type=Path, help=f"keep the {kept} in this folder")
    parser.add_argument("--no-million", action="store_true", help="skip the 1,000,000 rows")
    return parser


def cpu_option(parser):
    """--cpu N: the programs (not the probe or the X server) on CPU N alone."""
    parser.add_argument("--cpu", type=int, help="run the programs on this CPU alone")


def pinned(options):
    """The command in front of a program that --cpu asks for."""
    return [] if options.cpu is None else ["taskset", "-c", str(options.cpu)]


def runtime_folder(scratch):
    """A runtime folder (XDG_RUNTIME_DIR) in `scratch`, as the programs want it."""
    runtime = Path(scratch) / "runtime"
    runtime.mkdir(mode=0o700)
    return runtime


def work_folder(options, scratch):
    """The folder of the generated files: --keep's, made if need be, else `scratch`."""
    work = options.keep.resolve() if options.keep else Path(scratch)
    work.mkdir(parents=True, exist_ok=True)
    return work


def generated_dictionaries(options, build, work):
    """The dictionary files of 100,000 rows and, unless --no-million, 1,000,000, by rows."""
    sizes = [100_000] + ([] if options.no_million else [1_000_000])
    return {rows: program_folder(build, work, rows).parent / "data" / "字库.mdb" for rows in sizes}


def program_folder(build, work, rows):
    """A program folder: a copy of the program beside data/字库.mdb of `rows` rows."""
    folder = work / f"rows-{rows}"
    dictionary = folder / "data" / "字库.mdb"
    if not dictionary.exists():
        (folder / "data").mkdir(parents=True, exist_ok=True)
        table = work / f"rows-{rows}.tsv"
        print(f"making a dictionary of {rows:,} rows ...", file=sys.stderr, flush=True)
        write_table(table, rows)
        subprocess.run([str(build / "bin" / "velkaro-dict"), "build", str(table), str(dictionary),
                        "--password", PASSWORD], check=True)
        table.unlink()
    shutil.copy2(build / "bin" / "velkaro", folder / "velkaro")
    return folder / "velkaro"


class Display:
    """A virtual X server on a free display, started anew should it end during the runs."""

    def __init__(self, runtime):
        self.runtime = runtime
        self.server = None
        self.socket = None
        self.start()

    def start(self):
        # Far from the displays that test runs pick first, which may clear a low one's socket.
        for number in range(180, 260):
            if Path(f"/tmp/.X{number}-lock").exists():
                continue
            read_end, write_end = os.pipe()
            self.server = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                 "1024x768x24", "-dpi", "96", "-nolisten", "tcp"],
                pass_fds=[write_end], stderr=subprocess.DEVNULL)
            os.close(write_end)
            with os.fdopen(read_end) as pipe:
                ready = pipe.readline().strip()
            if ready:
                self.socket = Path(f"/tmp/.X11-unix/X{ready}")
                os.environ.update(DISPLAY=":" + ready, XDG_RUNTIME_DIR=str(self.runtime))
                return
            self.server.wait()
        raise RuntimeError("Xvfb did not start on any display from :180 to :259")

    def probe(self, build, *arguments):
        """The JSON result of one run of paint_probe."""
        command = [str(build / "bin" / "paint_probe"), *map(str, arguments)]
        done = subprocess.run(command, capture_output=True, text=True, check=False)
        if done.returncode != 0 and (self.server.poll() is not None or not self.socket.exists()):
            print(f"the X server ended or lost its socket ({done.stderr.strip()}); "
                  "starting another", file=sys.stderr)
            self.stop()
            self.start()
            done = subprocess.run(command, capture_output=True, text=True, check=False)
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(command[1:])}: {done.stderr.strip()}")
        return json.loads(done.stdout)

    def stop(self):
        self.server.terminate()
        self.server.wait()


def spread(samples, digits=1):
    return (f"{statistics.median(samples):8.{digits}f} "
            f"[{min(samples):.{digits}f}–{max(samples):.{digits}f}]")


def measure_start(display, build, programs, runs):
    """name -> list of probe results, the runs alternating the order of the programs."""
    results = {name: [] for name in programs}
    for name, command in programs.items():  # warm-up: the files in the page cache
        display.probe(build, "start", *command)
    for run in range(runs):
        order = list(programs.items())
        for name, command in order if run % 2 == 0 else reversed(order):
            results[name].append(display.probe(build, "start", *command))
    return results


def measure_lookups(display, build, program, lookups, runs):
    """name -> per run the last two figures: the last text's first Return and its second."""
    results = {name: [] for name in lookups}
    for run in range(runs):
        for name, (tabs, texts) in lookups.items():
            options = [part for text in texts for part in ("--text", text)]
            results[name].append(display.probe(build, "lookup", "--tabs", tabs, *options,
                                               "--returns", 2, *program)["returns"][-2:])
    return results


def main():
    parser = table_options(__doc__.splitlines()[0], runs=21, kept="dictionaries")
    parser.add_argument("--start-only", action="store_true", help="skip the lookups")
    parser.add_argument("--against", type=Path, action="append", default=[],
                        help="also start this build's program")
    cpu_option(parser)
    options = parser.parse_args()
    build = options.build.resolve()
    pinned_to = pinned(options)

    with tempfile.TemporaryDirectory() as scratch:
        work = work_folder(options, scratch)
        runtime = runtime_folder(scratch)
        hundred_k = None if options.start_only else program_folder(build, work, 100_000)
        # The program's main window by its title: the notice of a slow open comes before it.
        velkaro = ["--title", MAIN_WINDOW_TITLE, *pinned_to]
        programs = {"bare CJK Qt window": [*pinned_to, build / "bin" / "minimal_window"],
                    "velkaro, sample (29,674 rows)": [*velkaro, build / "bin" / "velkaro"]}
        for other in options.against:
            programs[f"velkaro of {other.name}"] = [*velkaro, other.resolve() / "bin" / "velkaro"]
        if not options.no_million:
            programs["velkaro, 1,000,000 rows"] = [*velkaro,
                                                   program_folder(build, work, 1_000_000)]

        display = Display(runtime)
        try:
            starts = measure_start(display, build, programs, options.runs)
            returns = {}
            if hundred_k:
                lookups = {name: (2, glyphs) for name, glyphs in GLYPH_LOOKUPS.items()}
                lookups[f"reading lookup, {READING_ROWS:,} candidates"] = (3, [READING])
                returns = measure_lookups(display, build, [*velkaro, hundred_k], lookups,
                                          options.runs)
        finally:
            display.stop()

    print(f"start to first paint, ms: median [min–max] of {options.runs} runs, in turns")
    print(f"{'':34} {'first paint':>22} {'map':>22} {'ratio to bare':>22} {'libraries':>9}")
    bare = [r["paint"] for r in starts["bare CJK Qt window"]]
    for name, samples in starts.items():
        paints = [r["paint"] for r in samples]
        ratios = [p / b for p, b in zip(paints, bare)]
        print(f"{name:34} {spread(paints):>22} {spread([r['map'] for r in samples]):>22} "
              f"{spread(ratios, 2):>22} {samples[0]['libraries']:>9}")
    if not returns:
        return 0
    print()
    print(f"Return to last repaint on 100,000 rows, ms: median [min–max] of {options.runs} runs")
    print(f"{'':34} {'first Return':>22} {'again':>22}")
    for name, samples in returns.items():
        print(f"{name:34} {spread([s[0] for s in samples]):>22} "
              f"{spread([s[1] for s in samples]):>22}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
