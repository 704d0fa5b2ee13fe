#!/usr/bin/env python3
"""Tables of a bench/compare-commits run: usage compare_commits.py DIR BEFORE AFTER.

DIR holds <commit>-<round>.json, one Google Benchmark file per commit and
round. The first table gives each case's median over the rounds at both
commits and the ratio AFTER / BEFORE (the library's single-threaded log
cases have the goal <= 1.1); the second, at AFTER, the library against the
other implementations with the goals of bench/summarise.py."""
import glob
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from summarise import ANCHORS, fmt_time, goal_of, split_name  # noqa: E402

SCALE = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
BEFORE_AFTER_GOAL = 1.1  # the library's cases that both commits have


def goal_text(ratio, limit):
    if limit is None:
        return ""
    return f"<= {limit:g} met" if ratio <= limit else f"<= {limit:g} **missed**"


def main(out, before, after):
    runs = {}  # (case, impl) -> sha -> [ns]
    for sha in (before, after):
        for path in sorted(glob.glob(f"{out}/{sha}-*.json")):
            with open(path) as f:
                for b in json.load(f)["benchmarks"]:
                    case, impl = split_name(b["run_name"])
                    ns = b["real_time"] * SCALE[b.get("time_unit", "ns")]
                    runs.setdefault((case, impl), {}).setdefault(sha, []).append(ns)
    median = {key: {sha: statistics.median(v) for sha, v in by.items()} for key, by in runs.items()}
    rounds = max(len(v) for by in runs.values() for v in by.values())

    print(f"| case | implementation | {before} | {after} | {after} / {before} | goal |")
    print("|---|---|---|---|---|---|")
    for (case, impl), by in sorted(median.items()):
        if before in by and after in by:
            ratio = by[after] / by[before]
            goal = goal_text(ratio, BEFORE_AFTER_GOAL if impl == "satutil" else None)
            print(f"| {case} | {impl} | {fmt_time(by[before])} | {fmt_time(by[after])} "
                  f"| {ratio:.3f} | {goal} |")

    print()
    print(f"| case ({after}) | satutil | anchor | anchor median | ratio | goal |")
    print("|---|---|---|---|---|---|")
    cases = sorted({case for case, _ in median})
    for case in cases:
        ours = median.get((case, "satutil"), {}).get(after)
        if ours is None:
            continue
        anchors = [(impl, by[after]) for (c, impl), by in median.items()
                   if c == case and impl != "satutil" and after in by]
        anchors.sort(key=lambda kv: ANCHORS.index(kv[0]) if kv[0] in ANCHORS else len(ANCHORS))
        for impl, theirs in anchors:
            ratio = ours / theirs
            print(f"| {case} | {fmt_time(ours)} | {impl} | {fmt_time(theirs)} | {ratio:.2f} "
                  f"| {goal_text(ratio, goal_of(case, impl))} |")
    print(f"\nmedians of {rounds} rounds", file=sys.stderr)


if __name__ == "__main__":
    main(*sys.argv[1:4])
