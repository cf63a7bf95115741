#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the Debian changelog and the AppStream <releases> from NEWS.

news.py NEWS VERSION MAINTAINER CHANGELOG RELEASES: checks that NEWS's newest version is
VERSION, writes the changelog to CHANGELOG and the <releases> element to RELEASES, and prints
the newest version's date.
"""
import datetime
import re
import sys
import textwrap
from xml.sax.saxutils import escape

HEADER = re.compile(r"^(\d+\.\d+\.\d+) \((\d{4}-\d{2}-\d{2})\)$")


def fail(message):
    sys.exit(f"news.py: {message}")


def read_versions(path):
    """[(version, date, [item, ...])], as NEWS lists them."""
    versions = []
    with open(path, encoding="utf-8") as news:
        for number, line in enumerate(news.read().splitlines(), 1):
            header = HEADER.match(line)
            if header:
                try:
                    date = datetime.date.fromisoformat(header[2])
                except ValueError:
                    fail(f"{path}:{number}: {header[2]} is not a date")
                versions.append((header[1], date, []))
            elif not versions or not line.strip():
                continue
            elif line.startswith("- "):
                versions[-1][2].append(line[2:].strip())
            elif line.startswith("  ") and versions[-1][2]:
                # A continued line: Chinese runs on without a space, other text with one.
                last = versions[-1][2][-1]
                joint = "" if last[-1:] > "\u2e7f" else " "
                versions[-1][2][-1] = last + joint + line.strip()
            else:
                fail(f"{path}:{number}: neither a version, an item nor its continuation")
    if not versions:
        fail(f"{path}: no version")
    for (_, newer, _), (version, older, _) in zip(versions, versions[1:]):
        if older > newer:
            fail(f"{path}: {version} is dated after the version above it")
    return versions


def changelog(versions, maintainer):
    entries = []
    for version, date, items in versions:
        lines = [f"velkaro ({version}) unstable; urgency=medium", ""]
        for item in items:
            if item.startswith("zh_CN: "):
                continue
            lines += textwrap.wrap(item, 78, initial_indent="  * ", subsequent_indent="    ",
                                   break_on_hyphens=False)
        stamp = datetime.datetime.combine(date, datetime.time(), datetime.timezone.utc)
        lines += ["", f" -- {maintainer}  {stamp.strftime('%a, %d %b %Y %H:%M:%S +0000')}"]
        entries.append("\n".join(lines) + "\n")
    return "\n".join(entries)


def releases(versions):
    out = ["<releases>"]
    for version, date, items in versions:
        out.append(f'    <release version="{version}" date="{date.isoformat()}">')
        out.append("      <description>")
        english = [item for item in items if not item.startswith("zh_CN: ")]
        chinese = [item[len("zh_CN: "):] for item in items if item.startswith("zh_CN: ")]
        out.append("        <ul>")
        out += [f"          <li>{escape(item)}</li>" for item in english]
        out.append("        </ul>")
        out += [f'        <p xml:lang="zh_CN">{escape(item)}</p>' for item in chinese]
        out.append("      </description>")
        out.append("    </release>")
    out.append("  </releases>")
    return "\n".join(out)


def main():
    if len(sys.argv) != 6:
        fail("usage: news.py NEWS VERSION MAINTAINER CHANGELOG RELEASES")
    news, version, maintainer, changelog_path, releases_path = sys.argv[1:]
    versions = read_versions(news)
    if versions[0][0] != version:
        fail(f"{news}: the newest version is {versions[0][0]}, but the project's is {version}: "
             f"add {version} and its date at the top of {news}")
    with open(changelog_path, "w", encoding="utf-8") as out:
        out.write(changelog(versions, maintainer))
    with open(releases_path, "w", encoding="utf-8") as out:
        out.write(releases(versions))
    print(versions[0][1].isoformat(), end="")


main()
