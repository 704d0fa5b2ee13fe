#!/usr/bin/env python3
"""Doxygen input filter of the C headers: links the functions that comments
name.

Doxygen links a function named in prose only when "()" follows it. The
headers name functions bare ("as clo_getOptionString"), so this filter
writes "()" after each bare name of a function declared in the library's C
headers, in comment text only: never inside a quoted message, a `code
span`, a @code block or the declarations. The header files are not
changed; Doxygen reads the filtered text (same lines) for the reference."""
import glob
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
HEADERS = os.path.join(HERE, "..", "include", "satutil")


def function_names():
    names = set()
    for path in glob.glob(os.path.join(HEADERS, "*.h")):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in re.finditer(r"SATUTIL_API\s+[^;{]*?\b(\w+)\s*\(", text):
            if "_" in m.group(1):  # bare words such as "spline" read as prose
                names.add(m.group(1))
    return names


def link_prose(piece, pattern):
    return pattern.sub(lambda m: m.group(0) + "()", piece)


def filter_comment(comment, pattern):
    # @code blocks, `spans` and "quoted texts" (messages) stay as they are;
    # spans and quotes may run over a line end.
    parts = re.split(r"(@code.*?@endcode|`[^`]*`|\"(?:[^\"\\]|\\.)*\")", comment, flags=re.S)
    return "".join(p if i % 2 else link_prose(p, pattern) for i, p in enumerate(parts))


def main(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    names = function_names()
    if not path.endswith(".h") or not names:
        sys.stdout.write(text)
        return 0
    pattern = re.compile(r"(?<![\w#:.>/$])(?:" + "|".join(sorted(names, key=len, reverse=True))
                         + r")\b(?!\(|\w|\*|\.h)")
    pieces = re.split(r"(/\*\*.*?\*/)", text, flags=re.S)
    sys.stdout.write("".join(filter_comment(p, pattern) if i % 2 else p
                             for i, p in enumerate(pieces)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
