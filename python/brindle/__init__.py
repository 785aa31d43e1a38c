"""Brindle: values read out of text under C scanf or DeFormat patterns, into Python values and numpy columns.

    >>> import brindle
    >>> brindle.scan("12 March", "%d %s").values
    [12, 'March']
    >>> t = brindle.read_table("access.log", "%*s %*s %s %s %d %d %lf")
    >>> t["5:%d"]                    # one numpy array per storing directive
    >>> t.to_pandas()                # a DataFrame of the same columns

The patterns are C's scanf directives (%d %i %o %u %x %e %f %g %c %s %[...] %n, '*', widths and the
size modifiers H h l L ll) or, with deformat=True, the directives of the library's Format (%d %u %x
%e %f %g %n %m %M %s %c %[...], argument indexes), read with the locale settings given.

Each storing directive gives a value of its type: integers at their size and sign (%Hd int8, %hd
int16, %d int32, %lld int64; u, o, x and p unsigned), reals at their size (scanf %f float32, %lf
float64, %Lf longdouble, %Hf float64; DeFormat %f, %n longdouble unless sized), currency (%m, %M)
as ten-thousandths in int64 columns (a Decimal from scan()), texts as str (bytes that are not
UTF-8 kept as lone surrogates, so text.encode("utf-8", "surrogateescape") gives them back) or bytes.

The scanning runs in C++ with the GIL released.
"""

import functools
import os
import warnings

from . import _brindle

__all__ = ["scan", "deformat", "compile", "read_table", "Pattern", "ScanResult", "Table", "UnmatchedLineError",
           "UnmatchedLinesWarning"]


class UnmatchedLineError(ValueError):
    """A line did not match the pattern (read_table with errors="raise").

    The message is the line's diagnostic as brindle-scan shows it: "file:line:column: stopped at
    directive 5 "%d"", the line and a caret. .source, .line, .column and .directive hold its parts.
    """

    def __init__(self, diagnostic, source, line, column, directive):
        super().__init__(diagnostic.rstrip("\n"))
        self.source, self.line, self.column, self.directive = source, line, column, directive


class UnmatchedLinesWarning(UserWarning):
    """Some lines did not match the pattern (read_table with errors="report"): how many, and the first few."""


ScanResult = _brindle.ScanResult


class Pattern(_brindle.Pattern):
    """A pattern read once, to be run many times: brindle.compile(pattern, deformat=False, settings=None).

    .directives lists every directive (number, text, offset, width, whether it stores, argument);
    .columns the storing ones with the column name and type read_table gives them;
    .scan(text) runs it over one text; .scan_lines(lines) over many, into a Table.
    """

    def __init__(self, pattern, deformat=False, settings=None):
        super().__init__(pattern, deformat, settings)
        self._settings = settings
        self.pattern = pattern
        # Found before the class's method: the per-line call goes straight to C++.
        self.scan = self.bound_scan()

    @property
    def directives(self):
        return super().directives()

    @property
    def columns(self):
        return [(name, kind) for name, _, kind in super().columns()]

    def scan_lines(self, lines, *, jobs=None, names=None, errors="report", text="str"):
        """Runs the pattern over each line of an iterable (str or bytes, a trailing line end dropped) and
        returns a Table of the lines that matched, as read_table does for a file; jobs, names,
        errors and text as for read_table.

            >>> brindle.compile("%d,%lf").scan_lines(["1,2.5", "2,4"])["1:%d"]
            array([1, 2], dtype=int32)
        """
        parts = []
        for line in lines:
            b = line.encode("utf-8", "surrogateescape") if isinstance(line, str) else bytes(line)
            if b.endswith(b"\n"):
                b = b[:-1]
            if b"\n" in b:
                raise ValueError("scan_lines: an item holds a line end inside it; give one line per item")
            parts.append(b)
        data = b"\n".join(parts) + (b"\n" if parts else b"")
        return _read(data, self.pattern, self.deformat, jobs, names, errors, text, self._settings, "(lines)")

    def __repr__(self):
        return "brindle.compile(%r%s)" % (self.pattern, ", deformat=True" if self.deformat else "")


@functools.lru_cache(maxsize=128)
def _cached(pattern, deformat):
    return Pattern(pattern, deformat)


def compile(pattern, deformat=False, settings=None):  # noqa: A001 - the name re uses
    """Reads pattern once and returns a Pattern to run many times (deformat and settings as for
    deformat()). Raises ValueError, naming the directive and showing a caret under it, for a pattern
    no text could match to its end (%q, an unclosed %[, %m for scanf):

        >>> p = brindle.compile("%d-%d")
        >>> [p.scan(s).values for s in ["3-7", "10-12"]]
        [[3, 7], [10, 12]]
    """
    return Pattern(pattern, deformat, settings)


def scan(text, pattern):
    """Scans text (str or bytes) under a C scanf pattern, as sscanf does, and returns a ScanResult:
    the values stored, the count, and how far input and pattern were read.

        >>> brindle.scan("x=1.5 y=-2", "x=%lf y=%d").values
        [1.5, -2]
    """
    return _cached(pattern, False).scan(text)


