#!/usr/bin/python3 -S
# Compiles one C or C++ source (or lists what it includes, -M or -MM) with
# Emscripten's clang itself, with the flags emcc would hand it: emcc and
# em++ are Python programs that cost about 0.3 s of processor time to
# start, more than most compiles here. Anything else (a link, several
# sources at once, preprocessing, assembly) goes to emcc unchanged.
#
# Usage, as a compiler launcher: emcc_direct.py CACHE_DIR emcc|em++ ARG...
# What emcc adds for a set of arguments is asked of it once and kept in
# CACHE_DIR.
# Python's start is most of the time when the source is small: only what
# a known set of arguments needs is imported at the start.
import hashlib
import os
import sys

SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx')
# Options whose value is the next argument.
WITH_VALUE = {'-o', '-MF', '-MT', '-MQ', '-include', '-imacros', '-isystem', '-iquote', '-idirafter', '-I', '-D',
              '-U', '-x', '-Xclang', '-mllvm', '-target', '-isysroot', '--sysroot'}
# Where the dependency file goes: the source's own, not emcc's test file's.
DEPENDENCY_OPTIONS = {'-MD', '-MMD', '-MP'}
DEPENDENCY_WITH_VALUE = {'-MF', '-MT', '-MQ'}


def split(args):
    """The source, its output (None for the dependencies on stdout), the
    dependency options and the rest; None where emcc itself must run."""
    sources, output, dependency, rest = [], None, [], []
    compile_only = dependencies_only = False
    i = 0
    while i < len(args):
        arg = args[i]
        # No object made, or emcc's own options (--name, -s NAME, -sNAME).
        if arg in ('-E', '-S', '-fsyntax-only', '-s') or arg.startswith('--') or arg.startswith('-s') and arg[2:3].isupper():
            return None
        if arg == '-c':
            compile_only = True
        elif arg in ('-M', '-MM'):
            dependencies_only = True
            dependency.append(arg)
        elif arg == '-o':
            output = args[i + 1]
            i += 1
        elif arg in DEPENDENCY_OPTIONS:
            dependency.append(arg)
        elif arg in DEPENDENCY_WITH_VALUE:
            dependency += [arg, args[i + 1]]
            i += 1
        elif arg in WITH_VALUE:
            rest += [arg, args[i + 1]]
            i += 1
        elif not arg.startswith('-'):
            sources.append(arg)
        else:
            rest.append(arg)
        i += 1
    if len(sources) != 1 or not sources[0].endswith(SOURCE_SUFFIXES):
        return None
    if not (dependencies_only or compile_only and output is not None):
        return None
    return sources[0], output, dependency, rest


# Marks where the arguments given begin in the command emcc shows.
PROBE_MARK = '-D__EMCC_DIRECT_PROBE__'


def emcc_quoted(arg):
    """An argument as emcc -v shows it (tools/shared.py's shlex_quote)."""
    if ' ' in arg and not (arg.startswith('"') and arg.endswith('"')) and not (arg.startswith("'") and arg.endswith("'")):
        return '"' + arg.replace('"', '\\"') + '"'
    return arg


def emcc_words(cache_dir, driver, suffix, rest):
    """Emscripten's clang and the flags emcc puts before the arguments
    given, for this set of arguments; None if emcc does more to them than
    pass them on."""
    # Asked again after an emscripten upgrade (a new emcc.py beside the
    # driver's wrapper) and for other EMCC_CFLAGS.
    found = os.path.realpath(next(p for p in (os.path.join(d, driver) for d in os.environ['PATH'].split(':'))
                                  if os.access(p, os.X_OK)))
    emcc = [found, os.environ.get('EMCC_CFLAGS', '')] + [
        str(os.stat(p).st_mtime_ns) for p in (found, os.path.join(os.path.dirname(found), 'emcc.py')) if os.path.exists(p)]
    key = hashlib.sha256('\0'.join(emcc + [suffix] + rest).encode()).hexdigest()
    path = os.path.join(cache_dir, key)
    try:
        with open(path) as f:
            words = f.read()
            return words.split('\0') if words else None
    except FileNotFoundError:
        pass
    # The clang command emcc runs (emcc -v shows it) for a source of the
    # same kind that declares one function, the mark before the arguments
    # given: what comes before the mark is emcc's, and the rest must be the
    # arguments as given.
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as probe_dir:
        probe = os.path.join(probe_dir, 'probe' + suffix)
        with open(probe, 'w') as f:
            f.write('int emcc_direct_probe(void);\n')
        given = [PROBE_MARK] + rest + ['-c', '-v']
        shown = subprocess.run([driver] + given + [probe, '-o', probe + '.o'], capture_output=True, text=True)
    # A probe that fails (flags that refuse the test source) leaves it to emcc.
    line = next((line for line in shown.stderr.splitlines() if line.startswith(' "') and probe in line), '')
    if shown.returncode != 0:
        line = ''
    head, mark, tail = line.partition(' ' + PROBE_MARK + ' ')
    clang, quote, flags = head[2:].partition('" ')
    words = [clang] + flags.split(' ')
    passed_on = mark and quote and ' '.join(emcc_quoted(arg) for arg in given[1:] + [probe, '-o', probe + '.o']) == tail
    if not passed_on or any(not w or '"' in w or "'" in w or '\\' in w for w in words):
        words = None
    os.makedirs(cache_dir, exist_ok=True)
    temporary = f'{path}.{os.getpid()}'
    with open(temporary, 'w') as f:
        f.write('\0'.join(words or []))
    os.replace(temporary, path)
    return words


def expand_response_files(args):
    """The arguments with each @FILE's words in its place (CMake hands the
    include directories so)."""
    if not any(arg.startswith('@') for arg in args):
        return args
    import shlex
    expanded = []
    for arg in args:
        if arg.startswith('@') and os.path.isfile(arg[1:]):
            with open(arg[1:]) as f:
                expanded += shlex.split(f.read())
        else:
            expanded.append(arg)
    return expanded


def main():
    cache_dir, driver, args = sys.argv[1], sys.argv[2], expand_response_files(sys.argv[3:])
    parts = split(args)
    if parts is None:
        os.execvp(driver, [driver] + args)
    source, output, dependency, rest = parts
    words = emcc_words(cache_dir, driver, os.path.splitext(source)[1], rest)
    if words is None:
        os.execvp(driver, [driver] + args)
    output_args = ['-o', output] if output else []
    os.execv(words[0], words + rest + dependency + ['-c', source] + output_args)


main()
