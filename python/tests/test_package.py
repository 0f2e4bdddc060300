"""The package: its version is the project's, and the stub and docstrings describe what is there."""

import ast
import inspect
import pathlib
import re

import vpscan
from conftest import vpexplore

STUB = pathlib.Path(vpscan.__file__).with_name("__init__.pyi")


def test_version_is_the_projects():
    assert re.fullmatch(r"\d+\.\d+\.\d+", vpscan.__version__)
    assert vpscan.__version__ in vpexplore("--version").split()


def stub_functions():
    """Name to parameter names and defaults (as source text) of each function and method in the stub."""
    tree = ast.parse(STUB.read_text())
    found = {}
    for node in ast.walk(tree):
        if isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    item.name = node.name + "." + item.name
    for node in ast.walk(tree):
        if isinstance(node, ast.FunctionDef):
            args = node.args.args
            defaults = [None] * (len(args) - len(node.args.defaults)) + [ast.unparse(d) for d in node.args.defaults]
            found[node.name] = [(a.arg, d) for a, d in zip(args, defaults)]
    return found


def signature_of(function):
    return [(p.name, None if p.default is inspect.Parameter.empty else repr(p.default))
            for p in inspect.signature(function).parameters.values()]


def test_stub_matches_the_functions():
    stub = stub_functions()
    public = {"scan": vpscan.scan, "frontier": vpscan.frontier, "evaluate": vpscan.evaluate,
              "read_listing": vpscan.read_listing, "Scan.__init__": vpscan.Scan.__init__,
              "Scan.to_pandas": vpscan.Scan.to_pandas, "Scan.save": vpscan.Scan.save, "Frontier.__init__": vpscan.Frontier.__init__,
              "Frontier.to_pandas": vpscan.Frontier.to_pandas,
              "Frontier.certified": vpscan.Frontier.certified.fget}
    assert set(stub) == set(public)
    for name, function in public.items():
        assert stub[name] == signature_of(function), name


def test_every_public_name_has_a_docstring():
    for name in vpscan.__all__:
        value = getattr(vpscan, name)
        if callable(value) and not hasattr(value, "names"):
            assert len(inspect.getdoc(value) or "") > 80, name
    assert "slots" in inspect.getdoc(vpscan.scan) and "broadcast" in inspect.getdoc(vpscan.evaluate)


def numpydoc_sections(function):
    """The section titles of a numpydoc docstring (a line underlined with dashes)."""
    lines = inspect.getdoc(function).splitlines()
    return [line for line, below in zip(lines, lines[1:]) if below and set(below) == {"-"} and len(below) == len(line)]


def test_docstrings_are_numpydoc():
    for function in (vpscan.scan, vpscan.frontier, vpscan.evaluate, vpscan.read_listing):
        sections = numpydoc_sections(function)
        assert sections[:2] == ["Parameters", "Returns"] and "Raises" in sections, function.__name__
        documented = inspect.getdoc(function).split("Returns\n-------")[0]
        for name in inspect.signature(function).parameters:
            assert re.search(r"^(\S+, )*" + name + r"\b.* : ", documented, re.M), (function.__name__, name)


def test_stub_parses_and_names_precise_return_types():
    tree = ast.parse(STUB.read_text())
    returns = {node.name: ast.unparse(node.returns) for node in ast.walk(tree) if isinstance(node, ast.FunctionDef)}
    assert returns["scan"] == "Scan" and returns["frontier"] == "Frontier"
    assert returns["read_listing"] == "Union[Scan, Frontier]"
    assert returns["to_pandas"] == "pandas.DataFrame"
