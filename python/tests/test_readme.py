"""The README's Python and Dask examples, run as written: each python block's output is the text block after it."""
import contextlib
import io
import os
import re

import pytest

from conftest import LOG_LINES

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
