#!/usr/bin/env python3
"""Brindle benchmarks - where Brindle's instructions go per call, by callgrind, for the tuning work.

Usage: bench/profile.py [build-dir] [label-regex]
Builds nothing: configure and build the directory first, e.g.
  cmake -S . -B build-prof -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \\
        -DBRINDLE_TESTS=OFF -DBRINDLE_WORKBENCH=OFF -DBRINDLE_BENCH=ON && cmake --build build-prof -j8
Each profile counts instructions only inside the public routine the workload calls
(callgrind --toggle-collect) and divides them by the calls callgrind saw into a routine
that runs a known number of times per call.
"""
import os
import re
import subprocess
import sys
import tempfile

SSCANF = "brindle::sscanf(char const*, char const*, std::initializer_list<void*>)"
FSCANF = "brindle::fscanf(brindle::TStream&, char const*, std::initializer_list<void*>)"
DEFORMAT = ("brindle::DeFormat(brindle::AnsiString const&, brindle::AnsiString const&, "
            "std::initializer_list<brindle::TVarRec>)")
CORE = "brindle::sscanfCore(char const*&, char const*&, std::span<void* const, 18446744073709551615ul>)"
COMPILED_SCAN = "brindle::CompiledPattern::Scan(*"
FORMAT = "brindle::Format(brindle::AnsiString const&, std::initializer_list<brindle::TVarRec>)"
# The peers are inlined into the std::function that the benchmark calls once a call.
PEER_INTEGERS = "std::_Function_handler<void (), bench::(anonymous namespace)::RegisterIntegers("
PEER_REALS = "std::_Function_handler<void (), bench::(anonymous namespace)::RegisterReals<double>("

# (label, benchmark filter, routine the collection is toggled on,
#  routine called `per` times per call, whose calls count the calls, per)
PROFILES = [
    ("sscanf %d", "^int_%d/brindle_sscanf", SSCANF, "brindle::sscanfCore(", 1),
    ("std::from_chars int", "^int_%d/std::from_chars", PEER_INTEGERS + "*_M_invoke*", PEER_INTEGERS, 1),
    ("sscanf %d short", "^int_%d_short/brindle_sscanf_%d", SSCANF, "brindle::sscanfCore(", 1),
    ("std::from_chars int short", "^int_%d_short/std::from_chars", PEER_INTEGERS + "*_M_invoke*", PEER_INTEGERS, 1),
    ("DeFormat %d", "^int_%d/brindle_DeFormat", DEFORMAT, "brindle::ScanNumber(", 1),
    ("glibc sscanf %d", "^int_%d/glibc", "__isoc99_sscanf", "__vfscanf_internal", 1),
    ("sscanf %lf", "^real_%lf/brindle_sscanf", SSCANF, "brindle::sscanfCore(", 1),
    ("fast_float", "^real_%lf/fast_float", PEER_REALS + "*_M_invoke*", PEER_REALS, 1),
    ("sscanf %lf short", "^real_%lf_short/brindle_sscanf_%lf", SSCANF, "brindle::sscanfCore(", 1),
    ("fast_float short", "^real_%lf_short/fast_float", PEER_REALS + "*_M_invoke*", PEER_REALS, 1),
    ("sscanf %c on the short decimals", "^real_%lf_short/brindle_sscanf_%c", SSCANF, "brindle::sscanfCore(", 1),
    ("sscanf %Lf", "^real_%Lf/brindle_sscanf", SSCANF, "brindle::sscanfCore(", 1),
    ("glibc strtold", "^real_%Lf/strtold", "strtold", "____strtold_l_internal", 1),
    ("sscanf %s", "^word_%s/brindle_sscanf_%s$", SSCANF, "brindle::sscanfCore(", 1),
    ("sscanf %[a-z]", "^word_%.a-z./brindle", SSCANF, "brindle::sscanfCore(", 1),
    ("fscanf TMemoryStream %d", "^stream_memory_%d/brindle", FSCANF, "brindle::fscanfCore(", 1),
    ("fscanf TFileStream %d", "^stream_file_%d/brindle_fscanf_TFileStream$", FSCANF, "brindle::fscanfCore(", 1),
    ("sscanfCore record", "^cursor_1MB/brindle_sscanfCore", CORE, "brindle::ScanNumber(", 2),
    ("compiled %d short", "^compiled_%d_short/brindle_compiled", COMPILED_SCAN, "brindle::ScanNumber(", 1),
    ("compiled record", "^compiled_record/brindle_compiled", COMPILED_SCAN, "brindle::ScanNumber(", 2),
    ("Format real value", "^format_real_value/brindle", FORMAT,
     "brindle::Format(brindle::AnsiString const&, std::span", 1),
]


def count_calls(callgrind_out, prefix):
    """Sums the calls callgrind recorded into the routines whose names start with prefix."""
    names, total, current = {}, 0, None
    with open(callgrind_out) as f:
        for line in f:
            m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
            if m:
                if m.group(2):
                    names[m.group(1)] = m.group(2).strip()
                current = names.get(m.group(1), "") if line.startswith("cfn=") else None
                continue
            if line.startswith("calls=") and current is not None and current.startswith(prefix):
                total += int(line.split()[0][len("calls="):])
    return total


def short_name(function):
    function = re.sub(r"\s*\[/.*\]$", "", function).replace("(anonymous namespace)::", "")
    lambda_ = "::{lambda" in function
    return re.sub(r"\(.*", "", function).split("::")[-1] + (" (its lambda)" if lambda_ else "")


def profile(binary, label, bench_filter, toggle, counter, per):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        env = dict(os.environ, BRINDLE_BENCH_CHECKS="0", BRINDLE_BENCH_LARGE="0")
        subprocess.run(["valgrind", "--tool=callgrind", f"--toggle-collect={toggle}",
                        f"--callgrind-out-file={out}", binary, f"--benchmark_filter={bench_filter}",
                        "--bench_rounds=1", "--bench_processes=1", "--bench_slice=0.05"],
                       capture_output=True, text=True, env=env)
        calls = count_calls(out, counter) / per if os.path.exists(out) else 0
        if calls == 0:
            print(f"{label}: nothing measured ({bench_filter})")
            return
        text = subprocess.run(["callgrind_annotate", out], capture_output=True, text=True).stdout
    total = int(re.search(r"([\d,]+) \(100.0%\)\s+PROGRAM TOTALS", text).group(1).replace(",", ""))
    print(f"{label}: {total / calls:.0f} instructions per call ({calls:.0f} calls)")
    shown = 0
    for line in text.split("file:function", 1)[1].splitlines()[2:]:
        m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+(\S+?):(.*)", line)
        if not m:
            break
        ir = int(m.group(1).replace(",", "")) / calls
        if ir >= 3 and shown < 12:
            print(f"    {short_name(m.group(3))}: {ir:.0f}")
            shown += 1


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-prof"
    only = re.compile(sys.argv[2]) if len(sys.argv) > 2 else None
    binary = os.path.join(build, "bench", "brindle_bench")
    for label, bench_filter, toggle, counter, per in PROFILES:
        if only is None or only.search(label):
            profile(binary, label, bench_filter, toggle, counter, per)


if __name__ == "__main__":
    main()
