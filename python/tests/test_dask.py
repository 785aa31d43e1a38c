"""brindle.dask.read_table: partitions cut at line ends, read on a real cluster of two worker processes."""
import numpy as np
import pandas as pd
import pytest

import brindle
import brindle.dask

PATTERN = "%*s %*s %s %s %d %d %lf"


@pytest.fixture(scope="module")
def logs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("logs")
    for day in range(3):
        lines = ["2026-12-%02d 10:%02d:%02d %s /p/%d %d %d %.4f\n" % (
            day + 1, i // 60 % 60, i % 60, ["GET", "POST", "PUT"][i % 3], i, 200 + i % 4, i * 7 + day, i / 16)
            for i in range(4000)]
        lines[1234] = "2026-12-%02d 10:00:00 GET /favicon.ico - 0 0.0001\n" % (day + 1)
        (folder / ("day%d.log" % day)).write_text("".join(lines))
    return folder


def _single_machine(logs):
    paths = sorted(str(p) for p in logs.glob("*.log"))
    return brindle.read_table(paths, PATTERN, errors="skip").to_pandas()


def test_gives_on_a_local_cluster_of_two_worker_processes_what_read_table_gives(logs):
    from dask.distributed import Client, LocalCluster
    with LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        df = brindle.dask.read_table(str(logs / "*.log"), PATTERN, blocksize=20000, errors="skip")
        assert df.npartitions > 6
        result = df.compute()
    expected = _single_machine(logs)
    assert len(result) == len(expected) == 3 * 3999
    assert result.dtypes.tolist() == expected.dtypes.tolist()
    pd.testing.assert_frame_equal(result.reset_index(drop=True), expected)


def test_cuts_blocks_at_line_ends_whatever_the_block_size(logs):
    import dask
    expected = _single_machine(logs)
    with dask.config.set(scheduler="synchronous"):
        for blocksize in (97, 4096, "1MB"):
            df = brindle.dask.read_table(str(logs / "*.log"), PATTERN, blocksize=blocksize, errors="skip",
                                         names=list("abcde"))
            result = df.compute().reset_index(drop=True)
            assert list(result.columns) == list("abcde")
            assert np.array_equal(result["c"].to_numpy(), expected["5:%d"].to_numpy()), blocksize
            assert result["b"].tolist() == expected["4:%s"].tolist()


def test_raises_in_the_partition_that_holds_an_unmatched_line(logs):
    import dask
    with dask.config.set(scheduler="synchronous"):
        df = brindle.dask.read_table(str(logs / "day0.log"), PATTERN, blocksize="1MB", errors="raise")
        with pytest.raises(brindle.UnmatchedLineError) as e:
            df.compute()
    assert str(e.value).startswith("%s:1235:39: stopped at directive 5 \"%%d\"" % (logs / "day0.log"))
