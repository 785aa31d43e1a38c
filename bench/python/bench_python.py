#!/usr/bin/env python3
"""Brindle bench - the Python module against pandas.read_csv, parse and an re loop on the benchmark log.

Reads the first --lines lines of the log bench/cli/make_log.py writes (its fixed seed), under
"%*s %*s %s %s %d %d %lf": five fields per line (method, path, status, bytes, seconds). Each round
runs every workload once, in an order that rotates from round to round; a row's figure is the median
over the rounds of its time over brindle.read_table(jobs=1)'s time in the same round, with the range.
parse and the per-line workloads run on a slice of the lines and are scaled to the whole.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/bench_python.py [--rounds 7] [--lines 1000000]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import brindle

PATTERN = "%*s %*s %s %s %d %d %lf"
HERE = os.path.dirname(os.path.abspath(__file__))
LINE_RE = re.compile(r"(\S+) (\S+) (\S+) (\S+) ([-+]?\d+) ([-+]?\d+) (\S+)")


def make_log(path, lines):
    subprocess.run([sys.executable, os.path.join(HERE, "..", "cli", "make_log.py"), path + ".all",
                    "--bytes", str(lines * 60)], check=True)
    with open(path + ".all", "rb") as source, open(path, "wb") as out:
        for k, line in enumerate(source):
            if k == lines:
                break
            out.write(line)
    os.remove(path + ".all")


def workloads(path, lines, text_lines):
    import numpy as np
    import pandas as pd
    try:
        import parse
    except ImportError:
        parse = None
    with open(path, encoding="ascii") as f:
        all_lines = f.read().splitlines()
    sample = all_lines[:text_lines]
    scale = lines / len(sample)

    def read_table_1():
        return len(brindle.read_table(path, PATTERN, jobs=1, errors="skip"))

    def read_table_all():
        return len(brindle.read_table(path, PATTERN, errors="skip"))

    def read_csv():
        df = pd.read_csv(path, sep=" ", header=None, usecols=[2, 3, 4, 5, 6],
                         names=["d", "t", "method", "path", "status", "bytes", "seconds"])
        return len(df)

    def re_loop():
        method, where, status, size, seconds = [], [], [], [], []
        match = LINE_RE.match
        for line in all_lines:
            m = match(line)
            if m:
                method.append(m.group(3))
                where.append(m.group(4))
                status.append(int(m.group(5)))
                size.append(int(m.group(6)))
                seconds.append(float(m.group(7)))
        return len(status)

    def parse_loop():
        p = parse.compile("{} {} {} {} {:d} {:d} {:g}")
        out = []
        for line in sample:
            r = p.parse(line)
            if r is not None:
                out.append(r.fixed[2:])
        return len(out) * scale

    scanner = brindle.compile(PATTERN)

    # Per line, as a loop over a stream uses it: each line's five values taken and used (here, the
    # bytes summed), none kept, so that neither side pays for holding a million objects.
    def scan_per_line():
        total = matched = 0
        scan = scanner.scan
        for line in sample:
            r = scan(line)
            if r.matched:
                method, where, status, size, seconds = r.values
                total += size
                matched += 1
        return matched * scale

    def re_per_line():
        total = matched = 0
        match = LINE_RE.match
        for line in sample:
            m = match(line)
            if m:
                method, where, status, size, seconds = (m.group(3), m.group(4), int(m.group(5)), int(m.group(6)),
                                                        float(m.group(7)))
                total += size
                matched += 1
        return matched * scale

    rows = [
        ("read_table jobs=1", read_table_1, 1.0),
        ("read_table all cores", read_table_all, 1.0),
        ("pandas.read_csv(sep=' ', usecols)", read_csv, 1.0),
        ("re loop + int/float", re_loop, 1.0),
    ]
    if parse is not None:
        rows.append(("parse", parse_loop, scale))
    rows += [("compile(p).scan(line) loop", scan_per_line, scale), ("re.match + int/float per line", re_per_line, scale)]
    return rows


# Goals: (row, base row, factor): row must take at least factor times base's time.
GOALS = [
    ("pandas.read_csv(sep=' ', usecols)", "read_table jobs=1", 1.5),
    ("pandas.read_csv(sep=' ', usecols)", "read_table all cores", 8.0),
    ("parse", "read_table jobs=1", 25.0),
    ("re loop + int/float", "read_table jobs=1", 5.0),
    ("re.match + int/float per line", "compile(p).scan(line) loop", 2.0),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--slice", type=int, default=100000, help="lines for parse and the per-line rows")
    parser.add_argument("--log", help="an existing log to read instead of writing one")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        path = args.log or os.path.join(folder, "bench.log")
        if not args.log:
            make_log(path, args.lines)
        rows = workloads(path, args.lines, args.slice)
        times = {name: [] for name, _, _ in rows}
        for r in range(args.rounds):
            order = rows[r % len(rows):] + rows[:r % len(rows)]
            for name, run, scale in order:
                start = time.perf_counter()
                count = run()
                # A row run on a slice is scaled to the whole log.
                times[name].append((time.perf_counter() - start) * scale)
                if round(count) != args.lines:
                    sys.exit("%s read %d lines of %d" % (name, count, args.lines))
        base = times["read_table jobs=1"]
        print("module: %s (cpu count %d)" % (brindle._brindle.__file__, os.cpu_count()))
        print("%-36s %12s %28s" % ("workload (%d lines)" % args.lines, "median s", "x read_table jobs=1 [range]"))
        for name, _, _ in rows:
            ratios = [t / b for t, b in zip(times[name], base)]
            print("%-36s %12.3f %10.2f [%.2f-%.2f]" % (name, statistics.median(times[name]), statistics.median(ratios),
                                                      min(ratios), max(ratios)))
        print()
        for slow, fast, factor in GOALS:
            if slow not in times or fast not in times:
                print("goal %s >= %.1fx %s: not measured" % (slow, factor, fast))
                continue
            ratios = [s / f for s, f in zip(times[slow], times[fast])]
            median = statistics.median(ratios)
            print("goal %-32s %5.1fx faster than %-36s: %6.2fx [%.2f-%.2f] %s" % (
                fast, factor, slow, median, min(ratios), max(ratios), "met" if median >= factor else "NOT MET"))


if __name__ == "__main__":
    main()
