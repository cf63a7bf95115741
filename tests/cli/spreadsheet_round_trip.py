#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The routes through real spreadsheet programs and back: export a dictionary of every kind of
value (as CSV, TSV, ods or xlsx), open it in LibreOffice Calc or gnumeric, save it, build it, and
compare the two row by row. Every value that comes back changed must be one that export named
beforehand, by its cell, as a value a spreadsheet would change; all others come back exact.

Calc runs headless with a fresh profile. Its CSV import and export are driven by the filter
options strings of --infilter and --convert-to, which stand for the dialogs' choices (see
ROUTES): the CSV with quoted fields taken as text, saved as CSV and as "Unicode text"
(tab-separated UTF-16, whose backslashes are no escapes); the CSV and the TSV with the import
dialog as it comes; the workbooks opened and saved again. gnumeric's ssconvert opens the CSV as
it comes, and opens and saves the workbooks. The table of which value each route keeps is
printed.

Usage: spreadsheet_round_trip.py VELKARO_DICT SOFFICE SSCONVERT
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
    # What the default imports read as values.
    ("1e5", "001", "+86", "1,000", "1.10"),
    ("1.5E+10", "12345678901234567890", "3/4", "12:30", "5-Jan"),
    ("50%", "(1)", "1 1/2", "'x", "true"),
    ("１２３", "=A1", "@a", "-abc", "Jan 5"),
    ("jat1", "部首：一", "coeng4", "x_x0041_y", "hou2"),
]


