"""The README's Python and Dask examples, run as written: each python block's output is the text block after it;
and its Spark example's command, run as RDD.pipe runs it."""
import contextlib
import io
import os
import re
import shlex
import subprocess

import pytest

from conftest import LOG_LINES, LOG_PATTERN, scan_command

README = os.path.join(os.environ.get("BRINDLE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                      "README.md")


def python_examples():
    text = open(README, encoding="utf-8").read()
    section = text[text.index("\n## Python: import brindle\n"):]
    section = section[:section.index("\n## ", 1)]
    return re.findall(r"```python\n(.*?)```\n\n```text\n(.*?)```", section, re.S)


def test_the_readme_has_python_and_dask_examples():
    examples = python_examples()
    assert len(examples) >= 5
    assert any("brindle.dask" in code for code, _ in examples)
    assert any("Client(" in code for code, _ in examples)


def test_each_readme_example_prints_what_the_readme_shows(tmp_path, monkeypatch):
    from dask.distributed import LocalCluster
    monkeypatch.chdir(tmp_path)
    (tmp_path / "access.log").write_text(LOG_LINES)
    (tmp_path / "logs").mkdir()
    (tmp_path / "logs" / "day1.log").write_text("".join(LOG_LINES.splitlines(True)[:3]))
    namespace = {}
    with LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=None) as cluster:
        for code, expected in python_examples():
            code = code.replace('"tcp://scheduler:8786"', repr(cluster.scheduler_address))
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                exec(compile(code, README, "exec"), namespace)
            assert out.getvalue() == expected, code


def test_the_spark_example_runs_brindle_scan_as_rdd_pipe_runs_it():
    """RDD.pipe splits its command with shlex and writes each element and a line end to the
    process; each line it prints is an element of the result, which the example splits at tabs."""
    scan = scan_command()
    if scan is None:
        pytest.skip("brindle-scan is not part of this build")
    text = open(README, encoding="utf-8").read()
    section = text[text.index("\n### More than one machine: Hadoop Streaming and Spark\n"):]
    section = section[:section.index("\n## ", 1)]
    block = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    argv = shlex.split(re.search(r'lines\.pipe\("(.*?)"\)', block).group(1))
    assert argv == ["brindle-scan", "-q", "-j1", LOG_PATTERN]
    # Scala's form of the same command, a sequence of its words.
    scala = re.search(r"lines\.pipe\(Seq\((.*?)\)\)", section).group(1)
    assert [word.strip().strip('"') for word in scala.split(",")] == argv

    env = dict(os.environ, PATH=os.path.dirname(scan) + os.pathsep + os.environ.get("PATH", ""))
    elements = "".join(line + "\n" for line in LOG_LINES.splitlines())
    piped = subprocess.run(argv, input=elements, capture_output=True, text=True, env=env)
    assert piped.returncode == 1
    fields = [record.rstrip("\n").split("\t") for record in piped.stdout.splitlines(True)]
    alone = subprocess.run([scan, "-q", "-j1", LOG_PATTERN], input=LOG_LINES, capture_output=True, text=True)
    assert fields == [record.split("\t") for record in alone.stdout.splitlines()]
    assert len(fields) == 3 and fields[0] == ["GET", "/a/b", "200", "5123", "0.0042"]