def deformat(text, pattern, settings=None):
    """Scans text under a DeFormat pattern (the directives of Format) and returns a ScanResult.

    settings, a dict, overrides the library's locale settings for this call: decimal_separator,
    thousand_separator (one character each), currency_string, currency_format (0-3),
    neg_curr_format (0-15), currency_decimals.

        >>> brindle.deformat("1.234,5", "%n", {"decimal_separator": ",", "thousand_separator": "."}).values
        [1234.5]
    """
    if settings is None:
        return _cached(pattern, True).scan(text)
    return Pattern(pattern, True, settings).scan(text)


class Table:
    """Columns read by read_table: a mapping of column name to numpy array, in pattern order.

    .names, .dtypes, len(table) (rows: the lines that matched), .lines_read, .matched, .unmatched,
    .diagnostics (the first unmatched lines, each as brindle-scan shows it), .summary, .to_pandas().
    """

    def __init__(self, names, arrays, kinds, lines_read, matched, diagnostics, summary):
        self.names = list(names)
        self.columns = dict(zip(self.names, arrays))
        self.kinds = dict(zip(self.names, kinds))
        self.lines_read, self.matched = lines_read, matched
        self.unmatched = lines_read - matched
        self.diagnostics = diagnostics
        self.summary = summary

    def __getitem__(self, name):
        if isinstance(name, int):
            name = self.names[name]
        return self.columns[name]

    def __iter__(self):
        return iter(self.names)

    def __len__(self):
        return self.matched

    @property
    def dtypes(self):
        return {n: a.dtype for n, a in self.columns.items()}

    def to_pandas(self):
        """The columns as a pandas.DataFrame (needs pandas), their dtypes kept."""
        import pandas
        return pandas.DataFrame({n: self.columns[n] for n in self.names}, columns=self.names, copy=False)

    def __repr__(self):
        return "<brindle.Table %d rows: %s; %s>" % (self.matched, ", ".join(
            "%s %s" % (n, self.kinds[n]) for n in self.names), self.summary)


_ERRORS = ("report", "raise", "skip")
_TEXTS = ("str", "bytes")


def _read(source, pattern, deformat, jobs, names, errors, text, settings, name, max_diagnostics=20):
    if errors not in _ERRORS:
        raise ValueError("errors must be one of %s, not %r" % (", ".join(map(repr, _ERRORS)), errors))
    if text not in _TEXTS:
        raise ValueError("text must be one of %s, not %r" % (", ".join(map(repr, _TEXTS)), text))
    if jobs is None:
        jobs = 0
    elif jobs < 1:
        raise ValueError("jobs must be at least 1, or None for one per core")
    r = _brindle.read_table(source, pattern, bool(deformat), int(jobs), errors, text == "str", settings, name,
                            max_diagnostics)
    stops = r["stops"]
    if errors == "raise" and stops:
        source_name, line, column, directive, diagnostic = stops[0]
        raise UnmatchedLineError(diagnostic, source_name, line, column, directive)
    column_names = r["names"]
    if names is not None:
        names = list(names)
        if len(names) != len(column_names):
            raise ValueError("names: %d given for %d columns (%s)" % (len(names), len(column_names),
                                                                      ", ".join(column_names)))
        column_names = names
    table = Table(column_names, r["arrays"], r["types"], r["lines_read"], r["matched"],
                  [s[4] for s in stops], r["summary"])
    if errors == "report" and table.unmatched:
        shown = "".join(table.diagnostics)
        more = table.unmatched - len(table.diagnostics)
        warnings.warn(UnmatchedLinesWarning("%s\n%s%s" % (table.summary, shown, "... and %d more\n" % more
                                                          if more > 0 else "")), stacklevel=3)
    return table


def read_table(paths, pattern, *, deformat=False, jobs=None, names=None, errors="report", text="str",
               settings=None):
    """Reads every line of the files under one pattern into typed columns, one per storing directive.

    paths: a path, a list of paths, or a bytes-like object holding the lines themselves.
    pattern: C scanf directives, or DeFormat's with deformat=True (settings as for deformat()).
    jobs: threads (None: one per core); the table is the same for any number.
    names: column names instead of "3:%d" (the directive's number and text).
    errors: what becomes of a line that does not match: "report" (counted and warned of with the
      first diagnostics: UnmatchedLinesWarning), "raise" (UnmatchedLineError at the first, with its
      diagnostic) or "skip" (dropped silently). The table holds the lines that matched.
    text: "str" (lone surrogates for bytes that are not UTF-8) or "bytes" for text columns.

    Returns a Table: numpy arrays by column name, .to_pandas(), .unmatched, .diagnostics.
    Raises ValueError for a pattern no line could match, OSError for a file it cannot read.
    """
    if isinstance(paths, (bytes, bytearray, memoryview)):
        return _read(paths, pattern, deformat, jobs, names, errors, text, settings, "(buffer)")
    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    paths = [os.fsdecode(p) for p in paths]
    return _read(paths, pattern, deformat, jobs, names, errors, text, settings, "")