# The import dialog: comma-separated, quoted by ", UTF-8 (76), from line 1, standard columns,
# "Format quoted field as text" ticked, special numbers not detected.
CSV_AS_TEXT = "CSV:44,34,76,1,,0,true,false"
# The import dialog as it comes: quoted fields not kept as text.
CSV_DEFAULT = "CSV:44,34,76,1,,0,false,false"
TSV_DEFAULT = "CSV:9,34,76,1,,0,false,false"
SAVE_CSV = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true"
# A route: what export writes, the program and how it opens and saves it, the file it writes, and
# what build then needs.
ROUTES = {
    "calc csv as text": ("csv", "calc", CSV_AS_TEXT, SAVE_CSV, "dictionary.csv", []),
    # "Unicode text": tab-separated UTF-16 (65535), which build reads literally.
    "calc unicode text": ("csv", "calc", CSV_AS_TEXT,
                          "txt:Text - txt - csv (StarCalc):9,34,65535,1,,0,false,true",
                          "dictionary.txt", ["--encoding", "UTF-16"]),
    "calc csv default": ("csv", "calc", CSV_DEFAULT, SAVE_CSV, "dictionary.csv", []),
    # Saved as it was opened, tab-separated with every text quoted, so that build knows export's
    # escapes by the quoted names.
    "calc tsv default": ("tsv", "calc", TSV_DEFAULT,
                         "txt:Text - txt - csv (StarCalc):9,34,76,1,,0,true,true",
                         "dictionary.tsv", ["--format", "tsv-escaped"]),
    "calc ods": ("ods", "calc", None, "ods", "dictionary.ods", []),
    "calc xlsx": ("xlsx", "calc", None, "xlsx", "dictionary.xlsx", []),
    # Its CSV importer, which it takes for a .csv opened in its window.
    "gnumeric csv": ("csv", "gnumeric", "Gnumeric_stf:stf_csvtab", "Gnumeric_stf:stf_csv",
                     "dictionary.csv", []),
    "gnumeric ods": ("ods", "gnumeric", None, "Gnumeric_OpenCalc:odf", "dictionary.ods", []),
    "gnumeric xlsx": ("xlsx", "gnumeric", None, "Gnumeric_Excel:xlsx2", "dictionary.xlsx", []),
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


def exported(tool, old, folder, form):
    """export's file of OLD in FORM, and the (cell, field) pairs it warned of."""
    target = folder / f"exported.{form}"
    if form in ("ods", "xlsx"):
        result = run([tool, "export", str(old), "--format", form, "--output", str(target)])
    else:
        result = run([tool, "export", str(old), "--format", form])
        target.write_bytes(result.stdout)
    if result.returncode != 0:
        raise SystemExit(f"export --format {form} failed: {result.stderr.decode()}")
    return target, set(re.findall(r": [A-Z]+\d+ \(row (\d+), (\S+)\): ", result.stderr.decode()))


def convert(program, soffice, ssconvert, import_filter, save_as, source, saved, profile):
    """SOURCE opened by PROGRAM and saved as SAVED."""
    saved.parent.mkdir(parents=True, exist_ok=True)
    if program == "calc":
        command = [soffice, "--headless", "--norestore",
                   f"-env:UserInstallation={profile.as_uri()}"]
        if import_filter:
            command.append("--infilter=" + import_filter)
        # Calc names what it saves after the source; a copy of the source bears SAVED's stem.
        named = saved.parent / ("in-" + source.name)
        named.write_bytes(source.read_bytes())
        command += ["--convert-to", save_as, "--outdir", str(saved.parent / "out"), str(named)]
        result = run(command, timeout=120)
        made = list((saved.parent / "out").glob("*"))
        if made:
            made[0].rename(saved)
    else:
        importer = ["-I", import_filter] if import_filter else []
        result = run([ssconvert, *importer, "-T", save_as, str(source), str(saved)], timeout=120)
    if not saved.exists():
        raise SystemExit(f"{program} saved nothing: {result.stdout.decode()} "
                         f"{result.stderr.decode()}")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    tool, soffice, ssconvert = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory(prefix="velkaro-spreadsheet-") as folder:
        folder = Path(folder)
        # xlsx refuses a text longer than its cells hold: its fixture leaves that row out.
        fixtures = {"all": ROWS, "xlsx": [row for row in ROWS
                                          if all(v is None or len(v) <= 32767 for v in row)]}
        olds = {}
        for name, rows in fixtures.items():
            source = folder / f"fixture-{name}.tsv"
            source.write_text("\t".join(f'"{n}"' for n in FIELDS) + "\n" +
                              "".join("\t".join(tsv_cell(v) for v in row) + "\n" for row in rows),
                              encoding="utf-8", newline="")
            olds[name] = folder / f"old-{name}.mdb"
            built = run([tool, "build", str(source), str(olds[name])])
            if built.returncode != 0:
                print(built.stderr.decode(), file=sys.stderr)
                return 1

        failed = False
        table = {}
        for route, (form, program, import_filter, save_as, saved_name, build_options) in \
                ROUTES.items():
            old = olds["xlsx" if form == "xlsx" else "all"]
            rows = fixtures["xlsx" if form == "xlsx" else "all"]
            place = folder / route.replace(" ", "-")
            place.mkdir()
            try:
                source, warned = exported(tool, old, place, form)
                saved = place / "saved" / saved_name
                convert(program, soffice, ssconvert, import_filter, save_as, source, saved,
                        folder / "profile")
            except OSError as error:
                print(f"cannot run {program} ({error}): install libreoffice-calc and gnumeric, "
                      "as setup.sh does", file=sys.stderr)
                return 1
            changed = changes(tool, old, saved, build_options, place / "new.mdb")
            for index, row in enumerate(rows):
                for field, value in zip(FIELDS, row):
                    key = (str(index + 2), field)
                    table.setdefault(repr(value)[:24], {})[route] = (
                        ("changed, warned" if key in warned else "CHANGED, NOT WARNED")
                        if key in changed else ("kept, warned" if key in warned else "kept"))
            if unwarned := changed - warned:
                print(f"{route}: changed without a warning: {sorted(unwarned)}", file=sys.stderr)
                failed = True
        print("value | " + " | ".join(ROUTES))
        for value, routes in table.items():
            print(value + " | " + " | ".join(routes.get(route, "-") for route in ROUTES))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
