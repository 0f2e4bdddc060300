"""How `scan` and `frontier` show their progress: the library's own bar on the process's standard
error, a bar drawn through Python's sys.stderr (tqdm's, a widget in a notebook where ipywidgets is
installed, or a plain text line redrawn with carriage returns), or a caller's function of (done, total).
"""

import sys

import numpy as np


class _TextBar:
    """A one-line bar on a text stream, redrawn in place with a carriage return (which a notebook's
    output area and a terminal both honour); written only when the text changes."""

    width = 30

    def __init__(self, description, unit, stream):
        self._description = description
        self._unit = unit
        self._stream = stream
        self._shown = None

    def __call__(self, done, total):
        share = done / total if total else 1.0
        filled = int(share * self.width)
        text = "\r{} [{}{}] {:5.1f}%  {}/{} {}".format(self._description, "#" * filled, "." * (self.width - filled),
                                                       100.0 * share, done, total, self._unit)
        if text != self._shown:
            self._stream.write(text)
            self._stream.flush()
            self._shown = text

    def close(self):
        if self._shown is not None:
            self._stream.write("\n")
            self._stream.flush()


class _TqdmBar:
    """tqdm's bar: its notebook widget inside a Jupyter kernel when ipywidgets is there, else its text bar."""

    def __init__(self, tqdm, description, unit):
        self._tqdm = tqdm
        self._description = description
        self._unit = unit
        self._bar = None

    def __call__(self, done, total):
        if self._bar is None:
            self._bar = self._tqdm(total=total, desc=self._description, unit=self._unit)
        self._bar.update(done - self._bar.n)

    def close(self):
        if self._bar is not None:
            self._bar.close()


def _in_notebook():
    """Whether this is a Jupyter kernel (IPython's kernel application is running)."""
    ipython = sys.modules.get("IPython")
    try:
        return ipython is not None and "IPKernelApp" in ipython.get_ipython().config
    except Exception:  # no IPython shell running
        return False


def _tqdm_class():
    """tqdm's notebook bar inside a kernel with ipywidgets, its text bar otherwise; None without tqdm."""
    try:
        import tqdm.std
    except ImportError:
        return None
    if _in_notebook():
        try:
            import tqdm.notebook

            if tqdm.notebook.IProgress is not None:
                return tqdm.notebook.tqdm
        except ImportError:
            pass
    return tqdm.std.tqdm


class Progress:
    """What one call shows: `native` (the library draws its bar on the process's standard error) or
    `report`, None or a function of (done, total) called about every 100 ms and once at the end."""

    def __init__(self, progress, description, unit, native_bar):
        self.native = False
        self.report = None
        self._bar = None
        if callable(progress):
            self.report = progress
            return
        if not isinstance(progress, (bool, np.bool_)) and progress is not None:
            raise TypeError("progress: expected True, False or a function of (done, total), got {!r}".format(progress))
        if not progress:
            return
        # The library's bar writes to descriptor 2: right when Python's sys.stderr is still that stream.
        # In a notebook (or under a redirection of sys.stderr) it would land on the server's terminal.
        if native_bar and sys.stderr is not None and sys.stderr is sys.__stderr__:
            self.native = True
            return
        tqdm = _tqdm_class()
        self._bar = _TqdmBar(tqdm, description, unit) if tqdm is not None else _TextBar(description, unit, sys.stderr)
        self.report = self._bar

    def close(self):
        if self._bar is not None:
            self._bar.close()
