#!/usr/bin/env python3
"""Times numpy.loadtxt and pandas.read_csv on the table file of bench_table
and writes the medians as a Google Benchmark JSON file, so that
bench/summarise.py puts them into the same table as the C++ readers: cases
table_total/numpy_loadtxt and table_total/pandas_read_csv, held against the
library's three passes (column count, row count, read).

usage: table_numpy.py TABLE_FILE OUT_JSON [REPETITIONS [CASE]]
CASE names the case the timings go under (default table_total), for
instance table_big/1 for the big file of bench_table_big."""
import json
import statistics
import sys
import time

import numpy
import pandas


def median_seconds(fn, reps):
    times = []
    for _ in range(reps):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main(path, out, reps, case):
    shape = numpy.loadtxt(path).shape  # also warms the page cache
    runs = {
        "numpy_loadtxt": lambda: numpy.loadtxt(path),
        "pandas_read_csv": lambda: pandas.read_csv(path, sep=r"\s+", header=None).to_numpy(),
    }
    benchmarks = []
    for name, fn in runs.items():
        seconds = median_seconds(fn, reps)
        benchmarks.append({
            "name": f"{case}/{name}_median",
            "run_name": f"{case}/{name}",
            "run_type": "aggregate",
            "aggregate_name": "median",
            "repetitions": reps,
            "real_time": seconds * 1e9,
            "time_unit": "ns",
            "rows": shape[0],
            "columns": shape[1],
        })
    with open(out, "w") as f:
        json.dump({"context": {"numpy": numpy.__version__, "pandas": pandas.__version__},
                   "benchmarks": benchmarks}, f, indent=1)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 9,
         sys.argv[4] if len(sys.argv) > 4 else "table_total")
