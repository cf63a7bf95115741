#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The README's recommended route through a real spreadsheet program and back: export a
dictionary of every kind of value as CSV, open it in LibreOffice Calc with quoted fields taken
as text, save it, build it, and compare the two row by row. Every value that comes
back changed must be one that export named beforehand as a value a spreadsheet would change; all
others come back exact.

Calc runs headless with a fresh profile. Its CSV import and export are driven by the filter
options strings of --infilter and --convert-to, which stand for the dialogs' choices (see
CSV_IMPORT and ROUTES). The route is taken twice: saved as CSV, and saved as "Unicode text"
(tab-separated UTF-16, whose backslashes are no escapes).

Usage: spreadsheet_round_trip.py VELKARO_DICT SOFFICE
"""

import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

FIELDS = ["字形", "形音义", "拼音", "例", "相关典籍"]
NULL = None

# (字形, 形音义, 拼音, 例, 相关典籍); None is Null.
ROWS = [
    ("一", "部首：一#总笔画：1", "jat1", NULL, ""),
    (NULL, "", NULL, "\\N", "\\\\N"),
    ("", "C:\\new", "N", "\\", "\\n is not a line feed"),
    ('"', '"quoted", comma', 'say "one"', "a,b;c", '""'),
    ("𠀀", "line 1\nline 2", "\n", "x", "y"),
    (" 好", "  blanks at both ends  ", "hou2 ", "\u3000ideographic\u3000", "\u2028 \u2029"),
    ("=1+1", "0123", "1/2", "😀 \U0010FFFF", "a\uFEFFb"),
    ("-1", "+1", "@a", "1e5", "TRUE"),
    ("del", "a\u007fb\u0085c", "x", "長" * 5000, "#"),
    ("长", "a" * 35000, "coeng4", NULL, ""),
    ("回", "a\r\nb", "b\rc", "a\tb", "\t"),
]


# The import dialog: comma-separated, quoted by ", UTF-8 (76), from line 1, standard columns,
# "Format quoted field as text" ticked, special numbers not detected.
CSV_IMPORT = "CSV:44,34,76,1,,0,true,false"
# Where the table is saved: the route, the --convert-to argument, the file Calc writes, and what
# build then needs.
ROUTES = {
    # "Text CSV", UTF-8, every text quoted.
    "csv": ("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true", "dictionary.csv", []),
    # "Unicode text": tab-separated UTF-16 (65535), which build reads literally.
    "unicode-text": ("txt:Text - txt - csv (StarCalc):9,34,65535,1,,0,false,true",
                     "dictionary.txt", ["--encoding", "UTF-16"]),
}


def tsv_cell(value):
    """A cell of the TSV that export writes."""
    if value is None:
        return "\\N"
    text = (value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))
    return '"' + text.replace('"', '""') + '"' if text.startswith('"') else text


def run(command, **options):
    return subprocess.run(command, capture_output=True, **options)


def changes(tool, old, saved, build_options, new):
    """The (row, field) pairs that differ between OLD and what build makes of SAVED."""
    rebuilt = run([tool, "build", str(saved), str(new), *build_options])
    if rebuilt.returncode != 0:
        raise SystemExit(f"build of what Calc saved failed: {rebuilt.stderr.decode()}")
    rows = []
    for file in (old, new):
        lines = run([tool, "export", str(file)], check=True).stdout.decode().split("\n")[:-1]
        rows.append([json.loads(line) for line in lines])
    if len(rows[0]) != len(rows[1]):
        raise SystemExit(f"{len(rows[0])} rows became {len(rows[1])}")
    return {(str(index + 2), field)
            for index, (before, after) in enumerate(zip(*rows))
            for field in FIELDS if before[field] != after[field]}


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    tool, soffice = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="velkaro-spreadsheet-") as folder:
        folder = Path(folder)
        source = folder / "fixture.tsv"
        source.write_text("\t".join(f'"{name}"' for name in FIELDS) + "\n" +
                          "".join("\t".join(tsv_cell(v) for v in row) + "\n" for row in ROWS),
                          encoding="utf-8", newline="")
        old = folder / "old.mdb"
        built = run([tool, "build", str(source), str(old)])
        if built.returncode != 0:
            print(built.stderr.decode(), file=sys.stderr)
            return 1

        exported = run([tool, "export", str(old), "--format", "csv"])
        if exported.returncode != 0:
            print(exported.stderr.decode(), file=sys.stderr)
            return 1
        (folder / "dictionary.csv").write_bytes(exported.stdout)
        warned = set(re.findall(r": row (\d+), (\S+): ", exported.stderr.decode()))

        failed = False
        for route, (convert, saved_name, build_options) in ROUTES.items():
            saved = folder / route / saved_name
            try:
                converted = run([soffice, "--headless", "--norestore",
                                 f"-env:UserInstallation={(folder / 'profile').as_uri()}",
                                 "--infilter=" + CSV_IMPORT, "--convert-to", convert,
                                 "--outdir", str(saved.parent), str(folder / "dictionary.csv")],
                                timeout=120)
            except OSError as error:
                print(f"cannot run {soffice} ({error}): install libreoffice-calc, as setup.sh "
                      "does", file=sys.stderr)
                return 1
            if not saved.exists():
                print(f"{route}: Calc saved nothing:", converted.stdout.decode(),
                      converted.stderr.decode(), file=sys.stderr)
                return 1
            changed = changes(tool, old, saved, build_options, folder / route / "new.mdb")
            print(f"{route}: named by export: {sorted(warned)}; changed: {sorted(changed)}")
            if unwarned := changed - warned:
                print(f"{route}: changed without a warning: {sorted(unwarned)}", file=sys.stderr)
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
