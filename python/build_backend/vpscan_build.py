"""The build backend of `pip install .` and `pip wheel .` (PEP 517), in the source tree.

It configures the project's CMake build for the running interpreter with only the Python module on,
builds the module, installs CMake's `python` component into a scratch prefix and packs that folder
into a wheel with its dist-info. So the module is compiled from the tree's own sources with the flags
of every other build (-ffp-contract=off, no fast-math), and the files of the wheel are those of
`cmake --install --component python`. It needs the standard library (tomllib: Python 3.11), CMake
and a compiler, and the packages the CMake build of the module needs; it asks pip for nothing.

The build folder is build/pip-<interpreter tag> in the source tree, kept between builds so that a
second build only compiles what changed. The config setting `build-dir` (pip's `--config-settings
build-dir=DIR`) or the environment variable VPSCAN_BUILD_DIR names another: a folder that is already
configured for this interpreter, such as a CMake build with the module, is built and packed as it
is, without configuring it again.
"""

import base64
import csv
import hashlib
import io
import os
import pathlib
import re
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

SOURCE = pathlib.Path(__file__).resolve().parents[2]
NAME = "vpscan"


def _project():
    """The [project] table of pyproject.toml."""
    import tomllib

    with open(SOURCE / "pyproject.toml", "rb") as stream:
        return tomllib.load(stream)["project"]


def _version():
    """The project's version, from the project() call of the top CMakeLists.txt."""
    text = (SOURCE / "CMakeLists.txt").read_text()
    found = re.search(r"project\(\s*vpscan\s+VERSION\s+([0-9.]+)", text)
    if not found:
        raise RuntimeError("CMakeLists.txt: no project(vpscan VERSION ...)")
    return found.group(1)


def _tag():
    """The wheel's tag for the running interpreter: its extension module is built for it alone."""
    interpreter = "cp{}{}".format(*sys.version_info[:2])
    if sys.implementation.name != "cpython":
        raise RuntimeError("the module is built for CPython only, not " + sys.implementation.name)
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "{}-{}{}-{}".format(interpreter, interpreter, sys.abiflags, platform)


