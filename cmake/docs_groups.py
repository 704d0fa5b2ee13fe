#!/usr/bin/env python3
"""Fails when a C header's page would list a function or a variable outside
the named sections of its header.

Each section of a C header is a named member group (@name ... @{ ... @}),
which the reference shows under its heading, in header order. An unnamed
group renders as an empty heading at the end of the page, and a function
left outside every group is listed apart from its section; this reads
Doxygen's XML output and reports both, in Doxygen's warning format."""
import glob
import sys
import xml.etree.ElementTree as ET


def main(xml_dir):
    problems = []
    for path in sorted(glob.glob(f"{xml_dir}/*_8h.xml")):
        compound = ET.parse(path).getroot().find("compounddef")
        if compound is None or compound.get("kind") != "file":
            continue
        name = compound.findtext("compoundname")
        for section in compound.findall("sectiondef"):
            kind = section.get("kind")
            if kind == "user-defined" and not (section.findtext("header") or "").strip():
                problems.append(f"{name}: warning: a member group without a @name heading")
            if kind in ("func", "var"):
                for member in section.findall("memberdef"):
                    loc = member.find("location")
                    where = f"{loc.get('file')}:{loc.get('line')}" if loc is not None else name
                    problems.append(
                        f"{where}: warning: {member.findtext('name')} is outside every "
                        "@name section of its header")
    for line in problems:
        print(line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
