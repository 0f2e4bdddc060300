"""Runs every example the README and the docs show as a session, a fenced block whose first line
starts with "$ ", and compares what each command prints (standard output, then standard error) with
the lines shown under it. "..." in a shown line stands for any text, across lines too.

Usage: readme_examples_test.py PROGRAM_FOLDER TEXT_OR_FOLDER...
A folder stands for the *.md files in it.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile


def sessions(readme):
    """(line number, command, shown output) of every "$ " line of every session block."""
    found = []
    block, indent = None, 0
    for number, line in enumerate(open(readme, encoding="utf-8").read().splitlines(), 1):
        if line.lstrip().startswith("```"):
            if block is None:
                block, indent = [], len(line) - len(line.lstrip())
                continue
            if block and block[0][1].startswith("$ "):
                found.extend(commands_of(block))
            block = None
        elif block is not None:
            block.append((number, line[indent:] if line[:indent].isspace() else line))
    return found


def commands_of(block):
    """The block's commands, each with the lines shown under it."""
    commands = []
    for number, line in block:
        if line.startswith("$ "):
            commands.append((number, line[2:], []))
        else:
            commands[-1][2].append(line)
    return [(n, c, "".join(l + "\n" for l in shown)) for n, c, shown in commands]


def pattern_of(shown):
    return re.compile(".*?".join(re.escape(part) for part in shown.split("...")), re.S)


def texts(names):
    """The files named, each folder replaced by its *.md files in name order."""
    found = []
    for name in names:
        found.extend(sorted(glob.glob(os.path.join(name, "*.md"))) if os.path.isdir(name) else [name])
    return found


def main(programs, *names):
    programs = os.path.abspath(programs)
    found = [(text, number, command, shown) for text in texts(names) for number, command, shown in sessions(text)]
    if len(found) < 4:
        sys.exit("only %d shown commands in %s" % (len(found), " ".join(names)))
    environment = dict(os.environ, PATH=programs + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C")
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for text, number, command, shown in found:
            run = subprocess.run(["/bin/sh", "-c", command], cwd=folder, env=environment, capture_output=True)
            printed = (run.stdout + run.stderr).decode("utf-8", "replace")
            if not shown or not pattern_of(shown).fullmatch(printed):
                failures += 1
                print("%s:%d: $ %s\n--- shown:\n%s--- printed:\n%s" % (text, number, command, shown, printed))
    if failures:
        sys.exit("%d of %d shown commands print something else" % (failures, len(found)))
    print("%d shown commands of %d texts print what the texts show" % (len(found), len(texts(names))))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
