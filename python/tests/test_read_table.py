"""brindle.read_table: typed numpy columns per storing directive, equal to what the C++ engine stores on the same lines."""
import decimal
import json
import math
import threading
import time
import warnings

import numpy as np
import pandas as pd
import pytest

import brindle
from conftest import LOG_LINES, LOG_PATTERN

# One case per directive kind: pattern, lines, the numpy dtype of each column.
KIND_CASES = [
    ("%Hd %hd %d %lld", b"-1 -300 -70000 -5000000000\n127 32767 2147483647 9223372036854775807\n300 1 2 3\n",
     ["int8", "int16", "int32", "int64"], False),
    ("%Hu %hu %u %llu", b"255 65535 4294967295 18446744073709551615\n1 2 3 4\n", ["uint8", "uint16", "uint32", "uint64"],
     False),
    ("%x %o %i %i", b"ff 17 0x10 -010\n", ["uint32", "uint32", "int32", "int32"], False),
    ("%f %lf %Lf %Hf", b"0.1 0.1 0.1 0.1\n1e30 1e300 1e4000 2.5\n-0 -1.5e-7 3.14159265358979323846 1e-3\n",
     ["float32", "float64", "float128", "float64"], False),
    ("%s %hs %ls %3c %[a-z]%n.", b"one two three abcdef.\nx y z 123q.\n", ["object"] * 5 + ["int32"], False),
    ("%*s %d %*d %s", b"skip 12 13 w\n", ["int32", "object"], False),
    ("%d;%u;%x;%f;%lf;%n;%s", b"-7;7;ff;0.5;0.1;1,234.5;end\n", ["int32", "uint32", "uint32", "float128", "float64",
                                                                  "float128", "object"], True),
    ("%m;%m", b"12.5;-3.25\n1,000.0001;0\n", ["int64", "int64"], True),
]


def _real48(text):
    """The 6-byte Real nearest the decimal text: 40 significant bits, ties to even."""
    m, e = math.frexp(float(text))
    return math.ldexp(round(m * 2.0 ** 40), e - 40)


def _expected(kind, value):
    if kind == "float128":  # numpy's name for the 80-bit long double
        return np.longdouble(str(value))
    if kind in ("float32", "float64"):
        return np.dtype(kind).type(str(value))
    return value


@pytest.mark.parametrize("pattern, data, dtypes, deformat", KIND_CASES, ids=[c[0] for c in KIND_CASES])
def test_each_directive_kind_gives_its_dtype_and_the_values_the_engine_stores(brindle_scan, pattern, data, dtypes,
                                                                               deformat):
    t = brindle.read_table(data, pattern, deformat=deformat)
    assert [str(t[n].dtype) for n in t.names] == dtypes
    command = brindle_scan(pattern, data, *(["--deformat"] if deformat else []))
    assert command.returncode == 0, command.stderr
    records = [json.loads(line, parse_float=str, parse_int=int) for line in command.stdout.decode().splitlines()]
    assert len(records) == len(t) == t.lines_read
    for k, name in enumerate(t.names):
        column = t[name]
        for row, record in enumerate(records):
            if t.kinds[name] == "currency":
                assert decimal.Decimal(int(column[row])).scaleb(-4) == decimal.Decimal(record[k]), (name, row)
            elif name.endswith("%Hf"):
                # brindle-scan writes a 6-byte Real by the shortest text that reads back to it.
                assert column[row] == _real48(record[k]), (name, row)
            else:
                assert column[row] == _expected(str(column.dtype), record[k]), (name, row)


