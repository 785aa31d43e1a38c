#!/usr/bin/env python3
"""Brindle bench - brindle-scan against gawk and mawk on a generated 1 GB log, side by side in one run.

Every round runs each command once, in an order that rotates from round to
round, with standard output to /dev/null; the figures are the medians over
the rounds with their minimum and maximum, and the ratios are taken pair by
pair within a round, so a machine that slows down for a while slows both
sides of a pair. Before timing, the outputs are compared: brindle-scan with
1 and with 8 threads byte for byte, and brindle-scan against awk line by
line (see check_against_awk).

  bench/cli/run_cli_bench.py                      # build-bench/src/cli/brindle-scan, build-bench/cli-bench.log
  bench/cli/run_cli_bench.py --rounds 7 --scan path/to/brindle-scan --log /tmp/x.log
  bench/cli/run_cli_bench.py --baseline path/to/an/older/brindle-scan   # before and after, in the same rounds
"""
import argparse
import hashlib
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PATTERN = "%*s %*s %s %s %d %d %lf"
AWK_PROGRAM = 'BEGIN{OFS="\\t"} {print $3, $4, $5+0, $6+0, $7+0}'


TIME = shutil.which("time", path="/usr/bin")


def run_timed(argv, log):
    """Runs argv on log with its output thrown away; returns wall seconds, CPU seconds and peak RSS in MB.

    The peak RSS comes from /usr/bin/time when it is there: a child forked
    from this Python keeps the fork's peak across exec in its own count."""
    report = pathlib.Path(os.environ.get("TMPDIR", "/tmp")) / "cli-bench-rss.txt"
    wrapper = [TIME, "-f", "%M", "-o", str(report)] if TIME else []
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        process = subprocess.Popen(wrapper + argv + [str(log)], stdout=sink, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"{argv[0]} failed with status {status}")
    rss = float(report.read_text().split()[-1]) / 1024 if TIME else float("nan")
    return wall, usage.ru_utime + usage.ru_stime, rss


def output_of(argv, log, path):
    with open(path, "wb") as out:
        subprocess.run(argv + [str(log)], stdout=out, stderr=subprocess.DEVNULL, check=False)
    return path


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def check_against_awk(ours, theirs):
    """Counts the lines that differ and makes sure each differs only in how a real is spelled.

    brindle-scan writes a real in the shortest digits that read back, in
    ECMAScript's notation (0.0003, 1e-7); awk's $7+0 prints with OFMT
    "%.6g" (0.0003, 1e-07). A pair spelled differently is the same value;
    anything else is a real difference and fails the check."""
    differing = 0
    examples = []
    with open(ours, "rb") as a, open(theirs, "rb") as b:
        for number, (x, y) in enumerate(zip(a, b), 1):
            if x == y:
                continue
            fx, fy = x.rstrip(b"\n").split(b"\t"), y.rstrip(b"\n").split(b"\t")
            same = len(fx) == len(fy) and fx[:-1] == fy[:-1] and float(fx[-1]) == float(fy[-1])
            if not same:
                sys.exit(f"line {number} differs beyond real formatting:\n  ours {x!r}\n  awk  {y!r}")
            differing += 1
            if len(examples) < 3:
                examples.append(f"{fx[-1].decode()} vs {fy[-1].decode()}")
        if a.read(1) or b.read(1):
            sys.exit("the outputs have different numbers of lines")
    return differing, examples


def ensure_log(log, size):
    """Writes the benchmark log of about size bytes to log unless it is there; returns its line count."""
    if not log.exists():
        print(f"generating {log} ({size} bytes)...", flush=True)
        subprocess.run([sys.executable, str(HERE / "make_log.py"), str(log), "--bytes", str(size)], check=True)
    with open(log, "rb") as f:
        return sum(block.count(b"\n") for block in iter(lambda: f.read(1 << 24), b""))


def interleaved_rounds(commands, log, rounds):
    """Runs each command once a round, each round starting one command further on; returns
    the wall seconds, cpu seconds and peak RSS of each command's runs, by name."""
    names = list(commands)
    wall = {n: [] for n in names}
    cpu = {n: [] for n in names}
    rss = {n: [] for n in names}
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        for name in order:
            w, c, m = run_timed(commands[name], log)
            wall[name].append(w)
            cpu[name].append(c)
            rss[name].append(m)
        print(f"round {r + 1}: " + ", ".join(f"{n} {wall[n][-1]:.2f}s" for n in names), flush=True)
    return wall, cpu, rss


