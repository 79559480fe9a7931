#!/usr/bin/env python3
"""Rewrites plain C++ string and character literals that hold non-ASCII text
into hex escapes of their GB18030 bytes.

The normal build compiles with g++ -fexec-charset=GB18030, so a plain literal
such as "#引号" holds GBK bytes. clang has UTF-8 as its only execution
character set and would silently give the same literal UTF-8 bytes. The fuzz
build therefore compiles rewritten copies of the files that have such literals:
every non-ASCII character of a plain literal becomes the \\xHH escapes of the
bytes g++ would have produced. Literals with an encoding prefix (u8, u, U, L)
mean the same under both compilers and stay as they are; comments stay too.

Usage: gbk_literals.py ROOT OUT_DIR FILE...
Each FILE (inside ROOT) that needs rewriting is written to OUT_DIR under its
path relative to ROOT, starting with a #line directive naming the original so
that diagnostics and stack traces point at it; its relative path is printed.
Files that need no rewriting are neither written nor printed (a stale copy from
an earlier run is removed). Exits 1 with a message for a literal it cannot
rewrite faithfully.
"""

import os
import sys

PREFIXES = {"u8", "u", "U", "L"}
RAW_PREFIXES = {"R", "u8R", "uR", "UR", "LR"}
HEX_DIGITS = set("0123456789abcdefABCDEF")


class RewriteError(Exception):
    pass


def identifier_before(text, at):
    """The run of identifier characters that ends just before `at`."""
    start = at
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] == "_"):
        start -= 1
    return text[start:at], start


def scan_literals(text):
    """Yields (kind, prefix, prefix_start, body_start, body_end, end) for every
    string or character literal outside comments. kind is '"', "'" or 'R'."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        if c not in "\"'":
            i += 1
            continue
        prefix, prefix_start = identifier_before(text, i)
        if c == "'" and prefix and prefix[0].isdigit():
            i += 1  # a digit separator: 1'000'000
            continue
        if c == '"' and prefix in RAW_PREFIXES:
            open_paren = text.find("(", i + 1)
            if open_paren < 0:
                raise RewriteError("unterminated raw string")
            delimiter = text[i + 1:open_paren]
            closing = ")" + delimiter + '"'
            end = text.find(closing, open_paren + 1)
            if end < 0:
                raise RewriteError("unterminated raw string")
            yield ("R", prefix, prefix_start, open_paren + 1, end, end + len(closing))
            i = end + len(closing)
            continue
        if prefix not in PREFIXES:
            prefix, prefix_start = "", i
        j = i + 1
        while j < n and text[j] != c:
            if text[j] == "\\":
                j += 1
            elif text[j] == "\n":
                raise RewriteError(f"unterminated literal at offset {i}")
            j += 1
        yield (c, prefix, prefix_start, i + 1, j, j + 1)
        i = j + 1


def escaped(body, quote, keep_escapes):
    """The literal body with every non-ASCII character as \\xHH escapes of its
    GB18030 bytes; a literal is split after an escape that a hex digit follows."""
    out = []
    i = 0
    while i < len(body):
        ch = body[i]
        if ord(ch) < 0x80:
            if not keep_escapes and ch in "\\\"":
                out.append("\\" + ch)
            elif not keep_escapes and ch == "\n":
                out.append("\\n")
            elif keep_escapes and ch == "\\":
                out.append(body[i:i + 2])  # an escape of the original stays whole
                i += 2
                continue
            else:
                out.append(ch)
            i += 1
            continue
        out.append("".join(f"\\x{b:02X}" for b in ch.encode("gb18030")))
        i += 1
        if i < len(body) and body[i] in HEX_DIGITS:
            out.append(quote + " " + quote)
    return "".join(out)


def rewrite(text):
    """The rewritten text, or None when no literal needs it."""
    literals = list(scan_literals(text))
    pieces, last, changed = [], 0, False
    for index, (kind, prefix, prefix_start, body_start, body_end, end) in enumerate(literals):
        body = text[body_start:body_end]
        if body.isascii():
            continue
        if kind == "R" and prefix != "R":
            continue
        if kind != "R" and prefix:
            continue
        # A plain literal next to a prefixed one takes that prefix when they are
        # joined, and then means UTF-8 after all: refuse rather than guess.
        for other in (index - 1, index + 1):
            if 0 <= other < len(literals):
                o = literals[other]
                between = text[o[5]:prefix_start] if other < index else text[end:o[2]]
                if between.strip() == "" and o[1] not in ("", "R"):
                    raise RewriteError(f"non-ASCII plain literal joined to a {o[1]} literal: {body!r}")
        if kind == "R":
            # Becomes ordinary literals, one per source line, so lines keep their numbers.
            lines = body.split("\n")
            replacement = '\n'.join(
                '"' + escaped(line, '"', False) + ('\\n"' if k + 1 < len(lines) else '"')
                for k, line in enumerate(lines))
            pieces.append(text[last:prefix_start])
        else:
            replacement = kind + escaped(body, kind, True) + kind
            pieces.append(text[last:body_start - 1])
        pieces.append(replacement)
        last = end
        changed = True
    if not changed:
        return None
    pieces.append(text[last:])
    return "".join(pieces)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, out_dir = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    status = 0
    for path in argv[3:]:
        path = os.path.abspath(path)
        relative = os.path.relpath(path, root)
        target = os.path.join(out_dir, relative)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        try:
            rewritten = rewrite(text)
        except RewriteError as error:
            print(f"{relative}: {error}", file=sys.stderr)
            status = 1
            continue
        if rewritten is None:
            if os.path.exists(target):
                os.remove(target)
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        content = f'#line 1 "{path}"\n' + rewritten
        old = None
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                old = f.read()
        if old != content:  # an unchanged copy keeps its time stamp: no rebuild
            with open(target, "w", encoding="utf-8") as f:
                f.write(content)
        print(relative)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
