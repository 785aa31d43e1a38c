#!/usr/bin/env python3
"""Brindle bench - brindle-scan --suggest over the benchmark log, at -O3 and -O2, beside an awk line-shape count.

Every round runs each command once over the whole log (--sample set to its
line count), in an order that rotates from round to round, with standard
output to /dev/null; the figures are medians over the rounds with their
minimum and maximum. --suggest runs on one thread: tokenizing, grouping,
typing and the proof of every line by the sscanf engine. The peer is the
simplest template count there is, mawk masking digit runs and counting the
shapes left (no types, no proof), so the ratio says what the typing and the
proof cost over reading the lines once.

  bench/cli/run_suggest_bench.py --scan build-bench/src/cli/brindle-scan --scan-o2 build/src/cli/brindle-scan
"""
import argparse
import pathlib
import shutil
import statistics
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE))
from run_cli_bench import ensure_log, interleaved_rounds, spread  # noqa: E402

AWK_SHAPES = '{gsub(/[0-9]+/, "#"); n[$0]++} END {for (s in n) print n[s], s}'


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--scan", default=str(ROOT / "build-bench/src/cli/brindle-scan"), help="the -O3 build")
    parser.add_argument("--scan-o2", default=str(ROOT / "build/src/cli/brindle-scan"), help="the -O2 build")
    parser.add_argument("--log", default=str(ROOT / "build-bench/suggest-bench.log"))
    parser.add_argument("--bytes", type=int, default=100_000_000)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    log = pathlib.Path(args.log)
    lines = ensure_log(log, args.bytes)
    sample = f"--sample={lines}"
    commands = {"--suggest -O3": [args.scan, "--suggest", "-q", sample],
                "--suggest -O2": [args.scan_o2, "--suggest", "-q", sample]}
    if shutil.which("mawk"):
        commands["mawk shapes"] = ["mawk", AWK_SHAPES]

    out = subprocess.run(commands["--suggest -O3"] + [str(log)], capture_output=True, text=True, check=True).stdout
    print(f"log: {log.stat().st_size / 1e6:.0f} MB, {lines} lines; suggested:\n{out}")

    names = list(commands)
    wall, cpu, _ = interleaved_rounds(commands, log, args.rounds)

    print(f"\n{'command':<16} {'wall s':>20} {'cpu s':>20} {'M lines/s (median wall)':>24}")
    for n in names:
        print(f"{n:<16} {spread(wall[n]):>20} {spread(cpu[n]):>20} {lines / 1e6 / statistics.median(wall[n]):>24.2f}")
    for n in ("--suggest -O3", "--suggest -O2"):
        rates = [lines / 1e6 / w for w in wall[n]]
        print(f"{n}: {spread(rates)} M lines/s (goal >= 1)")
    if "mawk shapes" in commands:
        ratios = [a / b for a, b in zip(wall["mawk shapes"], wall["--suggest -O3"])]
        print(f"mawk shapes / --suggest -O3, pair by pair: {spread(ratios)}x")


if __name__ == "__main__":
    main()