def spread(values, fmt="{:.2f}"):
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))}-{fmt.format(max(values))})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--scan", default=str(ROOT / "build-bench/src/cli/brindle-scan"))
    parser.add_argument("--log", default=str(ROOT / "build-bench/cli-bench.log"))
    parser.add_argument("--bytes", type=int, default=1 << 30)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--baseline", help="another brindle-scan, timed with -j1 in the same rounds")
    args = parser.parse_args()

    log = pathlib.Path(args.log)
    lines = ensure_log(log, args.bytes)
    size = log.stat().st_size

    commands = {
        "brindle-scan -j1": [args.scan, "-q", "-j1", PATTERN],
        f"brindle-scan -j{args.threads}": [args.scan, "-q", f"-j{args.threads}", PATTERN],
    }
    if args.baseline:
        commands["baseline -j1"] = [args.baseline, "-q", "-j1", PATTERN]
    for awk in ("mawk", "gawk"):
        if shutil.which(awk):
            commands[awk] = [awk, AWK_PROGRAM]

    # The outputs first.
    scratch = pathlib.Path(os.environ.get("TMPDIR", "/tmp"))
    one = output_of(commands["brindle-scan -j1"], log, scratch / "cli-bench-j1.tsv")
    many = output_of(commands[f"brindle-scan -j{args.threads}"], log, scratch / "cli-bench-jn.tsv")
    identical = digest(one) == digest(many)
    print(f"log: {size / 1e9:.3f} GB, {lines} lines; pattern {PATTERN!r}")
    print(f"brindle-scan -j1 and -j{args.threads}: {'byte-identical' if identical else 'DIFFERENT'}")
    if not identical:
        sys.exit(1)
    if args.baseline:
        before = output_of(commands["baseline -j1"], log, scratch / "cli-bench-baseline.tsv")
        same = digest(before) == digest(one)
        print(f"baseline -j1 and brindle-scan -j1: {'byte-identical' if same else 'DIFFERENT'}")
        before.unlink()
        if not same:
            sys.exit(1)
    for awk in ("mawk", "gawk"):
        if awk in commands:
            theirs = output_of(commands[awk], log, scratch / f"cli-bench-{awk}.tsv")
            differing, examples = check_against_awk(one, theirs)
            print(f"against {awk}: {differing} of {lines} lines differ, each only in the spelling of the real "
                  f"({', '.join(examples)})")
            theirs.unlink()
    many.unlink()
    one.unlink()

    # Then the rounds, interleaved.
    names = list(commands)
    wall, cpu, rss = interleaved_rounds(commands, log, args.rounds)

    print(f"\n{'command':<20} {'wall s':>20} {'MB/s (median)':>14} {'cpu s':>20} {'peak RSS MB':>12}")
    for n in names:
        print(f"{n:<20} {spread(wall[n]):>20} {size / 1e6 / statistics.median(wall[n]):>14.0f} "
              f"{spread(cpu[n]):>20} {statistics.median(rss[n]):>12.1f}")

    single = wall["brindle-scan -j1"]
    awks = [n for n in ("mawk", "gawk") if n in commands]
    if awks:
        faster = min(awks, key=lambda n: statistics.median(wall[n]))
        ratios = [a / b for a, b in zip(wall[faster], single)]
        print(f"\n{faster} (the faster awk) / brindle-scan -j1, pair by pair: {spread(ratios)}x  (goal >= 3)")
    if args.baseline:
        gains = [a / b for a, b in zip(wall["baseline -j1"], single)]
        print(f"baseline -j1 / brindle-scan -j1, pair by pair: {spread(gains)}x  (goal >= 2)")
    speedups = [a / b for a, b in zip(single, wall[f"brindle-scan -j{args.threads}"])]
    print(f"brindle-scan -j1 / -j{args.threads}, pair by pair: {spread(speedups)}x  (goal >= 6)")


if __name__ == "__main__":
    main()
