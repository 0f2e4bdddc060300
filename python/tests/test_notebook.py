"""The tutorial notebook (docs/tutorial.ipynb) runs from top to bottom in a Jupyter kernel, so it never
goes stale, and its progress bars are drawn in the notebook, never on the kernel's standard error."""

import json
import os
import sys

import pytest

from conftest import SOURCE_DIR

NOTEBOOK = SOURCE_DIR / "docs" / "tutorial.ipynb"


def test_tutorial_runs(tmp_path):
    nbformat = pytest.importorskip("nbformat")
    nbclient = pytest.importorskip("nbclient")
    pytest.importorskip("ipykernel")
    # A kernel of this interpreter, and every folder Jupyter, IPython and matplotlib write to, in tmp_path.
    spec = tmp_path / "jupyter" / "kernels" / "python3"
    spec.mkdir(parents=True)
    (spec / "kernel.json").write_text(json.dumps({
        "argv": [sys.executable, "-m", "ipykernel_launcher", "-f", "{connection_file}"],
        "display_name": "Python 3", "language": "python"}))
    kernel_stderr = tmp_path / "kernel_stderr"
    environment = {"JUPYTER_PATH": str(tmp_path / "jupyter"), "JUPYTER_CONFIG_DIR": str(tmp_path / "config"),
                   "JUPYTER_RUNTIME_DIR": str(tmp_path / "runtime"), "JUPYTER_DATA_DIR": str(tmp_path / "jupyter"),
                   "IPYTHONDIR": str(tmp_path / "ipython"), "MPLCONFIGDIR": str(tmp_path / "matplotlib"),
                   "MPLBACKEND": "module://matplotlib_inline.backend_inline", "TMPDIR": str(tmp_path),
                   "HOME": str(tmp_path), "PYDEVD_DISABLE_FILE_VALIDATION": "1", "TERM": "xterm"}
    saved = {name: os.environ.get(name) for name in environment}
    os.environ.update(environment)
    try:
        notebook = nbformat.read(NOTEBOOK, as_version=4)
        assert not any(cell.get("outputs") for cell in notebook.cells), "the committed notebook carries outputs"
        with open(kernel_stderr, "wb") as stderr:
            client = nbclient.NotebookClient(notebook, timeout=120, kernel_name="python3",
                                             resources={"metadata": {"path": str(tmp_path)}})
            client.execute(stderr=stderr)  # the kernel process's own descriptor 2
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
    outputs = [output for cell in notebook.cells if cell.cell_type == "code" for output in cell.outputs]
    assert not [output for output in outputs if output.output_type == "error"]
    bars = [output.text for output in outputs if output.output_type == "stream" and output.name == "stderr"]
    assert sum("100%" in text for text in bars) >= 2, bars
    assert sum("image/png" in output.get("data", {}) for output in outputs) >= 2
    written = kernel_stderr.read_bytes()  # the library's own bar would land here
    assert b"\x1b[" not in written and b"points/s" not in written, written
