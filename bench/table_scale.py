#!/usr/bin/env python3
"""The tables of bench/table_scale from its JSON results: for each row count
and thread count, the medians of the one-call read (table_read_r8_all), of
the three calls (column count, row count, table_read_r8_rows) and of DuckDB's
reader, the ratios to DuckDB, the throughput and the bytes per value at the
peak of the heap.

usage: table_scale.py RESULTS_DIR"""
import glob
import json
import os
import re
import sys


def load(directory):
    # (rows, case, threads, impl) -> median seconds, and the counters
    times, counters = {}, {}
    for path in glob.glob(os.path.join(directory, "*.json")):
        rows = int(os.path.basename(path).split(".")[0])
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            m = re.match(r"^(table_big(?:_calls)?)/(\d+)/([a-z_]+)", b["run_name"])
            if not m:
                continue
            case, threads, impl = m.group(1), int(m.group(2)), m.group(3)
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
            times[(rows, case, threads, impl)] = b["real_time"] * scale
            for k in ("MB_per_s", "bytes_per_value_at_peak"):
                if k in b:
                    counters[(rows, case, threads, k)] = b[k]
    return times, counters


def table(times, counters, rows, threads):
    print(f"\n{rows} rows:\n")
    print("| threads | one call | three calls | DuckDB | one call / DuckDB | three calls / DuckDB "
          "| MB/s (one call) | bytes per value at peak |")
    print("|---|---|---|---|---|---|---|---|")
    for t in threads:
        one = times.get((rows, "table_big", t, "satutil"))
        calls = times.get((rows, "table_big_calls", t, "satutil"))
        duck = times.get((rows, "table_big", t, "duckdb"))
        if one is None:
            continue
        r1 = f"{one / duck:.2f}" if duck else "-"
        r3 = f"{calls / duck:.2f}" if duck and calls else "-"
        mbs = counters.get((rows, "table_big", t, "MB_per_s"), 0)
        peak = counters.get((rows, "table_big", t, "bytes_per_value_at_peak"), 0)
        print(f"| {t} | {one:.3f} s | {calls:.3f} s | {duck:.3f} s | {r1} | {r3} | {mbs:.0f} "
              f"| {peak:.2f} |")


def main(directory):
    times, counters = load(directory)
    all_rows = sorted({k[0] for k in times})
    for rows in all_rows:
        threads = sorted({k[2] for k in times if k[0] == rows})
        table(times, counters, rows, threads)
    numpy = {k: v for k, v in times.items() if k[3] in ("numpy_loadtxt", "pandas_read_csv")}
    for (rows, _, _, impl), seconds in sorted(numpy.items()):
        print(f"\n{impl} on {rows} rows: {seconds:.2f} s")


if __name__ == "__main__":
    main(sys.argv[1])
