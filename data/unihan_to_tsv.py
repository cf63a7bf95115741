#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the sample dictionary's text table from the Unihan database.

One row per character and Cantonese reading (kCantonese), in code-point order:
  字形      the character
  形音义    the row's reading (粤拼, Jyutping), the radical and strokes (kRSUnicode,
            kTotalStrokes) and the English definition (kDefinition), one line each, lines
            joined with "#"
  拼音      the reading
  例        Null
  相关典籍  positions in the Kangxi dictionary (kKangXi), the Hanyu Da Zidian (kHanYu)
            and the Song edition of the Guangyun (kSBGY), lines joined with "#"; Null if none

Usage: unihan_to_tsv.py OUTPUT.tsv CJKRadicals.txt UNIHAN_FILE...
The Unihan files may be bzip2-compressed; each property is taken from whichever file holds it.
"""

import bz2
import os
import re
import sys

FIELDS = ("字形", "形音义", "拼音", "例", "相关典籍")
PROPERTIES = {"kCantonese", "kDefinition", "kRSUnicode", "kTotalStrokes",
              "kKangXi", "kHanYu", "kSBGY"}
NULL = "\\N"


def read_text(path):
    if path.endswith(".bz2"):
        with bz2.open(path, "rt", encoding="utf-8") as text:
            return text.read()
    with open(path, encoding="utf-8") as text:
        return text.read()


# "U+4E00<tab>kCantonese<tab>jat1": one line of a Unihan file, for the properties used here.
ENTRY = re.compile(r"^U\+([0-9A-F]+)\t(" + "|".join(sorted(PROPERTIES)) + r")\t(.*)$", re.M)


def read_unihan(paths):
    """{code point: {property: value}} for the properties used here."""
    entries = {}
    for path in paths:
        for code, prop, value in ENTRY.findall(read_text(path)):
            entries.setdefault(int(code, 16), {})[prop] = value
    return entries


def read_radicals(path):
    """{radical number as written in kRSUnicode, e.g. "120'": its ideograph}."""
    radicals = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("#") or not line.strip():
                continue
            number, _radical, ideograph = (part.strip() for part in line.split(";"))
            radicals[number] = chr(int(ideograph, 16))
    return radicals


def radical_line(rs_unicode, radicals):
    # "120'.3": radical 120 (simplified form), 3 further strokes. The first value is the main one.
    radical, strokes = rs_unicode.split()[0].split(".")
    glyph = radicals.get(radical, "")
    return f"部首：{glyph}（{radical.rstrip(chr(39))}）＋{strokes}画"


def kangxi_position(value):
    # PPPP.CCV: page, character; V = 1 marks a character the dictionary lacks, placed here.
    page, rest = value.split(".")
    text = f"《康熙字典》第{int(page)}页第{int(rest[:2])}字"
    return text + "（未收，应在此处）" if rest[2:] == "1" else text


def hanyu_position(value):
    # VPPPP.CCX: volume, page, character (X is always 0).
    volume_page, rest = value.split(".")
    return f"《汉语大字典》第{int(volume_page[0])}卷第{int(volume_page[1:])}页第{int(rest[:2])}字"


def sbgy_position(value):
    # PPP.CC: page and character.
    page, character = value.split(".")
    return f"《宋本广韵》第{int(page)}页第{int(character)}字"


def note(lines):
    # "#" marks a line break in the dictionary, so a "#" inside a line becomes U+FF03.
    return "#".join(line.replace("#", "＃") for line in lines)


def notes_of(entry, radicals, reading):
    # The reading first: the window shows the notes, and keeps the readings list hidden.
    lines = [f"粤拼：{reading}"]
    if "kRSUnicode" in entry:
        lines.append(radical_line(entry["kRSUnicode"], radicals))
    if "kTotalStrokes" in entry:
        lines.append(f"总笔画：{entry['kTotalStrokes'].split()[0]}")
    if "kDefinition" in entry:
        lines.append(f"释义：{entry['kDefinition']}")
    return note(lines)


def sources_of(entry):
    lines = []
    for prop, position in (("kKangXi", kangxi_position), ("kHanYu", hanyu_position),
                           ("kSBGY", sbgy_position)):
        lines += [position(value) for value in entry.get(prop, "").split()]
    return note(lines) if lines else None


def escape(text):
    if text is None:
        return NULL
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__.strip().splitlines()[-2])
    output, radicals_path, unihan_paths = argv[1], argv[2], argv[3:]
    entries = read_unihan(unihan_paths)
    radicals = read_radicals(radicals_path)
    temporary = output + ".part"
    rows = 0
    with open(temporary, "w", encoding="utf-8", newline="\n") as out:
        # The header's names quoted, as export writes its TSV: the rows are read with escapes.
        out.write("\t".join(f'"{field}"' for field in FIELDS) + "\n")
        for code in sorted(entries):
            entry = entries[code]
            if "kCantonese" not in entry:
                continue
            sources = sources_of(entry)
            for reading in entry["kCantonese"].split():
                notes = notes_of(entry, radicals, reading)
                out.write("\t".join(escape(cell) for cell in
                                    (chr(code), notes, reading, None, sources)) + "\n")
                rows += 1
    os.replace(temporary, output)
    print(f"{output}: {rows} rows")


if __name__ == "__main__":
    main(sys.argv)
