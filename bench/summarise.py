#!/usr/bin/env python3
"""Prints one table from Google Benchmark JSON files: for every case, the
library's median, each anchor's median and the ratio library / anchor.
Benchmarks are named <case>/<implementation>; the library's implementation
is called "satutil"."""
import json
import sys
from collections import OrderedDict


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main(paths):
    cases = OrderedDict()
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            name = b["run_name"]
            case, _, impl = name.rpartition("/")
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
            cases.setdefault(case, OrderedDict())[impl] = b["real_time"] * scale
    print("| case | satutil | anchor | anchor median | ratio |")
    print("|---|---|---|---|---|")
    for case, impls in cases.items():
        ours = impls.get("satutil")
        anchors = [(k, v) for k, v in impls.items() if k != "satutil"]
        if not anchors:
            print(f"| {case} | {fmt_time(ours) if ours else '-'} | - | - | - |")
        for k, v in anchors:
            ratio = f"{ours / v:.2f}" if ours else "-"
            print(f"| {case} | {fmt_time(ours) if ours else '-'} | {k} | {fmt_time(v)} | {ratio} |")


if __name__ == "__main__":
    main(sys.argv[1:])
