#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes a command's manual page and its --help texts from its reference page in Markdown.

reference.py PAGE.md MANUAL.in HELP.h NAMESPACE

The page is Markdown of a few forms: "## NAME" and "### name" headings (the page's sections and
subsections), paragraphs, "- " list items, fenced code blocks, a term on a line ending in "\\"
followed by its description indented by two spaces (and further paragraphs of it, indented so),
a line ending in "\\" (a line break);
"1. " numbered items; inline, `literal` (bold in the manual) and *placeholder* (italic), and backslash escapes.
Spans between "<!-- help NAME... -->" and "<!-- /help -->" are (part of) the help text of each NAME;
what comes before the first section is the page's alone. HELP.h holds each help text,
wrapped at 80 columns, as `inline constexpr const char* kNAME`, in NAMESPACE. MANUAL.in is the
manual page, with @PROJECT_VERSION@ and @VELKARO_RELEASE_DATE@ for CMake's configure_file.
"""
import os
import re
import sys
import textwrap
import unicodedata

WIDTH = 80
HELP_START = re.compile(r"^<!-- help ([a-z_]+(?: [a-z_]+)*) -->$")
HELP_END = "<!-- /help -->"
ITEM = re.compile(r"^(-|\d+\.) ")


def fail(message):
    sys.exit(f"reference.py: {message}")


# Blocks: (kind, lines), kind one of title, section, subsection, paragraph, item and numbered
# (their first line the mark), term (a term
# and its description), indented (a paragraph more of a term's description), code.
def blocks_of(lines):
    blocks = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip() or line.startswith("<!--"):
            i += 1
            continue
        if line.startswith("```"):
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            if end == len(lines):
                fail(f"line {i + 1}: a code block that does not end")
            blocks.append(("code", lines[i + 1:end]))
            i = end + 1
            continue
        for prefix, kind in (("### ", "subsection"), ("## ", "section"), ("# ", "title")):
            if line.startswith(prefix):
                blocks.append((kind, [line[len(prefix):].strip()]))
                i += 1
                break
        else:
            end = i + 1
            while (end < len(lines) and lines[end].strip() and
                   not lines[end].startswith(("#", "```", "<!--")) and
                   not (ITEM.match(lines[end]) and not lines[i].startswith("  "))):
                end += 1
            text = lines[i:end]
            item = ITEM.match(text[0])
            if item:
                kind = "item" if item[1] == "-" else "numbered"
                blocks.append((kind, [item[0]] + [text[0][len(item[0]):]] +
                               [t.strip() for t in text[1:]]))
            elif text[0].endswith("\\") and len(text) > 1 and text[1].startswith("  "):
                blocks.append(("term", text))
            elif text[0].startswith("  "):
                blocks.append(("indented", text))
            else:
                blocks.append(("paragraph", text))
            i = end
    return blocks


# Inline text: a list of (font, text) runs, font "R", "B" (literal) or "I" (placeholder), and
# "\n" for a line break.
def runs_of(text):
    runs = []
    i = 0
    font = "R"
    plain = []

    def put(run_font, run_text):
        if run_text:
            runs.append((run_font, run_text))

    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            plain.append(text[i + 1])
            i += 2
        elif c == "\x01":
            put(font, "".join(plain))
            plain = []
            runs.append(("R", "\n"))
            i += 1
        elif c == "`":
            end = text.find("`", i + 1)
            if end < 0:
                fail(f"a literal that does not end: {text}")
            put(font, "".join(plain))
            plain = []
            put("B", text[i + 1:end])
            i = end + 1
        elif c == "*":
            put(font, "".join(plain))
            plain = []
            font = "R" if font == "I" else "I"
            i += 1
        else:
            plain.append(c)
            i += 1
    put(font, "".join(plain))
    if font != "R":
        fail(f"a placeholder that does not end: {text}")
    return runs


def joined(lines):
    """A block's lines as one text; a line ending in \\ keeps its break, as \x01."""
    text = ""
    for line in lines:
        line = line.strip()
        if text.endswith("\\") and not text.endswith("\\\\"):
            text = text[:-1] + "\x01"
        elif text:
            text += " "
        text += line
    return text


