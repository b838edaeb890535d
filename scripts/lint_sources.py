#!/usr/bin/env python3
"""Runs clang-tidy over the given sources, a few at a time in one parse.

Nearly all of clang-tidy's time on one of our sources goes to matching its
checks against the standard library's headers, whose findings are then
dropped; our own code costs little. So sources that the build compiles
with the same command are checked together: a generated group file
includes up to GROUP of them, and clang-tidy parses and matches the
standard headers once for the lot. The group's own configuration (beside
it in OUT_DIR) is .clang-tidy's, with the header filter taking the member
sources too. Programs group too: each member's `main` (or fuzz entry) is
renamed for the group by a macro, and the renamed ones are functions that
must not throw, as `main` is to the exception check. A group with any
finding, or one that does not compile (two members' file-local names may
clash), is checked again in halves, down to the sources alone, and only
those runs' findings are printed: a finding is always one that the source
shows on its own.

  lint_sources.py TIDY BUILD_DIR OUT_DIR JOBS < SOURCES   (one path a line)

Prints the findings (and crashes) on standard output, nothing when clean;
OUT_DIR/groups lists each group file and its sources, and
OUT_DIR/compile_commands.json has every source of the build and each
group, without the build's precompiled header.
"""
import collections
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

import compiled_sources

GROUP = 8


def without_pch(args):
    """ARGS without the build's precompiled header (CMake's cmake_pch.hxx):
    made by gcc, clang cannot read it, and the headers it stands for are
    included by the sources themselves."""
    kept, rest = [], iter(args)
    for arg in rest:
        if arg == "-Winvalid-pch":
            continue
        if arg == "-include":
            value = next(rest, "")
            if not value.endswith("cmake_pch.hxx"):
                kept += [arg, value]
            continue
        kept.append(arg)
    return kept


def command_key(entry):
    """The compile command's directory and flags, without its source, output
    and precompiled header: equal keys compile alike."""
    key, rest = [], iter(without_pch(compiled_sources.arguments(entry)))
    for arg in rest:
        if arg == "-o":
            next(rest, "")
        elif arg not in ("-c", entry["file"]):
            key.append(arg)
    return entry["directory"], tuple(key)


# The entry points a program defines, renamed in a group so that the
# entry points of its programs do not clash.
ENTRY_POINTS = ("main", "LLVMFuzzerTestOneInput")


def member_lines(index, member):
    """A group's lines for its INDEX-th MEMBER."""
    renames = [f"#define {name} lint_{name}_{index}\n" for name in ENTRY_POINTS]
    undos = [f"#undef {name}\n" for name in ENTRY_POINTS]
    return renames + [f'#include "{member}"  // NOLINT(bugprone-suspicious-include)\n'] + undos


def group_config(out_dir):
    """.clang-tidy with a header filter that also takes .cpp files, for the
    groups; it fails loudly if the filter's form changed."""
    with open(".clang-tidy", encoding="utf-8") as f:
        config = f.read()
    grouped, count = re.subn(r"^(HeaderFilterRegex: *'.*)\\\.h\$'$", r"\1\\.(h|cpp)$'", config,
                             flags=re.MULTILINE)
    if count != 1:
        sys.exit("lint: .clang-tidy's HeaderFilterRegex does not end in \\.h$: groups cannot see their sources")
    mains = ",".join(f"lint_main_{i}" for i in range(GROUP))
    grouped, count = re.subn(r"^CheckOptions:\n", f"CheckOptions:\n  bugprone-exception-escape.FunctionsThatShouldNotThrow: '{mains}'\n",
                             grouped, flags=re.MULTILINE)
    if count != 1:
        sys.exit("lint: .clang-tidy has no CheckOptions: the groups' renamed mains would go unchecked")
    with open(os.path.join(out_dir, ".clang-tidy"), "w", encoding="utf-8") as f:
        f.write(grouped)


def tidy(tidy_bin, out_dir, path):
    """clang-tidy over one file of OUT_DIR's compile database: (findings, output)."""
    run = subprocess.run([tidy_bin, "-p", out_dir, "--quiet", path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, check=False)
    output = run.stdout
    if run.returncode < 0 or run.returncode >= 128:
        output += f"{path}: error: clang-tidy crashed\n"
    return re.search(r": (warning|error):", output) is not None, output


def main():
    tidy_bin, build_dir, out_dir, jobs = sys.argv[1:5]
    sources = [os.path.abspath(line.strip()) for line in sys.stdin if line.strip()]
    os.makedirs(out_dir, exist_ok=True)
    out_dir = os.path.abspath(out_dir)
    # One command a source (a source built into several targets, such as
    # the fuzz targets' shared main, is checked once); a source of a unity
    # unit has the unit's.
    command = compiled_sources.commands(build_dir)
    by_key = collections.defaultdict(list)
    for source in sources:
        by_key[command_key(command[source])].append(source)

    entries, groups, halves = [], [], {}

    def group_file(directory, key, members):
        """The group of MEMBERS (a source alone is its own), and its halves,
        for the case that it has to be checked again."""
        if len(members) == 1:
            return members[0]
        path = os.path.join(out_dir, f"group-{len(entries)}.cpp")
        entries.append({"directory": directory, "file": path, "command": shlex.join(key + ("-c", path))})
        with open(path, "w", encoding="utf-8") as f:
            f.write("// Sources checked in one parse (scripts/lint_sources.py).\n")
            for index, member in enumerate(members):
                f.writelines(member_lines(index, member))
        half = len(members) // 2
        halves[path] = [group_file(directory, key, members[:half]), group_file(directory, key, members[half:])]
        return path

    for (directory, key), members in sorted(by_key.items()):
        members.sort()
        for start in range(0, len(members), GROUP):
            chunk = members[start:start + GROUP]
            groups.append((group_file(directory, key, chunk), chunk))
    # Every source of the build, and each unity unit (scripts/lint.sh checks
    # the test cases' headers through theirs), but the precompiled header's
    # own.
    for source, entry in sorted(command.items()):
        if source.endswith("cmake_pch.hxx.cxx"):
            continue
        entries.append({"directory": entry["directory"], "file": source,
                        "command": shlex.join(command_key(entry)[1] + ("-c", source))})
    with open(os.path.join(out_dir, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(entries, f, indent=1)
    with open(os.path.join(out_dir, "groups"), "w", encoding="utf-8") as f:
        f.writelines(f"{path} {' '.join(members)}\n" for path, members in groups)
    group_config(out_dir)

    # A group with a finding is checked again in halves, down to the
    # sources alone, whose findings are the ones kept.
    alone = {}
    with concurrent.futures.ThreadPoolExecutor(int(jobs)) as pool:
        pending = [path for path, _ in groups]
        while pending:
            results = dict(zip(pending, pool.map(lambda path: tidy(tidy_bin, out_dir, path), pending)))
            alone.update((path, output) for path, (found, output) in results.items()
                         if found and path not in halves)
            pending = [half for path, (found, _) in results.items() if found and path in halves
                       for half in halves[path]]
    # A header's finding, reported by each source that includes it, once.
    printed = set()
    for source in sorted(alone):
        for finding in re.split(r"\n(?=\S+:\d+:\d+: (?:warning|error):)", alone[source].rstrip("\n")):
            if finding and finding not in printed:
                printed.add(finding)
                sys.stdout.write(finding + "\n")


if __name__ == "__main__":
    main()
