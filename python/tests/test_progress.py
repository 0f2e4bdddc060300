"""progress=: a function gets (done, total); True draws a bar through sys.stderr (tqdm's, or a plain
text line without tqdm) wherever sys.stderr is not the process's own standard error, as in a
notebook, and never writes to descriptor 2 then."""

import os
import subprocess
import sys

import pytest

import vpscan
from vpscan import _progress

SCAN = {"points": 40, "slots": 200, "threads": 1}
FRONTIER = {"slots": 3, "vp_range": (0.0, 0.0834), "tolerance": 1e-4, "threads": 1}


@pytest.mark.parametrize("call, arguments, total", [(vpscan.scan, SCAN, 40 * 40), (vpscan.frontier, FRONTIER, 3)])
def test_a_function_gets_done_and_total(call, arguments, total):
    calls = []
    call(progress=lambda done, count: calls.append((done, count)), **arguments)
    assert calls and calls[-1] == (total, total)
    assert all(count == total for _, count in calls)
    assert [done for done, _ in calls] == sorted(done for done, _ in calls)


class Stop(Exception):
    pass


@pytest.mark.parametrize("call, arguments", [(vpscan.scan, {"points": 1000, "threads": 2}),
                                             (vpscan.frontier, {"slots": 1000, "tolerance": 1e-11, "threads": 2})])
def test_an_exception_of_the_function_stops_the_work(call, arguments):
    def stop(done, total):
        raise Stop(done)

    with pytest.raises(Stop):
        call(progress=stop, **arguments)


@pytest.mark.parametrize("call, arguments, unit", [(vpscan.scan, SCAN, "units"), (vpscan.frontier, FRONTIER, "slots")])
def test_the_text_bar_without_tqdm(monkeypatch, capsys, call, arguments, unit):
    monkeypatch.setattr(_progress, "_tqdm_class", lambda: None)
    call(progress=True, **arguments)
    captured = capsys.readouterr()
    assert captured.out == ""
    last = captured.err.split("\r")[-1]
    assert last.endswith("100.0%  {0}/{0} {1}\n".format(arguments.get("points", 40) ** 2 if call is vpscan.scan else 3,
                                                         unit))
    assert "\x1b" not in captured.err


def test_tqdm_bar(capsys):
    pytest.importorskip("tqdm")
    vpscan.frontier(progress=True, **FRONTIER)
    assert "100%" in capsys.readouterr().err


def test_no_bytes_on_descriptor_2_when_sys_stderr_is_elsewhere(tmp_path):
    # A child whose sys.stderr is a Python stream (as a notebook's is) but whose descriptor 2 is a file.
    code = ("import io, sys, vpscan\n"
            "sys.stderr = io.StringIO()\n"
            "vpscan.scan(points=30, slots=100, threads=1, progress=True)\n"
            "vpscan.frontier(slots=2, vp_range=(0.0, 0.0834), tolerance=1e-4, progress=True)\n"
            "sys.stdout.write(sys.stderr.getvalue())\n")
    with open(tmp_path / "fd2", "wb") as fd2:
        done = subprocess.run([sys.executable, "-c", code], stdout=subprocess.PIPE, stderr=fd2, check=True,
                              env=dict(os.environ, TERM="xterm"))
    assert (tmp_path / "fd2").read_bytes() == b""
    assert done.stdout.count(b"100%") >= 2


def test_tqdm_notebook_bar_inside_a_kernel_with_widgets(monkeypatch):
    tqdm = pytest.importorskip("tqdm")
    import tqdm.notebook
    import tqdm.std

    monkeypatch.setattr(_progress, "_in_notebook", lambda: True)
    monkeypatch.setattr(tqdm.notebook, "IProgress", object())
    assert _progress._tqdm_class() is tqdm.notebook.tqdm
    # Without ipywidgets tqdm's notebook bar cannot draw: its text bar, under the cell all the same.
    monkeypatch.setattr(tqdm.notebook, "IProgress", None)
    assert _progress._tqdm_class() is tqdm.std.tqdm
    monkeypatch.setattr(_progress, "_in_notebook", lambda: False)
    monkeypatch.setattr(tqdm.notebook, "IProgress", object())
    assert _progress._tqdm_class() is tqdm.std.tqdm
