#!/usr/bin/env python3
"""Lays out the magazine's page for any static host: every file but the page,
its manifest and its service worker under a name with its content's hash
(so caches never mix two builds), the service worker told this build's files,
the app's icons drawn, and gzip and brotli copies beside the files.

    publish.py PAGE_DIR PROGRAM_DIR MAGAZINE_DIR OUT_DIR
"""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

# The icon: the magazine's initials on a blue screen in a grey frame, on a
# grid of 32x32 squares.
ICON_COLOURS = {'.': (0, 0, 0), 'g': (0xAA, 0xAA, 0xAA), 'b': (0, 0, 0xAA), 'w': (0xFF, 0xFF, 0xFF)}
GLYPHS = {
    'L': ['X....', 'X....', 'X....', 'X....', 'X....', 'X....', 'XXXXX'],
    'M': ['X...X', 'XX.XX', 'X.X.X', 'X.X.X', 'X...X', 'X...X', 'X...X'],
}


def icon_grid():
    grid = [['.'] * 32 for _ in range(32)]
    for row in range(5, 27):
        for col in range(1, 31):
            grid[row][col] = 'b' if 6 <= row <= 25 and 2 <= col <= 29 else 'g'
    for row in range(27, 29):
        for col in range(12, 20):
            grid[row][col] = 'g'
    for letter, left in (('L', 5), ('M', 17)):
        for y, line in enumerate(GLYPHS[letter]):
            for x, mark in enumerate(line):
                if mark == 'X':
                    for dy in (0, 1):
                        for dx in (0, 1):
                            grid[9 + 2 * y + dy][left + 2 * x + dx] = 'w'
    return grid


def png(grid, size):
    scale = size // len(grid)
    rows = b''
    for line in grid:
        row = b'\0' + b''.join(bytes(ICON_COLOURS[mark]) * scale for mark in line)
        rows += row * scale

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')


def svg(grid):
    rects = ''
    for y, line in enumerate(grid):
        x = 0
        while x < len(line):
            run = 1
            while x + run < len(line) and line[x + run] == line[x]:
                run += 1
            if line[x] != '.':
                rects += f'<rect x="{x}" y="{y}" width="{run}" height="1" fill="#{"%02x%02x%02x" % ICON_COLOURS[line[x]]}"/>'
            x += run
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" shape-rendering="crispEdges">'
            f'<rect width="32" height="32" fill="#000"/>{rects}</svg>\n').encode()


def put(text, old, new):
    """text with old replaced by new; old must be there (a template that
    changed must not leave a plain name behind)."""
    if old not in text:
        sys.exit(f'web: publish.py: {old!r} is not in the template')
    return text.replace(old, new)


def hashed_name(name, data):
    stem, dot, ext = name.rpartition('.')
    return f'{stem}.{hashlib.sha256(data).hexdigest()[:12]}.{ext}'


COPIES = (('.gz', ['gzip', '-9', '-n', '-k', '-f']), ('.br', ['brotli', '-q', '11', '-k', '-f']))
HASHED = re.compile(r'\.[0-9a-f]{12}\.[a-z0-9]+$')


def compress(path):
    """gzip and brotli copies beside a file, each kept only when it saves a
    twentieth at least (data.dat, a ZIP archive, hardly shrinks)."""
    size = os.path.getsize(path)
    for suffix, command in COPIES:
        subprocess.run(command + [path], check=True)
        if os.path.getsize(path + suffix) > size * 0.95:
            os.remove(path + suffix)


def take_copies(path, old_dir):
    """The copies of the last build's file of the same hashed name (the same
    content, compared), or of none where it kept none: brotli's densest
    setting takes seconds on the wasm. False if there is no such file, or it
    is older than this script (whose settings may have changed)."""
    old = os.path.join(old_dir, os.path.basename(path))
    if not HASHED.search(path) or not os.path.isfile(old) or os.path.getmtime(old) < os.path.getmtime(__file__):
        return False
    with open(old, 'rb') as a, open(path, 'rb') as b:
        if a.read() != b.read():
            return False
    for suffix, _ in COPIES:
        if os.path.exists(old + suffix):
            shutil.copyfile(old + suffix, path + suffix)
    return True


def main():
    page_dir, program_dir, magazine_dir, final = sys.argv[1:5]
    # Laid out beside it and put in its place whole: an OUT_DIR is always a
    # whole build, whose copies the next one may take.
    out = final.rstrip('/') + '.new'
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    grid = icon_grid()
    sources = {
        'page.js': open(os.path.join(page_dir, 'page.js'), 'rb').read(),
        'lumo.js': open(os.path.join(program_dir, 'lumo.js'), 'rb').read(),
        'lumo.wasm': open(os.path.join(program_dir, 'lumo.wasm'), 'rb').read(),
        'data.dat': open(os.path.join(magazine_dir, 'data.dat'), 'rb').read(),
        'kvx.com': open(os.path.join(magazine_dir, 'kvx.com'), 'rb').read(),
        'icon.svg': svg(grid),
        'icon-192.png': png(grid, 192),
        'icon-512.png': png(grid, 512),
    }
    names = {name: hashed_name(name, data) for name, data in sources.items()}
    for name, data in sources.items():
        with open(os.path.join(out, names[name]), 'wb') as f:
            f.write(data)
    version = hashlib.sha256(' '.join(sorted(names.values())).encode()).hexdigest()[:12]

    def rewrite(name, text):
        with open(os.path.join(out, name), 'w', encoding='utf-8') as f:
            f.write(text)

    page = open(os.path.join(page_dir, 'index.html'), encoding='utf-8').read()
    for name in ('page.js', 'lumo.js'):
        page = put(page, f'src="{name}"', f'src="{names[name]}"')
    page = put(page, 'href="icon.svg"', f'href="{names["icon.svg"]}"')
    for name in ('data.dat', 'kvx.com'):
        page = put(page, f'href="{name}" download', f'href="{names[name]}" download')
    page = put(page, '<script id="files" type="application/json">{}</script>',
               f'<script id="files" type="application/json">{json.dumps(names)}</script>')
    page = put(page, '<meta name="build" content="dev">', f'<meta name="build" content="{version}">')
    rewrite('index.html', page)

    manifest = json.load(open(os.path.join(page_dir, 'manifest.webmanifest'), encoding='utf-8'))
    for icon in manifest['icons']:
        icon['src'] = names[icon['src']]
    rewrite('manifest.webmanifest', json.dumps(manifest, indent=2) + '\n')

    worker = open(os.path.join(page_dir, 'sw.js'), encoding='utf-8').read()
    worker = put(worker, "const version = 'dev';", f"const version = '{version}';")
    worker = put(worker, 'const files = [];', f'const files = {json.dumps(sorted(names.values()) + ["manifest.webmanifest"])};')
    rewrite('sw.js', worker)

    for name in sorted(os.listdir(out)):
        if not take_copies(os.path.join(out, name), final):
            compress(os.path.join(out, name))
    shutil.rmtree(final, ignore_errors=True)
    os.rename(out, final)
    print(f'web: {final}/ holds build {version}')


if __name__ == '__main__':
    main()
