"""The Python guide's example (docs/python.md) runs, prints what the guide shows and draws its picture."""

import os
import re
import subprocess
import sys

from conftest import SOURCE_DIR


def readme_example():
    """The first python block of docs/python.md that is followed by its output block."""
    text = (SOURCE_DIR / "docs" / "python.md").read_text()
    found = re.search(r"```python\n(.*?)```\n\n```\n(.*?)```\n", text, re.S)
    assert found, "no python block followed by its output in docs/python.md"
    return found.group(1), found.group(2)


def test_readme_example(tmp_path):
    code, output = readme_example()
    environment = dict(os.environ, MPLBACKEND="Agg", MPLCONFIGDIR=str(tmp_path / "matplotlib"))
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, env=environment, capture_output=True,
                          text=True, check=False, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout == output
    picture = tmp_path / "python_frontier.png"
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
