#!/usr/bin/python3
"""Compares the options a manual page lists with those the program's own
help lists, names and aliases alike, and has groff check the page.

usage: check_options.py PAGE STYLE PROGRAM [HELP_ARGS...]
STYLE says how the help lists its options:
  clo     "   name (type) (alias=a) ..." lines (option lists)
  argpar  "  name=ARG  text" lines, aliases as "    alias  Alias for 'name'"
  dashes  "  -o, --output FILE  text" lines
In the page, each item of the OPTIONS section names the option and its
aliases, separated by ", ".
"""

import os
import re
import subprocess
import sys


def help_options(style, text):
    names = set()
    for line in text.splitlines():
        if style == "clo":
            m = re.match(r"^   ([A-Za-z_][\w.]*) \(", line)
            if m:
                names.add(m.group(1))
                names.update(re.findall(r"\(alias=([^)]*)\)", line))
        elif style == "argpar":
            m = re.match(r"^  ([A-Za-z_]\w*)(=\S+)?(\s|$)", line) or re.match(
                r"^    ([A-Za-z_]\w*)\s+Alias for ", line)
            if m:
                names.add(m.group(1))
        elif style == "dashes":
            m = re.match(r"^  (-[-\w]+)(, (--[-\w]+))?", line)
            if m:
                names.add(m.group(1))
                if m.group(3):
                    names.add(m.group(3))
        else:
            sys.exit("unknown style " + style)
    return names


def page_options(page):
    env = dict(os.environ, LC_ALL="C", MANWIDTH="200")
    text = subprocess.run(["man", "-E", "ascii", "-l", page], env=env, capture_output=True,
                          text=True, check=True).stdout
    text = re.sub(r".\x08", "", text)
    names, inside = set(), False
    for line in text.splitlines():
        if re.match(r"^[A-Z]", line):
            inside = line.strip() == "OPTIONS"
            continue
        m = re.match(r"^ {7}(\S.*)$", line)
        if inside and m:
            for item in m.group(1).split(", "):
                names.add(re.split(r"[= ]", item.strip(), 1)[0])
    return names


def main(argv):
    page, style, program = argv[:3]
    run = subprocess.run([program] + argv[3:], capture_output=True, text=True)
    listed = help_options(style, run.stdout + run.stderr)
    if not listed:
        sys.exit("%s %s listed no option:\n%s%s" % (program, " ".join(argv[3:]), run.stdout,
                                                    run.stderr))
    documented = page_options(page)
    failed = False
    for name in sorted(listed - documented):
        print("%s: option %s of the help is not in the page" % (page, name))
        failed = True
    for name in sorted(documented - listed):
        print("%s: option %s of the page is not in the help" % (page, name))
        failed = True
    # groff's own warnings, as lintian sees them.
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    lint = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page], env=env,
                          capture_output=True, text=True)
    if lint.stderr.strip():
        print("%s: groff warns:\n%s" % (page, lint.stderr))
        failed = True
    if failed:
        return 1
    print("%s: the %d options of the help" % (os.path.basename(page), len(listed)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
