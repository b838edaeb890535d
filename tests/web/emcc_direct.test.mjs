// web/emcc_direct.py, the page's compiler launcher: what it makes with
// Emscripten's clang itself is what emcc makes, byte for byte, and what it
// cannot do alone still reaches emcc.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { root } from './page.mjs';

const launcher = path.join(root, 'web/emcc_direct.py');
// As scripts/web.sh runs Debian's emscripten.
const env = { ...process.env, EMSDK_PYTHON: process.env.EMSDK_PYTHON || '/usr/bin/python3',
  NODE_PATH: ['/usr/share/nodejs', process.env.NODE_PATH].filter(Boolean).join(':') };
const run = (command, args, cwd) => execFileSync(command, args, { cwd, env, encoding: 'utf8' });

function fixture() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumo-emcc-direct-'));
  fs.writeFileSync(path.join(dir, 'shown.h'), 'static const char* const kShown = SHOWN;\n');
  fs.writeFileSync(path.join(dir, 'greeting.cpp'), '#include <string>\n#include "shown.h"\n' +
    'std::string greeting(int n) { if (n < 0) throw n; return std::string(kShown) + WORDS; }\n');
  fs.writeFileSync(path.join(dir, 'sum.c'), '#include "shown.h"\nint sum(int a, int b) { return a + b + (int)sizeof(kShown); }\n');
  fs.writeFileSync(path.join(dir, 'main.c'), '#include <stdio.h>\nint sum(int, int);\nint main(void) { printf("%d\\n", sum(2, 3)); return 0; }\n');
  return dir;
}

test('a compile through the launcher makes the object emcc makes, quoted defines and dependency files too', () => {
  const dir = fixture();
  const cache = path.join(dir, 'commands');
  // Defines with quotes and a space, as CMake and configure hand them.
  const cases = [
    ['em++', 'greeting.cpp', ['-DSHOWN="a b"', '-DWORDS=" \\"quoted\\""', '-O2', '-fexceptions', '-std=c++20']],
    ['emcc', 'sum.c', ['-DSHOWN=""', '-O2', '-Wall']],
  ];
  for (const [driver, source, flags] of cases) {
    const object = source.replace(/\.\w+$/, '.o');
    run(driver, [...flags, '-o', `emcc-${object}`, '-c', source], dir);
    // Twice: the first asks emcc for its flags, the second uses what it kept.
    for (const round of [1, 2]) {
      fs.rmSync(path.join(dir, object), { force: true });
      run(launcher, [cache, driver, ...flags, '-MD', '-MT', object, '-MF', `${object}.d`, '-o', object, '-c', source], dir);
      assert.ok(fs.readFileSync(path.join(dir, object)).equals(fs.readFileSync(path.join(dir, `emcc-${object}`))),
        `${source}, round ${round}: the object differs from emcc's`);
      assert.match(fs.readFileSync(path.join(dir, `${object}.d`), 'utf8'), /shown\.h/);
    }
    assert.equal(run(launcher, [cache, driver, ...flags, '-MM', source], dir), run(driver, [...flags, '-MM', source], dir));
  }
  // Each set of arguments asked once (a list of dependencies shares its
  // compile's), and emcc's flags were taken for each.
  const kept = fs.readdirSync(cache);
  assert.equal(kept.length, 2);
  for (const name of kept) assert.match(fs.readFileSync(path.join(cache, name), 'utf8'), /^\/\S*clang\S*\0-target\0wasm32/);
  fs.rmSync(dir, { recursive: true });
});

test('a link, an emcc setting or two sources at once go to emcc, and the program runs', () => {
  const dir = fixture();
  const cache = path.join(dir, 'commands');
  run(launcher, [cache, 'emcc', '-DSHOWN="x"', '-O2', '-sSTRICT=0', '-o', 'sum.o', '-c', 'sum.c'], dir);
  assert.ok(fs.existsSync(path.join(dir, 'sum.o')));
  fs.rmSync(path.join(dir, 'sum.o'));
  run(launcher, [cache, 'emcc', '-DSHOWN="x"', '-O2', '-c', 'main.c', 'sum.c'], dir);
  // One file (the old glue would fetch() a .wasm beside it, which node's fetch refuses).
  run(launcher, [cache, 'emcc', '-O2', '-sSINGLE_FILE', 'main.o', 'sum.o', '-o', 'sum.js'], dir);
  assert.equal(run('node', ['sum.js'], dir), `${5 + 4}\n`);
  assert.equal(fs.existsSync(cache), false, 'the launcher asked emcc for flags it did not use');
  fs.rmSync(dir, { recursive: true });
});
