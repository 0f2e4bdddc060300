"""The README's Python example runs, prints what the README shows and draws its picture."""

import os
import re
import subprocess
import sys

from conftest import SOURCE_DIR


def readme_example():
    """The first python block of the README's Python section, and the output block after it."""
    text = (SOURCE_DIR / "README.md").read_text()
    section = text[text.index("\n## Python\n"):]
    found = re.search(r"```python\n(.*?)```\n\n```\n(.*?)```\n", section, re.S)
    assert found, "no python block followed by its output in the README's Python section"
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
