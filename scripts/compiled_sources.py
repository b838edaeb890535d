#!/usr/bin/env python3
"""The sources a build compiles, read from its compile_commands.json.

The native builds compile a target's sources sixteen to a unit (CMake's
unity build, CMakeLists.txt): the database names the generated unit, which
includes its sources. Each of them is given the unit's command, with the
source in the unit's place, so that a tool can read it alone.

  compiled_sources.py BUILD_DIR   prints every source, one path a line
"""
import json
import os
import re
import shlex
import sys

UNIT = re.compile(r"/Unity/unity_[0-9]+_cxx\.cxx$")
MEMBER = re.compile(r'^#include "(.*)"$', re.MULTILINE)


def arguments(entry):
    return shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])


def commands(build_dir):
    """{path: compile database entry} for every file compiled, the units
    and each of their sources (the first command, if a source has two)."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        database = json.load(f)
    found = {}
    for entry in database:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        found.setdefault(path, entry)
        if UNIT.search(path):
            with open(path, encoding="utf-8") as f:
                members = MEMBER.findall(f.read())
            for member in members:
                args = [member if arg == entry["file"] else arg for arg in arguments(entry)]
                found.setdefault(os.path.normpath(member),
                                 {"directory": entry["directory"], "file": member, "arguments": args})
    return found


if __name__ == "__main__":
    sys.stdout.writelines(f"{path}\n" for path in sorted(commands(sys.argv[1])))
