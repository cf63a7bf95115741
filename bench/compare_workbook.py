#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process timings of the workbook route on one 100,000-row dictionary (notes of 100-400
characters), beside the TSV route and LibreOffice's own conversion of the same table, run in
turns.

Usage: bench/compare_workbook.py BUILD_DIR [RUNS] [SOFFICE]

  export xlsx / ods / tsv   velkaro-dict export FILE --format F (--output for the workbooks)
  build xlsx / ods / tsv    velkaro-dict build of what export wrote, to a new .mdb
  soffice csv → xlsx        soffice --headless --convert-to xlsx of export's CSV, quoted cells
                            taken as text (what LibreOffice does to make the same workbook)
  soffice xlsx → csv        soffice --headless --convert-to csv of export's xlsx

Wall time comes from a monotonic clock around each run, peak memory from /usr/bin/time (GNU
time). Prints the median of each command.
"""

import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PASSWORD = "fendaqor"
CSV_AS_TEXT = "CSV:44,34,76,1,,0,true,false"


def run(command, output=None):
    """Wall seconds and peak KiB of one run."""
    begin = time.perf_counter()
    with open(output, "wb") if output else open("/dev/null", "wb") as sink:
        done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=sink,
                              stderr=subprocess.PIPE)
    wall = time.perf_counter() - begin
    if done.returncode != 0:
        raise SystemExit(f"{command} failed: {done.stderr.decode()}")
    return wall, int(done.stderr.decode().strip().splitlines()[-1])


def main():
    if len(sys.argv) not in (2, 3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) >= 3 else 5
    soffice = sys.argv[3] if len(sys.argv) == 4 else "soffice"
    tool = str(build / "bin" / "velkaro-dict")
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        file = str(folder / "dictionary.mdb")
        subprocess.run([str(build / "bin" / "open_bench"), "--write", file], check=True)
        profile = f"-env:UserInstallation={(folder / 'profile').as_uri()}"
        subprocess.run([tool, "export", file, "--password", PASSWORD, "--format", "csv"],
                       stdout=open(folder / "dictionary.csv", "wb"), stderr=subprocess.DEVNULL,
                       check=True)
        commands = {}
        outputs = {}
        for form in ("xlsx", "ods", "tsv"):
            target = folder / f"dictionary.{form}"
            command = [tool, "export", file, "--password", PASSWORD, "--format", form]
            if form == "tsv":
                outputs[f"export {form}"] = target
            else:
                command += ["--output", str(target)]
            commands[f"export {form}"] = command
        for form in ("xlsx", "ods", "tsv"):
            commands[f"build {form}"] = [tool, "build", str(folder / f"dictionary.{form}"),
                                         str(folder / f"built-{form}.mdb"), "--password", PASSWORD]
        commands["soffice csv → xlsx"] = [
            soffice, "--headless", "--norestore", profile, "--infilter=" + CSV_AS_TEXT,
            "--convert-to", "xlsx", "--outdir", str(folder / "soffice"),
            str(folder / "dictionary.csv")]
        commands["soffice xlsx → csv"] = [
            soffice, "--headless", "--norestore", profile, "--convert-to",
            "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true", "--outdir",
            str(folder / "soffice-back"), str(folder / "dictionary.xlsx")]
        for name, command in commands.items():  # warm-up, and the files the builds read
            run(command, outputs.get(name))
        results = {name: [] for name in commands}
        for _ in range(runs):
            for name, command in commands.items():
                results[name].append(run(command, outputs.get(name)))
        sizes = {form: (folder / f"dictionary.{form}").stat().st_size / 2**20
                 for form in ("xlsx", "ods", "tsv")}
    print(f"100,000 rows; {runs} runs each, in turns; xlsx {sizes['xlsx']:.1f} MiB, "
          f"ods {sizes['ods']:.1f} MiB, tsv {sizes['tsv']:.1f} MiB")
    print(f"{'command':<22} {'wall s (median)':>16} {'peak MiB':>9}")
    for name, samples in results.items():
        walls = [wall for wall, _ in samples]
        peak = max(kib for _, kib in samples) / 1024
        print(f"{name:<22} {statistics.median(walls):>16.3f} {peak:>9.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