def test_reads_files_in_order_with_names_and_to_pandas(log_file, tmp_path):
    second = tmp_path / "more.log"
    second.write_text("2026-12-24 00:00:00 PUT /z 204 0 1.25\n")
    t = brindle.read_table([log_file, str(second)], LOG_PATTERN, names=["method", "path", "status", "bytes", "secs"],
                           errors="skip")
    df = t.to_pandas()
    assert list(df.columns) == ["method", "path", "status", "bytes", "secs"]
    assert df["method"].tolist() == ["GET", "POST", "GET", "PUT"]
    assert df["status"].tolist() == [200, 201, 304, 204]
    assert df.dtypes.tolist() == [np.dtype("O"), np.dtype("O"), np.dtype("int32"), np.dtype("int32"),
                                  np.dtype("float64")]
    assert (t.lines_read, t.matched, t.unmatched) == (5, 4, 1)


def test_report_warns_with_the_count_and_the_diagnostics_brindle_scan_gives(log_file, brindle_scan):
    with pytest.warns(brindle.UnmatchedLinesWarning) as caught:
        t = brindle.read_table(log_file, LOG_PATTERN)
    command = brindle_scan(LOG_PATTERN, log_file)
    assert t.diagnostics == [command.stderr.decode()]
    assert str(caught[0].message) == "4 lines read, 3 matched, 1 not matched\n" + command.stderr.decode()
    assert t.diagnostics[0].startswith("%s:3:39: stopped at directive 5 \"%%d\"\n" % log_file)


def test_raise_raises_at_the_first_unmatched_line_with_its_diagnostic(tmp_path):
    path = tmp_path / "n.txt"
    path.write_text("".join("%d\n" % i for i in range(100000)) + "x\n" + "".join("%d\n" % i for i in range(10)))
    with pytest.raises(brindle.UnmatchedLineError) as e:
        brindle.read_table(path, "%d", errors="raise", jobs=4)
    assert str(e.value) == "%s:100001:1: stopped at directive 1 \"%%d\"\nx\n^" % path
    assert (e.value.line, e.value.column, e.value.directive) == (100001, 1, 1)
    assert isinstance(e.value, ValueError)


def test_skip_drops_unmatched_lines_silently(log_file):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        t = brindle.read_table(log_file, LOG_PATTERN, errors="skip")
    assert len(t) == 3 and t.diagnostics == []


@pytest.mark.parametrize("call, error, message", [
    (lambda: brindle.read_table(b"1\n", "%d", errors="ignore"), ValueError,
     "errors must be one of 'report', 'raise', 'skip', not 'ignore'"),
    (lambda: brindle.read_table(b"1\n", "%d %d", names=["a"]), ValueError, "names: 1 given for 2 columns (1:%d, 2:%d)"),
    (lambda: brindle.read_table(b"1\n", "%d", jobs=0), ValueError, "jobs must be at least 1, or None for one per core"),
    (lambda: brindle.read_table("/nonexistent/x.log", "%d"), OSError,
     "Cannot open file /nonexistent/x.log: No such file or directory"),
])
def test_refuses_what_it_cannot_read_saying_why(call, error, message):
    with pytest.raises(error) as e:
        call()
    assert str(e.value) == message


def test_text_that_is_not_utf8_comes_back_byte_for_byte():
    data = b"1 caf\xe9\n2 \xff\xfe\x80\n3 ok\xc3\xa9\n"
    as_str = brindle.read_table(data, "%d %s")
    assert [s.encode("utf-8", "surrogateescape") for s in as_str["2:%s"]] == [b"caf\xe9", b"\xff\xfe\x80", b"ok\xc3\xa9"]
    assert as_str["2:%s"][2] == "ok\u00e9"
    as_bytes = brindle.read_table(data, "%d %s", text="bytes")
    assert as_bytes["2:%s"].tolist() == [b"caf\xe9", b"\xff\xfe\x80", b"ok\xc3\xa9"]


def test_gives_the_same_table_for_any_number_of_jobs():
    data = b"".join(b"%d w%d %d.5\n" % (i, i % 13, i) for i in range(300000))
    one = brindle.read_table(data, "%d %s %lf", jobs=1)
    many = brindle.read_table(data, "%d %s %lf", jobs=6)
    for name in one.names:
        assert np.array_equal(one[name], many[name])
    assert one["1:%d"][-1] == 299999


