"""brindle.scan, brindle.deformat and brindle.compile: values as Python objects, where input and pattern stopped."""
import decimal
import threading

import numpy as np
import pytest

import brindle


@pytest.mark.parametrize("text, pattern, values, count, input_stop, pattern_stop", [
    ("12 March", "%d %s", [12, "March"], 2, 8, 5),
    ("x=1.5 y=-2", "x=%lf y=%d", [1.5, -2], 2, 10, 10),
    ("12 apples, 7 pears", "%d apples, %d plums", [12, 7], 2, 14, 15),   # at "ears" and "lums"
    ("", "%d", [], -1, 0, 2),
    ("255 ff 17", "%Hu %hx %o", [255, 255, 15], 3, 9, 10),
    ("-1 300", "%Hd %Hd", [-1, 44], 2, 6, 7),
    ("abc", "%2c%n", ["ab", 2], 1, 2, 5),
    ("skip 5", "%*s %d", [5], 1, 6, 6),
    ("caf\u00e9 42", "%s %d", ["caf\u00e9", 42], 2, 7, 5),
])
def test_scan_gives_the_values_stored_and_where_input_and_pattern_stopped(text, pattern, values, count, input_stop,
                                                                           pattern_stop):
    r = brindle.scan(text, pattern)
    assert (r.values, r.count, r.input_stop, r.pattern_stop) == (values, count, input_stop, pattern_stop)


def test_scan_keeps_the_real_sizes_and_gives_bytes_for_bytes():
    r = brindle.scan(b"0.1 0.1 0.1 \xff", "%f %lf %Lf %s")
    assert r.values[0] == float(np.float32(0.1))
    assert r.values[1] == 0.1
    assert isinstance(r.values[2], np.longdouble) and r.values[2] == np.longdouble("0.1")
    assert r.values[3] == b"\xff"


def test_scan_keeps_bytes_that_are_not_utf8_as_lone_surrogates_of_a_str():
    text = b"id \xe9t\xe9".decode("utf-8", "surrogateescape")
    r = brindle.scan(text, "id %s")
    assert r.values[0].encode("utf-8", "surrogateescape") == b"\xe9t\xe9"


def test_deformat_reads_with_the_settings_given_and_currency_as_decimal():
    german = {"decimal_separator": ",", "thousand_separator": ".", "currency_string": "EUR",
              "currency_format": 3, "neg_curr_format": 8}
    r = brindle.deformat("1.234,5 -7,25 EUR 12", "%n %M %d", german)
    assert r.values == [np.longdouble("1234.5"), decimal.Decimal("-7.2500"), 12]
    assert r.count == 3
    assert brindle.deformat("7 x 1,234.50", "%d x %n").values == [7, np.longdouble("1234.5")]


@pytest.mark.parametrize("settings, message", [
    ({"decimal_separator": ",,"}, "settings: decimal_separator must be one character"),
    ({"neg_curr_format": 16}, "settings: neg_curr_format must be from 0 to 15"),
    ({"colour": 1}, "settings: unknown setting 'colour'"),
])
def test_deformat_refuses_settings_it_cannot_use(settings, message):
    with pytest.raises(ValueError) as e:
        brindle.deformat("1", "%d", settings)
    assert str(e.value) == message


@pytest.mark.parametrize("pattern, deformat, message", [
    ("%d %q", False, 'pattern: directive 2 "%q" is invalid\n  %d %q\n      ^'),
    ("%d %[abc", False, "pattern: directive 2 \"%[abc\": the scan set has no closing ']'\n  %d %[abc\n     ^"),
    ("%m", False, 'pattern: directive 1 "%m": the scanf engine reads no currency amounts (DeFormat does)\n  %m\n   ^'),
    ("%*d", True, "pattern: directive 1 \"%*d\": a '*' takes its number from the argument list, and a table has none;"
                  " write the number itself\n  %*d\n   ^"),
])
def test_a_pattern_that_cannot_run_raises_value_error_with_the_directive_and_a_caret(pattern, deformat, message):
    with pytest.raises(ValueError) as e:
        brindle.compile(pattern, deformat)
    assert str(e.value) == message
    with pytest.raises(ValueError):
        brindle.read_table(b"1\n", pattern, deformat=deformat)


def test_an_overflowing_real_raises_overflow_error():
    with pytest.raises(OverflowError, match="^Floating point overflow$"):
        brindle.scan("1e999", "%lf")


def test_compile_lists_the_directives_and_runs_many_times():
    p = brindle.compile("%d %*s %5[a-z]")
    assert [(d["number"], d["text"], d["stores"], d["argument"]) for d in p.directives] == [
        (1, "%d", True, 0), (2, "%*s", False, -1), (3, "%5[a-z]", True, 1)]
    assert p.columns == [("1:%d", "int32"), ("3:%5[a-z]", "text")]
    assert [p.scan(line).values for line in ["1 x abcdefg", "2 y zz"]] == [[1, "abcde"], [2, "zz"]]


def test_scan_lines_reads_an_iterable_of_lines_into_a_table():
    t = brindle.compile("%d,%lf").scan_lines(["1,2.5\n", "2,x", b"3,4"], errors="skip")
    assert t.names == ["1:%d", "2:%lf"]
    assert t["1:%d"].tolist() == [1, 3] and t["1:%d"].dtype == np.int32
    assert t["2:%lf"].tolist() == [2.5, 4.0]
    assert (t.lines_read, t.unmatched) == (3, 1)
    with pytest.raises(ValueError, match="one line per item"):
        brindle.compile("%d").scan_lines(["1\n2"])


def test_one_compiled_pattern_serves_several_threads():
    p = brindle.compile("%d %s")
    failures = []

    def work(k):
        for i in range(2000):
            if p.scan("%d w%d" % (i, k)).values != [i, "w%d" % k]:
                failures.append((k, i))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_the_functions_have_help_text():
    for f in (brindle.scan, brindle.deformat, brindle.compile, brindle.read_table, brindle.Pattern.scan_lines):
        assert f.__doc__ and len(f.__doc__.splitlines()) >= 3, f.__name__
    from brindle import dask as on_dask
    assert "partition" in on_dask.read_table.__doc__
