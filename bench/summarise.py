#!/usr/bin/env python3
"""Prints one table from Google Benchmark JSON files: for every case, the
library's median, the median of the baseline (the plainest implementation of
the library's own design, where the case has one) and the ratio library /
baseline, each peer's median and ratio, and the goals of the case. Further
tables list the counters the cases report (allocations per entry, peak
memory, accuracy).

Benchmarks are named <case>/<implementation>; the library's implementation
is called "satutil". Suffixes that Google Benchmark appends (min_time:...,
manual_time, real_time) are dropped."""
import json
import re
import sys
from collections import OrderedDict

SUFFIX = re.compile(r"^(min_time:.*|manual_time|real_time|iterations:\d+|repeats:\d+)$")

# (case pattern, anchor, highest ratio library / anchor)
GOALS = [
    (r"^(options_|[ps]hash_|pqueue_push_pull/(1000|10000)$)", "baseline", 1.0),
    (r"^[ps]hash_(hit|miss)/", "plain", 1.0),
    (r"^[ps]hash_insert/", "std_unordered_map", 0.8),
    (r"^[ps]hash_hit/", "std_unordered_map", 1.0),
    (r"^[ps]hash_hit/", "absl_flat_hash_map", 2.0),
    (r"^[ps]hash_miss/", "std_unordered_map", 0.8),
    (r"^[ps]hash_erase/", "std_unordered_map", 1.1),
    (r"^[ps]hash_walk/.*/(100000|1000000)$", "std_unordered_map", 0.5),
    (r"^table_total$", "fgets_strtod", 0.6),
    (r"^table_total$", "fgets_fast_float", 1.5),
    (r"^table_total$", "numpy_loadtxt", 0.4),  # 2.5 times the throughput
    (r"^table_big(_calls)?/1$", "duckdb", 0.8),
    (r"^table_big(_calls)?/8$", "duckdb", 0.5),
    (r"^log_(file|devnull)$", "spdlog", 0.8),
    (r"^log_(file|devnull)$", "fprintf", 2.5),
    (r"^log_threads/(4|8)$", "spdlog", 0.8),
    (r"^geo_random$", "geographiclib", 0.4),
    (r"^geo_short$", "geographiclib", 0.45),
    (r"^geo_antipodal$", "geographiclib", 3.0),
    (r"^pqueue_push_pull/1000$", "std_priority_queue", 15.0),
    (r"^options_read$", "boost_program_options", 0.05),
    (r"^options_declare$", "boost_program_options", 1.0),
]


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def goal_of(case, anchor):
    for pattern, who, limit in GOALS:
        if who == anchor and re.search(pattern, case):
            return limit
    return None


# The run-to-run noise of library / baseline that docs/performance.md states
# (three whole runs of the same code): a baseline goal missed by less than
# this cannot be told from one met.
BASELINE_NOISE = [
    (r"^(phash|shash)_\w+/[^/]+/1000$", 0.64),
    (r"^(phash|shash)_\w+/[^/]+/100000$", 0.23),
    (r"^(phash|shash)_\w+/[^/]+/1000000$", 0.17),
    (r"^pqueue_", 0.14),
    (r"^options_", 0.02),
]


def noise_of(case):
    for pattern, noise in BASELINE_NOISE:
        if re.search(pattern, case):
            return noise
    return 0.0


ANCHORS = ["baseline", "plain", "std_unordered_map", "absl_flat_hash_map", "std_priority_queue",
           "fgets_strtod", "fgets_fast_float", "duckdb", "numpy_loadtxt", "pandas_read_csv", "spdlog",
           "fprintf", "geographiclib", "boost_program_options"]
OPS = ["insert", "hit", "miss", "erase", "walk"]


def order_key(case):
    """Cases of one family together, sizes ascending, operations in the
    order of the hash-table cases."""
    parts = case.split("/")
    head = parts[0]
    family, _, op = head.partition("_")
    rank = OPS.index(op) if op in OPS else len(OPS)
    rest = [(0, int(p), "") if p.isdigit() else (1, 0, p) for p in parts[1:]]
    return (family, rest, rank, op)


