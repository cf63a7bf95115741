#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""velkaro-dict's manual page and --help texts are made from its reference page.

reference_test.py VELKARO_DICT REFERENCE.md MANUAL REFERENCE_PY

- each command's --help (and the program's) ends with the help text that cmake/reference.py
  makes from the page as it is now, and the built manual page is the one it makes;
- every paragraph of every help text reads, word for word, in the manual page as man shows it;
- a sentence added to a command's section of a copy of the page shows in both that command's
  help text and the manual page, and in no other command's help.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

COMMANDS = ["build", "export", "lookup", "search", "verify", "diff", "site"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def generate(page, folder):
    """The manual page and the help texts that reference.py makes of `page`: (manual, {name: text})."""
    manual = os.path.join(folder, "velkaro-dict.1.in")
    header = os.path.join(folder, "help.h")
    subprocess.run([sys.executable, REFERENCE_PY, page, manual, header, "velkaro::tools"],
                   check=True)
    with open(header, encoding="utf-8") as source:
        texts = dict(re.findall(r'const char\* k(\w+)Help =\s+R"help\((.*?)\)help";', source.read(),
                                re.S))
    with open(manual, encoding="utf-8") as source:
        return source.read(), {name.lower(): text for name, text in texts.items()}


def words(text):
    return " ".join(text.split())


def shown(manual, folder):
    """The manual page as man shows it, in plain words."""
    path = os.path.join(folder, "shown.1")
    with open(path, "w", encoding="utf-8") as out:
        out.write(manual.replace("@PROJECT_VERSION@", "0").replace("@VELKARO_RELEASE_DATE@", "0"))
    text = subprocess.run(["man", "-l", path], check=True, capture_output=True, text=True,
                          env=dict(os.environ, MANWIDTH="200", MAN_KEEP_FORMATTING="0",
                                   LC_ALL="C.UTF-8")).stdout
    return words(re.sub(".\b", "", text).replace("\u2010", "-"))


def help_of(*arguments):
    return subprocess.run([VELKARO_DICT, *arguments, "--help"], check=True, capture_output=True,
                          text=True).stdout


def main():
    folder = tempfile.mkdtemp()
    try:
        manual, texts = generate(PAGE, folder)
        check(set(texts) == set(COMMANDS) | {"program"}, f"help texts: {sorted(texts)}")
        for command in COMMANDS:
            check(help_of(command).rstrip("\n").endswith(texts.get(command, "\0")),
                  f"{command} --help does not end with the page's help text")
        check(texts.get("program", "\0") in help_of(), "--help lacks the page's program help")
        with open(MANUAL, encoding="utf-8") as built:
            check(built.read() == manual, f"{MANUAL} is not the page's manual page")

        page_shown = shown(manual, folder)
        for name, text in texts.items():
            for paragraph in re.split(r"\n\s*\n", text):
                # A term's line and its description, a list's items: man sets them apart (a "-"
                # item with a bullet), so each on its own.
                for part in re.split(r"\n(?=\S)|\n(?=  (?:-|\d+\.) )", paragraph):
                    part = re.sub(r"^  - ", "", part)
                    if part.strip() and not part.rstrip().endswith(":"):
                        check(words(part) in page_shown,
                              f"help {name}: not in the manual page: {words(part)[:80]}")

        # A sentence added to the page's lookup section.
        with open(PAGE, encoding="utf-8") as source:
            page = source.read()
        added = "Zyxwv the added sentence."
        # The end of the first paragraph of the lookup section's help.
        marker = page.index("<!-- help lookup -->", page.index("### lookup\n"))
        at = page.index("\n\n", page.index("\n\n", marker) + 2)
        edited = os.path.join(folder, "edited.md")
        with open(edited, "w", encoding="utf-8") as out:
            out.write(page[:at] + " " + added + page[at:])
        edited_folder = os.path.join(folder, "edited")
        os.mkdir(edited_folder)
        edited_manual, edited_texts = generate(edited, edited_folder)
        check(added in shown(edited_manual, edited_folder), "the added sentence: not in the manual")
        check(added in words(edited_texts["lookup"]), "the added sentence: not in lookup's help")
        for name, text in edited_texts.items():
            if name != "lookup":
                check(text == texts[name], f"the sentence added to lookup changed {name}'s help")
    finally:
        shutil.rmtree(folder)
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print("ok: the manual page and every --help are made from the reference page")
    return 1 if failures else 0


VELKARO_DICT, PAGE, MANUAL, REFERENCE_PY = sys.argv[1:5]
sys.exit(main())
