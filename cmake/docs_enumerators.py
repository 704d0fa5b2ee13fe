#!/usr/bin/env python3
"""Fails when an enumerator of the API reference has no description.

Doxygen's undocumented-member warnings cover functions, records, fields,
macros and variables but not enumerators; this reads its XML output and
reports those it let through, in its own warning format."""
import glob
import sys
import xml.etree.ElementTree as ET


def described(node):
    for tag in ("briefdescription", "detaileddescription"):
        part = node.find(tag)
        if part is not None and "".join(part.itertext()).strip():
            return True
    return False


def main(xml_dir):
    missing = []
    for path in sorted(glob.glob(f"{xml_dir}/*.xml")):
        root = ET.parse(path).getroot()
        for enum in root.iter("memberdef"):
            if enum.get("kind") != "enum":
                continue
            loc = enum.find("location")
            where = f"{loc.get('file')}:{loc.get('line')}" if loc is not None else path
            for value in enum.iter("enumvalue"):
                if not described(value):
                    name = value.findtext("name")
                    missing.append(f"{where}: warning: enumerator {name} is not documented.")
    for line in dict.fromkeys(missing):
        print(line, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