def _metadata():
    """The text of the METADATA file (core metadata 2.1)."""
    project = _project()
    lines = ["Metadata-Version: 2.1", "Name: " + NAME, "Version: " + _version(),
             "Summary: " + project["description"], "Requires-Python: " + project["requires-python"]]
    license = project.get("license")
    if isinstance(license, str):  # an SPDX name
        lines.append("License: " + license)
    lines += ["Requires-Dist: " + requirement for requirement in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append("Provides-Extra: " + extra)
        lines += ["Requires-Dist: {}; extra == \"{}\"".format(r, extra) for r in requirements]
    lines.append("Description-Content-Type: text/markdown")
    return "\n".join(lines) + "\n\n" + (SOURCE / project["readme"]).read_text()


def _dist_info():
    return "{}-{}.dist-info".format(NAME, _version())


def _dist_info_files():
    """Name to bytes of the dist-info's files but RECORD."""
    wheel = "Wheel-Version: 1.0\nGenerator: vpscan_build\nRoot-Is-Purelib: false\nTag: {}\n".format(_tag())
    return {"METADATA": _metadata().encode(), "WHEEL": wheel.encode(), "top_level.txt": (NAME + "\n").encode()}


def _environment():
    """This process's environment without what pip's isolated build sets to hide the interpreter's own
    site-packages: CMake asks the interpreter for numpy's headers."""
    environment = dict(os.environ)
    for name in ("PYTHONPATH", "PYTHONNOUSERSITE", "PYTHONHOME", "PYTHONSAFEPATH"):
        environment.pop(name, None)
    return environment


def _run(command):
    print("vpscan_build: " + " ".join(str(c) for c in command), file=sys.stderr, flush=True)
    subprocess.run([str(c) for c in command], check=True, env=_environment(), stdout=sys.stderr)


def _cache_value(build, name):
    """The value of NAME in BUILD/CMakeCache.txt, or None."""
    cache = build / "CMakeCache.txt"
    if not cache.is_file():
        return None
    for line in cache.read_text(errors="replace").splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    return None


def _build_folder(config_settings):
    chosen = (config_settings or {}).get("build-dir") or os.environ.get("VPSCAN_BUILD_DIR")
    if chosen:
        return pathlib.Path(chosen).resolve()
    return SOURCE / "build" / ("pip-" + _tag().split("-")[0])


def _build_module(config_settings, prefix):
    """Builds the module and installs the `python` component into prefix; returns the package folder."""
    build = _build_folder(config_settings)
    interpreter = _cache_value(build, "Python_EXECUTABLE")
    if interpreter is None:
        _run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DPython_EXECUTABLE=" + sys.executable,
              "-DVPSCAN_PYTHON=ON", "-DVPSCAN_TESTS=OFF", "-DVPSCAN_BENCH=OFF", "-DVPSCAN_MPI=OFF"])
    elif os.path.realpath(interpreter) not in {os.path.realpath(sys.executable), os.path.realpath(sys._base_executable)}:
        # (A venv's python is a link to the interpreter it was made from: the same module serves both.)
        raise RuntimeError("{} is configured for {}, not for {}".format(build, interpreter, sys.executable))
    _run(["cmake", "--build", build, "--target", "_vpscan"])
    _run(["cmake", "--install", build, "--component", "python", "--prefix", prefix])
    site = _cache_value(build, "VPSCAN_PYTHON_INSTALL_DIR")
    package = pathlib.Path(prefix) / site / NAME
    if not package.is_dir():
        raise RuntimeError("{}: the install of the python component holds no {}".format(prefix, package))
    return package


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return [name, "sha256=" + digest, str(len(data))]


def _zip_entry(archive, name, data, executable=False):
    info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = (0o755 if executable else 0o644) << 16
    archive.writestr(info, data)


# PEP 517 hooks.

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    folder = pathlib.Path(metadata_directory) / _dist_info()
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in _dist_info_files().items():
        (folder / name).write_bytes(data)
    return folder.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    wheel_name = "{}-{}-{}.whl".format(NAME, _version(), _tag())
    with tempfile.TemporaryDirectory() as prefix:
        package = _build_module(config_settings, prefix)
        records = []
        target = pathlib.Path(wheel_directory) / wheel_name
        with zipfile.ZipFile(target, "w") as archive:
            for path in sorted(package.iterdir()):
                data = path.read_bytes()
                name = NAME + "/" + path.name
                _zip_entry(archive, name, data, executable=path.suffix == ".so")
                records.append(_record_line(name, data))
            for file_name, data in _dist_info_files().items():
                name = _dist_info() + "/" + file_name
                _zip_entry(archive, name, data)
                records.append(_record_line(name, data))
            text = io.StringIO()
            writer = csv.writer(text, lineterminator="\n")
            writer.writerows(records + [[_dist_info() + "/RECORD", "", ""]])
            _zip_entry(archive, _dist_info() + "/RECORD", text.getvalue().encode())
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    """The source tree's committed files (git ls-files) with PKG-INFO, as NAME-VERSION.tar.gz."""
    base = "{}-{}".format(NAME, _version())
    listed = subprocess.run(["git", "-C", str(SOURCE), "ls-files", "-z"], check=True, capture_output=True).stdout
    files = [name for name in listed.decode().split("\0") if name and (SOURCE / name).is_file()]
    with tarfile.open(pathlib.Path(sdist_directory) / (base + ".tar.gz"), "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for name in files:
            archive.add(SOURCE / name, arcname=base + "/" + name, recursive=False)
        info = tarfile.TarInfo(base + "/PKG-INFO")
        data = _metadata().encode()
        info.size = len(data)
        archive.addfile(info, io.BytesIO(data))
    return base + ".tar.gz"
