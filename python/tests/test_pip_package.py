"""pip: `pip install .`, `pip wheel .` and a requirements file give an installed package with its
dist-info, in a virtual environment of the test's own, whose module is the CMake build's.

The backend is pointed at the CMake build folder of these tests (VPSCAN_BUILD_TREE), which it packs
without configuring again, so nothing is compiled here; `.ci/run` builds from a clean checkout
(python/check_pip).
"""

import base64
import csv
import hashlib
import io
import os
import pathlib
import subprocess
import sys
import tomllib
import zipfile

import pytest

import vpscan
from conftest import SOURCE_DIR

BUILD_TREE = os.environ.get("VPSCAN_BUILD_TREE", "")

# Prints a digest of the bytes of a few scans and records: the same in every build of the same sources.
DIGEST = """
import hashlib, numpy as np, vpscan
h = hashlib.sha256()
for pairing in ("direct", "crossed"):
    for moment in ("strict", "accurate"):
        h.update(vpscan.scan(points=11, slots=200, pairing=pairing, moment=moment, threads=2).rows.tobytes())
        h.update(vpscan.evaluate(*np.random.default_rng(3).random((5, 5000)), pairing=pairing, moment=moment).tobytes())
print(vpscan.__file__)
print(h.hexdigest())
"""


@pytest.fixture(scope="module")
def environment(tmp_path_factory):
    """A virtual environment with the system's site-packages (numpy, pip) and the variables that send
    pip to the CMake build and keep it offline and away from the user's configuration."""
    if not BUILD_TREE:
        pytest.skip("VPSCAN_BUILD_TREE is not set (run the tests through ctest)")
    root = tmp_path_factory.mktemp("pip")
    venv = root / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", "--without-pip", venv], check=True)
    (root / "pip.conf").write_text("")
    variables = {k: v for k, v in os.environ.items() if not k.startswith(("PIP_", "PYTHON"))}
    variables.update(VPSCAN_BUILD_DIR=BUILD_TREE, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
                     PIP_CONFIG_FILE=str(root / "pip.conf"), PIP_NO_CACHE_DIR="1", PYTHONNOUSERSITE="1", HOME=str(root),
                     PYTHONDONTWRITEBYTECODE="1")
    return {"root": root, "python": str(venv / "bin" / "python"), "env": variables}


def run(environment, *arguments, cwd=None):
    done = subprocess.run([environment["python"], *map(str, arguments)], env=environment["env"], cwd=cwd or environment["root"],
                          capture_output=True, text=True, check=False, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout


def pip(environment, *arguments):
    return run(environment, "-m", "pip", *arguments)


def installed_digest(environment):
    where, digest = run(environment, "-c", DIGEST).split()
    assert where.startswith(str(environment["root"] / "venv")), where
    return digest


def build_tree_digest():
    done = subprocess.run([sys.executable, "-c", DIGEST], capture_output=True, text=True, check=True)
    return done.stdout.split()[1]


def test_install_show_metadata_uninstall(environment):
    pip(environment, "install", "--no-build-isolation", SOURCE_DIR)
    shown = dict(line.split(": ", 1) for line in pip(environment, "show", "vpscan").splitlines() if ": " in line)
    assert shown["Name"] == "vpscan" and shown["Version"] == vpscan.__version__
    assert shown["Location"].startswith(str(environment["root"]))
    assert shown["Requires"] == "numpy"
    with open(SOURCE_DIR / "pyproject.toml", "rb") as stream:
        assert shown["License"] == tomllib.load(stream)["project"]["license"]
    version = run(environment, "-c", "import importlib.metadata as m, vpscan; print(m.version('vpscan'), vpscan.__version__)")
    assert version.split() == [vpscan.__version__] * 2
    files = run(environment, "-c", "import importlib.metadata as m; print(*sorted(str(f) for f in m.files('vpscan')))")
    assert {"vpscan/__init__.py", "vpscan/__init__.pyi", "vpscan/py.typed"} <= set(files.split())
    assert any(f.startswith("vpscan/_vpscan.") and f.endswith(".so") for f in files.split())
    assert installed_digest(environment) == build_tree_digest()
    pip(environment, "uninstall", "-y", "vpscan")
    assert "vpscan" not in pip(environment, "list")
    assert not list((environment["root"] / "venv").glob("lib/python*/site-packages/vpscan*"))


def test_requirements_file_and_build_isolation(environment):
    requirements = environment["root"] / "requirements.txt"
    requirements.write_text("vpscan @ {}\n".format(pathlib.Path(SOURCE_DIR).resolve().as_uri()))
    # Build isolation (pip's default) hides the interpreter's packages from the backend; it needs none.
    pip(environment, "install", "-r", requirements)
    assert run(environment, "-c", "import vpscan; print(vpscan.__version__)").strip() == vpscan.__version__
    pip(environment, "uninstall", "-y", "vpscan")


def record_of(archive):
    """Name to (hash, size) of the wheel's RECORD, checked against the files it lists."""
    names = archive.namelist()
    record_name = next(n for n in names if n.endswith(".dist-info/RECORD"))
    rows = list(csv.reader(io.StringIO(archive.read(record_name).decode())))
    assert sorted(row[0] for row in rows) == sorted(names)
    for name, digest, size in rows:
        if name == record_name:
            assert digest == size == ""
            continue
        data = archive.read(name)
        assert digest == "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        assert int(size) == len(data)
    return names


def test_wheel(environment):
    out = environment["root"] / "wheels"
    pip(environment, "wheel", "--no-build-isolation", "--no-deps", "-w", out, SOURCE_DIR)
    (wheel,) = out.iterdir()
    tag = "cp{}{}".format(*sys.version_info[:2])
    assert wheel.name == "vpscan-{}-{}-{}-linux_x86_64.whl".format(vpscan.__version__, tag, tag)
    with zipfile.ZipFile(wheel) as archive:
        names = record_of(archive)
        metadata = archive.read("vpscan-{}.dist-info/METADATA".format(vpscan.__version__)).decode()
        wheel_file = archive.read("vpscan-{}.dist-info/WHEEL".format(vpscan.__version__)).decode()
    assert {"vpscan/__init__.py", "vpscan/__init__.pyi", "vpscan/py.typed"} <= set(names)
    assert "Version: {}\n".format(vpscan.__version__) in metadata and "Requires-Dist: numpy\n" in metadata
    assert "Root-Is-Purelib: false\n" in wheel_file
    pip(environment, "install", wheel)
    assert installed_digest(environment) == build_tree_digest()
    pip(environment, "uninstall", "-y", "vpscan")
