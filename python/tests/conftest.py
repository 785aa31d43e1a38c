"""Shared pieces of the brindle module's suites: the command-line tool to check against, and sample lines."""
import os
import shutil
import subprocess

import pytest

LOG_PATTERN = "%*s %*s %s %s %d %d %lf"
LOG_LINES = (
    "2026-12-23 17:47:37 GET /a/b 200 5123 0.0042\n"
    "2026-12-23 17:47:38 POST /api/v1/users 201 87 0.0153\n"
    "2026-12-23 17:47:38 GET /favicon.ico - 0 0.0001\n"
    "2026-12-23 17:47:39 GET /img/logo.png 304 0 0.0003\n"
)


def scan_command():
    """The built brindle-scan, or None when this build has none."""
    path = os.environ.get("BRINDLE_SCAN")
    return path if path and os.path.exists(path) else None


@pytest.fixture
def brindle_scan():
    path = scan_command()
    if path is None:
        pytest.skip("brindle-scan is not part of this build")

    def run(pattern, path_or_data, *options):
        args = [path, "-q", "-j1", "--output=jsonl", *options, pattern]
        if isinstance(path_or_data, bytes):
            return subprocess.run(args, input=path_or_data, capture_output=True)
        return subprocess.run(args + [str(path_or_data)], capture_output=True)

    return run


@pytest.fixture
def log_file(tmp_path):
    path = tmp_path / "access.log"
    path.write_text(LOG_LINES)
    return path