def split_name(run_name):
    parts = run_name.split("/")
    while parts and SUFFIX.match(parts[-1]):
        parts.pop()
    return "/".join(parts[:-1]), parts[-1]


def main(paths):
    cases = OrderedDict()
    counters = []
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            if b.get("error_occurred"):
                print(f"ERROR in {b['run_name']}: {b.get('error_message')}", file=sys.stderr)
            case, impl = split_name(b["run_name"])
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
            # A benchmark that times several operations reports each as a
            # counter "time:<op>" in seconds: case <first part>_<op>/<rest>.
            ops = [(k[5:], v) for k, v in b.items() if k.startswith("time:")]
            if ops:
                head, _, rest = case.partition("/")
                for op, seconds in ops:
                    cases.setdefault(f"{head}_{op}/{rest}", OrderedDict())[impl] = seconds * 1e9
            else:
                cases.setdefault(case, OrderedDict())[impl] = b["real_time"] * scale
            known = {"name", "run_name", "run_type", "repetitions", "threads", "aggregate_name",
                     "aggregate_unit", "real_time", "cpu_time", "time_unit", "iterations",
                     "family_index", "per_family_instance_index", "repetition_index",
                     "error_occurred", "error_message", "rows", "columns"}
            for key, value in b.items():
                if key not in known and not key.startswith("time:") and isinstance(value, (int, float)):
                    counters.append((f"{case}/{impl}", key, value))
    missed = within_noise = 0
    cases = OrderedDict(sorted(cases.items(), key=lambda kv: order_key(kv[0])))
    print("| case | satutil | baseline | / baseline | peers: median (library / peer) | goals |")
    print("|---|---|---|---|---|---|")
    for case, impls in cases.items():
        ours = impls.get("satutil")
        anchors = sorted(((k, v) for k, v in impls.items() if k != "satutil"),
                         key=lambda kv: ANCHORS.index(kv[0]) if kv[0] in ANCHORS else len(ANCHORS))
        base, peers, goals = "-", [], []
        base_ratio = "-"
        for k, v in anchors:
            ratio = ours / v if ours else None
            shown = f"{ratio:.2f}" if ratio is not None else "-"
            if k == "baseline":
                base, base_ratio = fmt_time(v), shown
            else:
                peers.append(f"{k} {fmt_time(v)} ({shown})")
            limit = goal_of(case, k)
            if limit is not None and ratio is not None:
                who = "baseline" if k == "baseline" else k
                if ratio <= limit:
                    goals.append(f"{who} <= {limit:g} met")
                elif k == "baseline" and ratio <= limit + noise_of(case):
                    goals.append(f"{who} <= {limit:g} within noise (±{noise_of(case):g})")
                    within_noise += 1
                else:
                    goals.append(f"{who} <= {limit:g} **missed**")
                    missed += 1
        print(f"| {case} | {fmt_time(ours) if ours else '-'} | {base} | {base_ratio} | "
              f"{'; '.join(peers) or '-'} | {'; '.join(goals)} |")
    # One table per set of counter names, a row per benchmark.
    rows = OrderedDict()
    for name, key, value in counters:
        rows.setdefault(name, OrderedDict())[key] = value
    groups = OrderedDict()
    for name, values in rows.items():
        groups.setdefault(tuple(values), []).append((name, values))
    for keys, members in groups.items():
        print()
        print("| benchmark | " + " | ".join(keys) + " |")
        print("|---" * (len(keys) + 1) + "|")
        for name, values in sorted(members, key=lambda m: order_key(m[0].rpartition("/")[0])):
            print(f"| {name} | " + " | ".join(f"{values[k]:.4g}" for k in keys) + " |")
    print(f"\n{missed} goal(s) missed, {within_noise} baseline goal(s) within the noise",
          file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1:])
