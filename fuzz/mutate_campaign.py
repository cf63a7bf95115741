#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Seeded mutation campaign: damaged copies of Jet 4 files exported with velkaro-dict.

Usage: mutate_campaign.py VELKARO_DICT [--corpus DIR] [--file FILE ...] [--mutations N]
                          [--seed S] [--jobs J] [--keep DIR] [--check]

Targets: every table of fuzz/corpus/*.mdb (writer-made), of each --file, and of each Jet 4 file
in --corpus that has an mdbtools export beside it (NAME.TABLE.csv). Each target gets N mutants,
each made by one seeded mutation: bit flips and byte sets anywhere or in the file's structure
(header, table definition, data-page headers and row-offset tables, usage maps), a page listed
in a usage map twice over (a copy of a data page added to it), a page of another table or kind
added to a map, a data page's owner changed, the definition's row count changed, a row-offset
table damaged, the file truncated, and a memo's header changed (pointed at a row of the table's
own data page, its length changed, another memo's header copied over it, a chain's link pointed
elsewhere). Every mutant is exported with `VELKARO_DICT export FILE
--table NAME` and the outcome counted against the original's export:

  refused             exit 1 with a message (by its kind)
  unchanged           exit 0, the same output
  same rows, values   exit 0, as many rows, other values (a valid file of other content)
  rows differ         exit 0, more or fewer rows: damage read as success
  crash, hang         any other exit status or output (a sanitizer's report), or no answer
                      within 10 s

A memo mutant read with exit 0 (unchanged, or same rows with other values) is counted as bad
too: it shows another row's bytes, or a note cut short, as if it were whole. The same seed gives
the same mutants. With --check, the exit status is 1 when any mutant's rows differ, crashes or
hangs, or a memo mutant is read; --keep saves those mutants in DIR.

Disk and memory stay bounded whatever the file's size and N: a mutant is written just before it
is exported and removed once its outcome is counted, with at most 2 * J of them on disk at once,
and of each export only a digest of its output is kept. The largest disk use of the mutants is
printed at the end.
"""

import argparse
import collections
import concurrent.futures
import hashlib
import os
import random
import signal
import struct
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

PAGE = 4096
HEADER_KEY = bytes([0xC7, 0xDA, 0x39, 0x6B])
BAD_OUTCOMES = ("rows fewer", "rows more", "crash", "hang")
NO_CHANGE = "not applicable or no change"


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) & 0xFF
        state[i], state[j] = state[j], state[i]
    out = bytearray(data)
    i = j = 0
    for at in range(len(out)):
        i = (i + 1) & 0xFF
        j = (j + state[i]) & 0xFF
        state[i], state[j] = state[j], state[i]
        out[at] ^= state[(state[i] + state[j]) & 0xFF]
    return bytes(out)


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


class JetFile:
    """Just enough of a Jet 4 file to aim mutations: pages (decoded when encoded), the catalog's
    tables, their definitions, data pages and owned-pages maps."""

    def __init__(self, data):
        self.data = bytearray(data)
        self.page_count = len(data) // PAGE
        plain = rc4(HEADER_KEY, data[0x18:0x98])
        self.key = u32(plain, 0x3E - 0x18)
        date = struct.unpack_from("<d", plain, 0x72 - 0x18)[0]
        mask = struct.pack("<i", int(date)) * 10
        field = bytes(a ^ b for a, b in zip(plain[0x42 - 0x18:0x6A - 0x18], mask))
        units = [u16(field, at) for at in range(0, 40, 2)]
        self.password = "".join(map(chr, units[: units.index(0)] if 0 in units else units))
        self.pages = [self._decode(number) for number in range(self.page_count)]
        self.owned = {}
        self.tables = self._catalog()

    def _decode(self, number):
        raw = bytes(self.data[number * PAGE:(number + 1) * PAGE])
        return bytearray(rc4(struct.pack("<I", self.key ^ number), raw) if self.key else raw)

    def clone(self):
        copy = object.__new__(JetFile)
        copy.__dict__.update(self.__dict__)
        copy.data = bytearray(self.data)
        copy.pages = [bytearray(page) for page in self.pages]
        return copy

    def page(self, number):
        return self.pages[number]

    def store(self, number):
        plain = bytes(self.pages[number])
        self.data[number * PAGE:(number + 1) * PAGE] = (
            rc4(struct.pack("<I", self.key ^ number), plain) if self.key else plain)

    def row(self, page, slot):
        data = self.page(page)
        begin = u16(data, 14 + 2 * slot) & 0x1FFF
        end = PAGE if slot == 0 else u16(data, 12 + 2 * slot) & 0x1FFF
        return begin, end

    def data_pages(self, tdef):
        if tdef not in self.owned:
            self.owned[tdef] = [n for n in range(1, self.page_count)
                                if self.page(n)[0] == 1 and u32(self.page(n), 4) == tdef]
        return self.owned[tdef]

    def columns(self, tdef):
        data = self.page(tdef)
        count, indexes = u16(data, 45), u32(data, 51)
        at = 63 + 12 * indexes
        columns = []
        for _ in range(count):
            entry = data[at:at + 25]
            columns.append({"type": entry[0], "number": u16(entry, 5), "var": u16(entry, 7),
                            "fixed": entry[15] & 1, "offset": u16(entry, 21)})
            at += 25
        for column in columns:
            size = u16(data, at)
            column["name"] = decode_text(bytes(data[at + 2:at + 2 + size]))
            at += 2 + size
        return {column["name"]: column for column in columns}

    def _catalog(self):
        columns = self.columns(2)
        tables = {}
        for number in self.data_pages(2):
            data = self.page(number)
            for slot in range(u16(data, 12)):
                if u16(data, 14 + 2 * slot) & 0xC000:
                    continue
                begin, end = self.row(number, slot)
                row = bytes(data[begin:end])
                mask_at = len(row) - (u16(row, 0) + 7) // 8
                var_count = u16(row, mask_at - 2)
                name = columns["Name"]
                if name["var"] + 1 > var_count:
                    continue
                start = u16(row, mask_at - 4 - 2 * name["var"])
                stop = u16(row, mask_at - 6 - 2 * name["var"])
                object_type = u16(row, 2 + columns["Type"]["offset"])
                object_id = u32(row, 2 + columns["Id"]["offset"])
                if object_type == 1:
                    tables[decode_text(row[start:stop])] = object_id & 0xFFFFFF
        return tables

    def owned_map(self, tdef):
        """(page, begin, end) of a table's owned-pages map row."""
        pointer = u32(self.page(tdef), 55)
        page, slot = pointer >> 8, pointer & 0xFF
        begin, end = self.row(page, slot)
        return page, begin, end


def decode_text(data):
    if data[:2] != b"\xff\xfe":
        return data.decode("utf-16-le", "replace")
    out, compressed, at = [], True, 2
    while at < len(data):
        if data[at] == 0:
            compressed, at = not compressed, at + 1
        elif compressed:
            out.append(chr(data[at]))
            at += 1
        else:
            out.append(data[at:at + 2].decode("utf-16-le", "replace"))
            at += 2
    return "".join(out)


# ---- mutations: each takes (JetFile, table definition page, rng) and returns the new bytes,
# or None where it does not apply.

def structure(jet, tdef):
    """(page, begin, end) ranges that hold the file's structure, in decoded page bytes."""
    definition = jet.page(tdef)
    columns_end = 63 + 12 * u32(definition, 51) + 25 * u16(definition, 45)
    ranges = [(2, 0, 63), (tdef, 0, columns_end)]
    for number in jet.data_pages(tdef) + jet.data_pages(2):
        ranges.append((number, 0, 14 + 2 * u16(jet.page(number), 12)))
    ranges.append(jet.owned_map(tdef))
    return ranges


def flip_anywhere(jet, tdef, rng):
    data = bytearray(jet.data)
    for _ in range(rng.choice((1, 1, 2, 4))):
        flip_bit(data, rng.randrange(len(data)), rng)
    return data


def set_byte_anywhere(jet, tdef, rng):
    data = bytearray(jet.data)
    data[rng.randrange(len(data))] = rng.choice((0x00, 0xFF, rng.randrange(256)))
    return data


def header_flip(jet, tdef, rng):
    data = bytearray(jet.data)
    flip_bit(data, rng.randrange(0x14, 0x98), rng)
    return data


def in_structure(change):
    def mutate(jet, tdef, rng):
        page, begin, end = rng.choice(structure(jet, tdef))
        if end <= begin:
            return None
        data = jet.page(page)
        change(data, rng.randrange(begin, min(end, PAGE)), rng)
        jet.store(page)
        return jet.data
    return mutate


def flip_bit(data, at, rng):
    data[at] ^= 1 << rng.randrange(8)


def set_byte(data, at, rng):
    data[at] = rng.choice((0x00, 0xFF, rng.randrange(256)))


def map_bits(jet, tdef):
    """Sets the bit of one page in a table's owned-pages map: a function of the page number,
    False where the map cannot list that page."""
    page, begin, end = jet.owned_map(tdef)
    data = jet.page(page)
    if data[begin] == 0 and end - begin > 5:
        start = u32(data, begin + 1)

        def set_inline(number):
            bit = number - start
            if not 0 <= bit < 8 * (end - begin - 5):
                return False
            data[begin + 5 + bit // 8] |= 1 << bit % 8
            jet.store(page)
            return True
        return set_inline

    def set_reference(number):
        slot = number // (8 * (PAGE - 4))
        if data[begin] != 1 or begin + 1 + 4 * slot + 4 > end:
            return False
        bitmap = u32(data, begin + 1 + 4 * slot)
        if not 0 < bitmap < jet.page_count:
            return False
        bit = number - slot * 8 * (PAGE - 4)
        jet.page(bitmap)[4 + bit // 8] |= 1 << bit % 8
        jet.store(bitmap)
        return True
    return set_reference


def page_listed_twice(jet, tdef, rng):
    """A copy of one of the table's data pages, added to its map: appended, or over another page."""
    pages = jet.data_pages(tdef)
    if not pages:
        return None
    source = rng.choice(pages)
    target = jet.page_count if rng.random() < 0.5 else rng.randrange(3, jet.page_count)
    if target == source or target in (tdef, jet.owned_map(tdef)[0]) or \
            target < jet.page_count and jet.page(target)[0] == 5:
        return None
    add_to_map = map_bits(jet, tdef)
    if target == jet.page_count:
        jet.data += bytes(PAGE)
        jet.pages.append(bytearray(PAGE))
        jet.page_count += 1
    jet.pages[target] = bytearray(jet.page(source))
    jet.store(target)
    return jet.data if add_to_map(target) else None


def other_page_in_map(jet, tdef, rng):
    """A page of another table or another kind, added to the table's map."""
    others = [n for n in range(1, jet.page_count) if n not in jet.data_pages(tdef)]
    return jet.data if others and map_bits(jet, tdef)(rng.choice(others)) else None


def owner_changed(jet, tdef, rng):
    pages = jet.data_pages(tdef)
    if not pages:
        return None
    number = rng.choice(pages)
    data = jet.page(number)
    if rng.random() < 0.5:
        data[4 + rng.randrange(4)] ^= 1 << rng.randrange(8)
    else:
        others = [page for page in jet.tables.values() if page != tdef]
        struct.pack_into("<I", data, 4, rng.choice(others or [0]))
    jet.store(number)
    return jet.data


def row_count_changed(jet, tdef, rng):
    data = jet.page(tdef)
    count = u32(data, 16)
    changed = rng.choice((count + 1, max(count - 1, 0), count ^ 1 << rng.randrange(32)))
    struct.pack_into("<I", data, 16, changed)
    jet.store(tdef)
    return jet.data


def slots_damaged(jet, tdef, rng):
    pages = [n for n in jet.data_pages(tdef) if u16(jet.page(n), 12) >= 2]
    if not pages:
        return None
    number = rng.choice(pages)
    data = jet.page(number)
    count = u16(data, 12)
    i, j = (14 + 2 * slot for slot in rng.sample(range(count), 2))
    how = rng.randrange(4)
    if how == 0:  # two entries swapped
        a, b = u16(data, i), u16(data, j)
        struct.pack_into("<H", data, i, b)
        struct.pack_into("<H", data, j, a)
    elif how == 1:  # one entry copied over another: two slots, one row
        struct.pack_into("<H", data, j, u16(data, i))
    elif how == 2:  # an entry pointing elsewhere
        struct.pack_into("<H", data, i, rng.randrange(0x10000))
    else:  # a flag set or cleared
        struct.pack_into("<H", data, i, u16(data, i) ^ rng.choice((0x8000, 0x4000, 0xC000)))
    jet.store(number)
    return jet.data


LVAL = 0x4C41564C  # the owner field of a long-value page


def memo_headers(jet, tdef):
    """(page, offset, kind) of the 12-byte headers of the table's memos kept in long-value rows:
    the variable slots of its MEMO and OLE columns in its rows (not deleted, not moved), of kind
    0x40 (one row) or 0x00 (a chain) with the pointer on an LVAL page."""
    try:
        columns = jet.columns(tdef)
    except struct.error:  # a definition longer than its first page: none are aimed at
        return []
    slots = [column["var"] for column in columns.values()
             if column["type"] in (0x0B, 0x0C) and not column["fixed"]]
    found = []
    for number in jet.data_pages(tdef):
        data = jet.page(number)
        for slot in range(min(u16(data, 12), (PAGE - 14) // 2)):
            if u16(data, 14 + 2 * slot) & 0xC000:
                continue
            begin, end = jet.row(number, slot)
            if not 14 < begin < end <= PAGE:
                continue
            row = data[begin:end]
            mask = (u16(row, 0) + 7) // 8
            if len(row) < 2 + mask + 4:
                continue
            count = u16(row, len(row) - mask - 2)
            offsets = [u16(row, len(row) - mask - 4 - 2 * i) for i in range(count + 1)
                       if len(row) - mask - 4 - 2 * i >= 2]
            for var in slots:
                if var + 1 >= len(offsets) or offsets[var + 1] - offsets[var] != 12 or \
                        offsets[var] + 12 > len(row):
                    continue
                at = begin + offsets[var]
                target = u32(data, at + 4) >> 8
                if data[at + 3] in (0x40, 0x00) and 0 < target < jet.page_count and \
                        jet.page(target)[0] == 1 and u32(jet.page(target), 4) == LVAL:
                    found.append((number, at, data[at + 3]))
    return found


def memo_mutation(change):
    """A mutation of one memo header of the table, or None when it keeps no memo elsewhere."""
    def mutate(jet, tdef, rng):
        headers = memo_headers(jet, tdef)
        if not headers:
            return None
        number, at, kind = rng.choice(headers)
        if not change(jet, tdef, rng, headers, number, at, kind):
            return None
        jet.store(number)
        return jet.data
    return mutate


def memo_to_data_row(jet, tdef, rng, headers, number, at, kind):
    """The memo points at a row of the table's own data page."""
    page = rng.choice(jet.data_pages(tdef))
    struct.pack_into("<I", jet.page(number), at + 4, page << 8 | rng.randrange(u16(jet.page(page), 12) or 1))
    return True


def memo_length_changed(jet, tdef, rng, headers, number, at, kind):
    data = jet.page(number)
    length = int.from_bytes(data[at:at + 3], "little")
    changed = max(length + rng.choice((-2, -1, 1, 2)), 1)
    data[at:at + 3] = changed.to_bytes(3, "little")
    return changed != length


def memo_shares_a_row(jet, tdef, rng, headers, number, at, kind):
    """The header of another memo copied over this one: two memos, one long-value row."""
    other_page, other_at, _ = rng.choice(headers)
    if (other_page, other_at) == (number, at):
        return False
    jet.page(number)[at:at + 12] = jet.page(other_page)[other_at:other_at + 12]
    return True


def memo_chain_redirected(jet, tdef, rng, headers, number, at, kind):
    """A chained memo's first link points at another memo's long-value row."""
    if kind != 0x00:
        return False
    pointer = u32(jet.page(number), at + 4)
    page, slot = pointer >> 8, pointer & 0xFF
    begin, _ = jet.row(page, slot)
    other_page, other_at, _ = rng.choice(headers)
    struct.pack_into("<I", jet.page(page), begin, u32(jet.page(other_page), other_at + 4))
    jet.store(page)
    return True


def truncated(jet, tdef, rng):
    if rng.random() < 0.5:
        return jet.data[:PAGE * rng.randrange(1, jet.page_count)]
    return jet.data[:rng.randrange(1, len(jet.data))]


MUTATIONS = {
    "bit flip": flip_anywhere,
    "byte set": set_byte_anywhere,
    "header bit flip": header_flip,
    "structure bit flip": in_structure(flip_bit),
    "structure byte set": in_structure(set_byte),
    "page listed twice": page_listed_twice,
    "other page in map": other_page_in_map,
    "owner changed": owner_changed,
    "row count changed": row_count_changed,
    "row offsets damaged": slots_damaged,
    "truncated": truncated,
    "memo to a data row": memo_mutation(memo_to_data_row),
    "memo length changed": memo_mutation(memo_length_changed),
    "memo shares a row": memo_mutation(memo_shares_a_row),
    "memo chain redirected": memo_mutation(memo_chain_redirected),
}
# A memo mutant must be refused: read with exit 0, it shows another row's bytes or a shorter
# note as if it were whole.
MEMO_KINDS = {kind for kind in MUTATIONS if kind.startswith("memo ")}
MEMO_BAD_OUTCOMES = ("same rows, other values", "unchanged")
# Uniform damage is the most realistic, so it gets the most mutants.
WEIGHTS = {"bit flip": 4, "byte set": 2}


# ---- the campaign ------------------------------------------------------------------------------

Export = collections.namedtuple("Export", "status digest rows errors")


def end_group(process_group):
    """Ends a hung export and whatever it started."""
    try:
        os.killpg(process_group, signal.SIGKILL)
    except ProcessLookupError:  # it ended meanwhile
        pass


def export(tool, path, table, password):
    """The outcome of exporting `table` of `path`: the output read as it comes, kept only as its
    digest and row count; ended as a hang after 10 s."""
    command = [tool, "export", str(path), "--table", table]
    if password:
        command += ["--password", password]
    digest, rows = hashlib.sha256(), 0
    with tempfile.TemporaryFile() as errors, \
            subprocess.Popen(command, stdout=subprocess.PIPE, stderr=errors,
                             start_new_session=True) as process:
        timer = threading.Timer(10, end_group, (process.pid,))
        timer.start()
        try:
            while piece := process.stdout.read(1 << 20):
                digest.update(piece)
                rows += piece.count(b"\n")
            process.wait()
        finally:
            hung = not timer.is_alive()
            timer.cancel()
        if hung:
            return Export("hang", b"", 0, "")
        errors.seek(0)
        return Export(process.returncode, digest.digest(), rows,
                      errors.read().decode("utf-8", "replace"))


def refusal_kind(message, path):
    message = message.replace(f"{path}: ", "", 1)  # a file's name may hold any of the phrases
    for phrase, kind in (("damaged:", "damaged"), ("not a Jet database", "not a database"),
                         ("unsupported version", "unsupported version"),
                         ("password", "wrong password"), ("has no table", "no table"),
                         ("has no field", "no field")):
        if phrase in message:
            return kind
    return "other: " + message[:60]


def classify(original, result, path):
    if result.status == "hang":
        return "hang"
    if result.status == 1 and result.errors.startswith("velkaro-dict: ") and \
            result.errors.count("\n") == 1:
        return "refused, " + refusal_kind(result.errors, path)
    if result.status != 0:
        return "crash"
    if result.digest == original.digest:
        return "unchanged"
    if result.rows != original.rows:
        return "rows fewer" if result.rows < original.rows else "rows more"
    return "same rows, other values"


def targets(corpus, files):
    seeds = sorted(Path(__file__).resolve().parent.glob("corpus/*.mdb"))
    found = [(path, None) for path in seeds + [Path(f) for f in files]]
    if corpus and Path(corpus).is_dir():
        for path in sorted(Path(corpus).glob("*.mdb")):
            tables = [p.name[len(path.stem) + 1:-4] for p in path.parent.glob(path.stem + ".*.csv")]
            found += [(path, table) for table in sorted(tables)]
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("--corpus", help="folder of real Jet 4 files with their CSV exports")
    parser.add_argument("--file", action="append", default=[], help="another file to mutate")
    parser.add_argument("--mutations", type=int, default=1000, help="mutants per table")
    parser.add_argument("--seed", default="1")
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--keep", help="folder for the mutants whose rows differ, crash or hang")
    parser.add_argument("--check", action="store_true", help="exit 1 on any such mutant")
    arguments = parser.parse_args()

    # Ended by SIGTERM as by Ctrl+C: the mutants on disk are removed on the way out.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    kinds = list(MUTATIONS)
    weights = [WEIGHTS.get(kind, 1) for kind in kinds]
    totals = collections.Counter()
    by_kind = collections.defaultdict(collections.Counter)
    bad = []
    on_disk = {"bytes": 0, "largest": 0}  # the mutants written and not yet removed
    with tempfile.TemporaryDirectory(prefix="velkaro-mutants-") as work, \
            concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        for path, table in targets(arguments.corpus, arguments.file):
            original = path.read_bytes()
            if original[0x14:0x15] != b"\x01":
                continue  # not Jet 4
            base = JetFile(original)
            table = table or next(iter(t for t in base.tables if not t.startswith("MSys")))
            reference = export(arguments.tool, path, table, base.password)
            if reference.status != 0:
                print(f"skipped {path.name} {table}: {reference.errors.strip()}", file=sys.stderr)
                continue
            tdef = base.tables[table]

            def count(kind, file, future):
                outcome = classify(reference, future.result(), file)
                totals[outcome] += 1
                by_kind[kind][outcome] += 1
                if outcome in BAD_OUTCOMES or kind in MEMO_KINDS and outcome in MEMO_BAD_OUTCOMES:
                    bad.append((outcome, file.name))
                    if arguments.keep:
                        Path(arguments.keep).mkdir(parents=True, exist_ok=True)
                        (Path(arguments.keep) / file.name).write_bytes(file.read_bytes())
                on_disk["bytes"] -= file.stat().st_size
                file.unlink()

            # Made in order (the same seed, the same mutants), exported 2 * J at a time at most.
            in_flight = collections.deque()
            for index in range(arguments.mutations):
                rng = random.Random(f"{arguments.seed}/{path.name}/{table}/{index}")
                kind = rng.choices(kinds, weights)[0]
                mutant = MUTATIONS[kind](base.clone(), tdef, rng)
                if mutant is None or mutant == original:
                    totals[NO_CHANGE] += 1
                    continue
                if len(in_flight) >= 2 * arguments.jobs:
                    count(*in_flight.popleft())
                name = f"{path.stem}-{table}-{kind.replace(' ', '-')}-{index}.mdb"
                file = Path(work) / name
                file.write_bytes(mutant)
                on_disk["bytes"] += len(mutant)
                on_disk["largest"] = max(on_disk["largest"], on_disk["bytes"])
                del mutant
                in_flight.append(
                    (kind, file, pool.submit(export, arguments.tool, file, table, base.password)))
            while in_flight:
                count(*in_flight.popleft())

    exported = sum(totals.values()) - totals[NO_CHANGE]
    print(f"{exported} mutants exported (seed {arguments.seed}, {arguments.mutations} per table)")
    for outcome, count in sorted(totals.items(), key=lambda item: -item[1]):
        print(f"  {count:7d}  {outcome}")
    differ = totals["rows fewer"] + totals["rows more"]
    print(f"rows differ with exit 0: {differ} of {exported} "
          f"({100.0 * differ / max(exported, 1):.2f} %); "
          f"crash {totals['crash']}, hang {totals['hang']}")
    for kind in kinds:
        counts = by_kind[kind]
        shown = ", ".join(f"{outcome} {count}" for outcome, count in counts.most_common())
        print(f"  {kind}: {shown}")
    memo_read = sum(by_kind[kind][outcome] for kind in MEMO_KINDS for outcome in MEMO_BAD_OUTCOMES)
    memo_total = sum(sum(by_kind[kind].values()) for kind in MEMO_KINDS)
    print(f"memo mutants read with exit 0: {memo_read} of {memo_total}")
    for outcome, name in bad[:20]:
        print(f"  {outcome}: {name}")
    print(f"largest disk use of the mutants at once: {on_disk['largest'] / (1 << 20):.1f} MiB")
    return 1 if arguments.check and bad else 0


if __name__ == "__main__":
    sys.exit(main())