# The manual page.
def roff_escaped(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    text = text.replace("'", "\\(aq") if text.startswith("'") else text
    return text


def roff_text(text):
    out = []
    for font, run in runs_of(text):
        if run == "\n":
            out.append("\n\x01\n")
        elif font == "R":
            out.append(roff_escaped(run))
        else:
            out.append(f"\\f{font}{roff_escaped(run)}\\fR")
    lines = "".join(out).split("\n")
    return "\n".join(".br" if line == "\x01" else "\\&" + line if line.startswith((".", "'"))
                     else line for line in lines)


def manual(blocks):
    out = ['.TH VELKARO-DICT 1 "@VELKARO_RELEASE_DATE@" "Velkaro @PROJECT_VERSION@" "User Commands"',
           '.\\" SPDX-License-Identifier: GPL-3.0-or-later',
           '.\\" Made from docs/velkaro-dict.md by cmake/reference.py: edit that page, not this.',
           '.\\" Options, values and file names are not to be hyphenated.',
           ".nh"]
    started = False  # what comes before the first section introduces the page, not the manual
    for kind, lines in blocks:
        started = started or kind == "section"
        if not started:
            continue
        if kind == "section":
            out.append(f'.SH "{lines[0]}"')
        elif kind == "subsection":
            out.append(f".SS {lines[0]}" if " " not in lines[0] else f'.SS "{lines[0]}"')
        elif kind == "paragraph":
            out += [".PP", roff_text(joined(lines))]
        elif kind == "item":
            out += [".IP \\(bu 2", roff_text(joined(lines[1:]))]
        elif kind == "numbered":
            out += [f".IP {lines[0].strip()} 4", roff_text(joined(lines[1:]))]
        elif kind == "indented":
            out += [".IP", roff_text(joined(lines))]
        elif kind == "term":
            out += [".TP", roff_text(lines[0][:-1].rstrip()), roff_text(joined(lines[1:]))]
        elif kind == "code":
            out += [".PP", ".RS 4", ".nf"]
            out += ["\\&" + roff_escaped(line) for line in lines]
            out += [".fi", ".RE"]
    return "\n".join(out) + "\n"


# The help texts: plain text, wrapped.
def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


CJK = "[\u2e80-\u9fff\uf900-\ufaff\uff00-\uffef\U00020000-\U0003ffff]"


def wrapped(text, first, rest):
    """Words wrapped at WIDTH columns (CJK characters count two); a word without Latin letters or
    digits may also break between two CJK characters."""
    pieces = []
    for token in re.findall(r"\S+|\s+", text):
        if token.isspace() or re.search("[A-Za-z0-9]", token):  # a name stays whole
            pieces.append(" " if token.isspace() else token)
            continue
        pieces += ["\x00" + part if n else part
                   for n, part in enumerate(re.split(f"(?<={CJK})(?={CJK})", token))]
    lines, line = [], first
    for piece in pieces:
        glued = piece.startswith("\x00")
        piece = piece.lstrip("\x00")
        if piece == " ":
            if line.strip():
                line += " "
            continue
        if width(line.rstrip()) + width(piece) > WIDTH and line.strip() and (
                glued or line.endswith(" ")):
            lines.append(line.rstrip())
            line = rest
        line += piece
    if line.strip():
        lines.append(line.rstrip())
    return lines


def plain_lines(text, first, rest):
    plain = "".join(run for _, run in runs_of(text))
    out = []
    for n, part in enumerate(plain.split("\n")):
        out += wrapped(part, first if n == 0 else rest, rest)
    return out


def help_text(blocks):
    out = []
    for kind, lines in blocks:
        if out and kind not in ("item", "numbered") and out[-1] != "":
            out.append("")
        if kind in ("section", "subsection"):
            out.append(lines[0] + ":")
        elif kind == "paragraph":
            out += plain_lines(joined(lines), "", "")
        elif kind == "item":
            out += plain_lines(joined(lines[1:]), "  - ", "    ")
        elif kind == "numbered":
            out += plain_lines(joined(lines[1:]), "  " + lines[0], "     ")
        elif kind == "indented":
            out += plain_lines(joined(lines), "    ", "    ")
        elif kind == "term":
            out += plain_lines(lines[0][:-1].rstrip(), "", "")
            out += plain_lines(joined(lines[1:]), "    ", "    ")
        elif kind == "code":
            out += ["  " + line for line in lines]
    while out and out[-1] == "":
        out.pop()
    return "\n".join(out)


def help_spans(lines):
    spans = {}
    names = None
    for number, line in enumerate(lines, 1):
        start = HELP_START.match(line)
        if start:
            if names:
                fail(f"line {number}: help {start[1]} begins inside help {' '.join(names)}")
            names = start[1].split()
            span = []
            for name in names:
                spans.setdefault(name, []).append(span)
        elif line == HELP_END:
            if not names:
                fail(f"line {number}: {HELP_END} without a beginning")
            names = None
        elif names:
            span.append(line)
    if names:
        fail(f"help {' '.join(names)} does not end")
    return {name: "\n\n".join(help_text(blocks_of(span)) for span in parts)
            for name, parts in spans.items()}


def main():
    if len(sys.argv) != 5:
        fail("usage: reference.py PAGE.md MANUAL.in HELP.h NAMESPACE")
    page, manual_path, header_path, namespace = sys.argv[1:]
    with open(page, encoding="utf-8") as source:
        lines = source.read().splitlines()
    with open(manual_path, "w", encoding="utf-8") as out:
        out.write(manual(blocks_of(lines)))
    header = ["// SPDX-License-Identifier: GPL-3.0-or-later",
              f"// Made from {os.path.basename(page)} by cmake/reference.py: the help texts, as the "
              "manual page has them.",
              "#pragma once", "", f"namespace {namespace} {{", ""]
    for name, text in sorted(help_spans(lines).items()):
        if ')help"' in text:
            fail(f"help {name} holds the raw string's end")
        header += [f'inline constexpr const char* k{name.title().replace("_", "")}Help =',
                   f'    R"help({text})help";', ""]
    header.append(f"}}  // namespace {namespace}")
    with open(header_path, "w", encoding="utf-8") as out:
        out.write("\n".join(header) + "\n")


main()