def test_releases_the_gil_so_another_thread_runs_during_a_long_read():
    data = b"".join(b"%d %d.25 word%d\n" % (i, i, i % 7) for i in range(2000000))
    ticks = []
    done = threading.Event()

    def count():
        while not done.is_set():
            ticks.append(time.perf_counter())

    other = threading.Thread(target=count)
    other.start()
    time.sleep(0.05)
    start = time.perf_counter()
    # No text column: numpy lets the GIL go while it allocates an object array, which would pass this test alone.
    t = brindle.read_table(data, "%d %lf %*s", jobs=1, errors="raise")
    end = time.perf_counter()
    done.set()
    other.join()
    assert len(t) == 2000000
    # The middle of the read, away from the switches at its edges.
    low, high = start + (end - start) * 0.1, end - (end - start) * 0.1
    assert sum(low <= tick <= high for tick in list(ticks)) > 1000


def test_reads_a_file_of_a_hundred_megabytes(tmp_path):
    block = "".join("2026-12-%02d 10:00:%02d GET /p/%d %d %d %.3f\n" % (1 + i % 28, i % 60, i, 200 + i % 5, i, i / 8)
                    for i in range(20000)).encode()
    path = tmp_path / "big.log"
    copies = (100 * 1000 * 1000) // len(block) + 1
    with open(path, "wb") as out:
        for k in range(copies):
            out.write(block)
            if k == copies // 2:
                out.write(b"broken line\n")
    assert path.stat().st_size > 100 * 1000 * 1000
    with pytest.warns(brindle.UnmatchedLinesWarning):
        t = brindle.read_table(path, LOG_PATTERN)
    assert len(t) == 20000 * copies and t.unmatched == 1
    assert t.diagnostics[0] == "%s:%d:12: stopped at directive 3 \"%%s\"\nbroken line\n           ^\n" % (
        path, 20000 * (copies // 2 + 1) + 1)
    status = t["5:%d"]
    assert status.dtype == np.int32 and int(status.astype(np.int64).sum()) == copies * sum(200 + i % 5 for i in range(20000))
    assert t["7:%lf"][20000 * copies - 1] == 19999 / 8 and t["4:%s"][1] == "/p/1"
    assert isinstance(t.to_pandas(), pd.DataFrame)


def test_text_columns_give_each_row_its_own_text_when_texts_repeat_and_when_they_do_not():
    words = ["w%d" % (i * 7919 % 100003) for i in range(150000)] + ["GET", "POST"] * 1000 + ["x" * 40, "x" * 40]
    t = brindle.read_table("".join("%s %d\n" % (w, k) for k, w in enumerate(words)).encode(), "%s %d", jobs=3)
    assert t["1:%s"].tolist() == words
    assert t["2:%d"].tolist() == list(range(len(words)))


@pytest.mark.parametrize("jobs", [1, 4])
@pytest.mark.parametrize("text", ["str", "bytes"])
def test_text_columns_tell_apart_repeated_texts_that_differ_only_inside(jobs, text):
    # Texts of every length up to past the shared ones' limit, each length in variants alike in their
    # first and last eight bytes and differing at one byte between; enough rows for several pieces.
    variants = []
    for n in range(1, 35):
        for k in range(4):
            chars = ["a"] * n
            chars[n // 2] = "bcde"[k]
            variants.append("".join(chars))
    words = [variants[(i * 31) % len(variants)] for i in range(140000)] + ["caf\u00e9", "caf\u00e9"]
    data = "".join("%s %d\n" % (w, k) for k, w in enumerate(words)).encode()
    t = brindle.read_table(data, "%s %d", jobs=jobs, text=text)
    expected = words if text == "str" else [w.encode() for w in words]
    assert t["1:%s"].tolist() == expected
    assert t["2:%d"].tolist() == list(range(len(words)))
