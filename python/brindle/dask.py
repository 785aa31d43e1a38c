"""brindle.dask: read_table on a Dask cluster, each partition a byte range cut at line ends.

    import brindle.dask
    from dask.distributed import Client
    client = Client("tcp://scheduler:8786")        # or none at all, on a laptop
    df = brindle.dask.read_table("s3://logs/2026/12/*.log", "%*s %*s %s %s %d %d %lf", blocksize="64MB")
    df.groupby("4:%s")["6:%d"].sum().compute()
"""

import numpy as np

import brindle

__all__ = ["read_table"]

_DTYPES = {"int8": "i1", "uint8": "u1", "int16": "i2", "uint16": "u2", "int32": "i4", "uint32": "u4",
           "int64": "i8", "uint64": "u8", "currency": "i8", "float32": "f4", "float64": "f8",
           "longdouble": "g", "text": "O"}


def _meta(pattern, deformat, settings, names):
    import pandas
    columns = brindle.compile(pattern, deformat, settings).columns
    column_names = list(names) if names is not None else [name for name, _ in columns]
    if len(column_names) != len(columns):
        raise ValueError("names: %d given for %d columns" % (len(column_names), len(columns)))
    return pandas.DataFrame({n: np.empty(0, dtype=_DTYPES[kind]) for n, (_, kind) in zip(column_names, columns)},
                            columns=column_names)


def _read_block(block, path, pattern, deformat, names, errors, text, settings, jobs):
    table = brindle._read(block, pattern, deformat, jobs, names, errors, text, settings, path)
    return table.to_pandas()


def read_table(urlpath, pattern, *, blocksize="64MB", deformat=False, names=None, errors="report", text="str",
               settings=None, jobs=1, storage_options=None):
    """A dask.dataframe of the lines of urlpath (a path, a glob, a list, or any URL fsspec reads) under
    pattern, as brindle.read_table gives them: one column per storing directive, same names and
    dtypes. Each partition is a block of about blocksize bytes cut at line ends and read by the module
    on the worker (jobs threads each; the default 1 leaves the cores to Dask's own workers). A line's
    diagnostic names the file; its line number counts from the start of its block."""
    from dask import delayed
    from dask.bytes import read_bytes
    import dask.dataframe as dd

    meta = _meta(pattern, deformat, settings, names)
    _, blocks, paths = read_bytes(urlpath, delimiter=b"\n", blocksize=blocksize, sample=False, include_path=True,
                                  **(storage_options or {}))
    read = delayed(_read_block, pure=True)
    parts = [read(block, path, pattern, deformat, names, errors, text, settings, jobs)
             for file_blocks, path in zip(blocks, paths) for block in file_blocks]
    if not parts:
        return dd.from_pandas(meta, npartitions=1)
    return dd.from_delayed(parts, meta=meta)
