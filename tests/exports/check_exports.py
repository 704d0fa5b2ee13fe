#!/usr/bin/env python3
"""Compares the dynamic symbols of the shared library with the declarations
of the public headers, read from clang's syntax tree (so the macro-based
version script is checked by an independent reader)."""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def declared_names(clang, include):
    headers = os.path.join(include, "satutil")
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as src:
        src.write("#include <satutil/satutil.h>\n")
        path = src.name
    try:
        dump = subprocess.run(
            [clang, "-x", "c++", "-std=c++17", "-fsyntax-only", "-I", include,
             "-Xclang", "-ast-dump=json", path],
            check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(path)
    tree = json.loads(dump)
    names = set()
    current_file = [None]

    def in_our_headers(node):
        loc = node.get("loc", {})
        f = loc.get("file") or loc.get("expansionLoc", {}).get("file")
        if f:
            current_file[0] = f
        f = current_file[0]
        return f is not None and os.path.realpath(f).startswith(os.path.realpath(headers) + os.sep)

    def walk(node, c_linkage):
        for child in node.get("inner", []):
            kind = child.get("kind")
            ours = in_our_headers(child)
            if kind == "LinkageSpecDecl":
                walk(child, child.get("language") == "C")
            elif kind in ("FunctionDecl", "VarDecl") and ours:
                if child.get("storageClass") == "static" or child.get("inline"):
                    continue
                if kind == "VarDecl" and child.get("storageClass") != "extern":
                    continue
                name = child["name"] if c_linkage else child.get("mangledName", child["name"])
                names.add(name)
            elif kind == "NamespaceDecl":
                walk(child, False)

    walk(tree, False)
    return names


def exported_names(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library],
                         check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] not in ("A",):
            names.add(parts[2].split("@")[0])
    return names - {"_init", "_fini"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--clang", required=True)
    ap.add_argument("--include", required=True)
    ap.add_argument("--library", required=True)
    args = ap.parse_args()
    declared = declared_names(args.clang, args.include)
    exported = exported_names(args.library)
    missing = sorted(declared - exported)
    leaked = sorted(exported - declared)
    for n in missing:
        print("declared but not exported:", n)
    for n in leaked:
        print("exported but not declared:", n)
    print(f"{len(declared)} declared, {len(exported)} exported")
    return 1 if missing or leaked else 0


if __name__ == "__main__":
    sys.exit(main())
