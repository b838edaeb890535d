// The magazine's page (build/web/, made by scripts/web.sh) in Debian's
// headless Chromium: what the canvas shows, the keys, the sound's clock and
// what the reader takes away.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { articleFrom, issueDir, kRule, openMagazine, press, readState, root, screenOf, screenText, sharedBrowser, waitForPicture,
  waitForKeyWait, waitForScreen } from './page.mjs';

const shared = sharedBrowser();

// The canvas's pixels and, at the same moment, the picture the native build
// (build/screen_png) draws of the display the page holds. Count of pixels
// that differ, and the canvas's pixels.
async function compareWithNative(page) {
  const { state, pixels } = await page.evaluate((readStateSource) => {
    const read = eval(readStateSource);
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 720, 400).data;
    // Handed back as base64, as decodePng's.
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { state: read(), pixels: btoa(text) };
  }, `(${readState})`);
  const canvas = Buffer.from(pixels, 'base64');
  const native = await nativePicture(page, state);
  let differing = 0;
  for (let i = 0; i < canvas.length; i += 4) {
    if (canvas[i] !== native[i] || canvas[i + 1] !== native[i + 1] || canvas[i + 2] !== native[i + 2]) ++differing;
  }
  return { differing, canvas, text: screenText(state) };
}

// A PNG's RGBA pixels, decoded by the page (and handed back as base64: an
// array of a million numbers takes seconds to cross).
async function decodePng(page, png) {
  const decoded = await page.evaluate(async (data) => {
    const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob());
    const off = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = off.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    return { width: bitmap.width, height: bitmap.height, data: btoa(text) };
  }, png.toString('base64'));
  return { ...decoded, data: Buffer.from(decoded.data, 'base64') };
}

// The 720x400 RGBA picture the native build draws of a saved display state.
async function nativePicture(page, state) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumo-web-'));
  fs.writeFileSync(path.join(dir, 'state'), Buffer.from(state));
  execFileSync(path.join(root, 'build/screen_png'), [path.join(dir, 'state'), path.join(dir, 'native.png')]);
  const native = await decodePng(page, fs.readFileSync(path.join(dir, 'native.png')));
  fs.rmSync(dir, { recursive: true });
  assert.equal(native.width, 720);
  assert.equal(native.height, 400);
  return native.data;
}

// A screenshot of the canvas as the page shows it (stretched to 4:3) against
// the native pictures of the display it shows in the cursor's two phases
// (it blinks while the screenshot is taken), each VGA pixel read at its
// centre on the screen: the pixels that differ from each.
async function compareScreenshotWithNative(page) {
  const state = await page.evaluate(readState);
  const shot = await decodePng(page, await page.locator('#screen').screenshot());
  const result = { size: [shot.width, shot.height] };
  for (const lit of [true, false]) {
    const phased = state.slice();
    phased[80 * 25 * 2 + 4] = lit ? 1 : 0;  // the saved cursor_lit
    const native = await nativePicture(page, phased);
    let differing = 0;
    for (let y = 0; y < 400; ++y) {
      const sy = Math.floor((y + 0.5) * shot.height / 400);
      for (let x = 0; x < 720; ++x) {
        const at = (sy * shot.width + Math.floor((x + 0.5) * shot.width / 720)) * 4, want = (y * 720 + x) * 4;
        if (shot.data[at] !== native[want] || shot.data[at + 1] !== native[want + 1] || shot.data[at + 2] !== native[want + 2]) ++differing;
      }
    }
    result[lit ? 'fromLit' : 'fromDark'] = differing;
  }
  return result;
}

// The pixels of text rows first..last (1-based) of the canvas.
function rowsOf(canvas, first, last) {
  return canvas.subarray((first - 1) * 16 * 720 * 4, last * 16 * 720 * 4);
}

test('the first screens on the canvas are the pictures the native build draws, pixel for pixel', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  const first = await compareWithNative(page);
  assert.match(first.text, /THE LUMO MAGAZINE/);
  assert.equal(first.differing, 0, 'the first picture differs from the native one');
  await waitForScreen(page, 'Use Coursor UP & DOWN');
  const chooser = await compareWithNative(page);
  assert.equal(chooser.differing, 0, 'the font chooser differs from the native picture');
  assert.deepEqual(errors, []);
  await context.close();
});

test('screenshots of the page show the native picture, the cursor lit and dark', async () => {
  // The cursor blinks on however long the screenshots take (no rest).
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url + '?blink-timeout=Infinity');
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  await page.waitForFunction((readStateSource) => eval(readStateSource)()[80 * 25 * 2 + 5] === 1, `(${readState})`);
  // The two phases differ in the cursor's cell: a screenshot shows one of
  // them exactly; screenshots are taken until each phase has been seen.
  const seen = new Set();
  for (const deadline = Date.now() + 60000; seen.size < 2;) {
    const result = await compareScreenshotWithNative(page);
    assert.ok(result.size[0] > 720 && result.size[1] > 400, `the canvas is shown at ${result.size}, not stretched`);
    assert.ok(result.fromLit === 0 || result.fromDark === 0, `a screenshot shows neither phase: ${JSON.stringify(result)}`);
    assert.notEqual(result.fromLit, result.fromDark, 'the cursor is not to be seen');
    seen.add(result.fromLit === 0 ? 'lit' : 'dark');
    assert.ok(Date.now() < deadline || seen.size === 2, `in a minute of screenshots the cursor was only ${[...seen]}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('Down in the font chooser changes the alphabet pixels, as the native build draws them', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  const before = await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  // The first font (MEDIEVAL) is loaded once its name stands.
  await page.waitForFunction((readStateSource) => eval(readStateSource)()[80 * 25 * 2 + 5] === 1, `(${readState})`);
  const shown = await compareWithNative(page);
  const name = before.split('\n')[6];
  await press(page, 'ArrowDown');
  await waitForScreen(page, (text) => text.split('\n')[6] !== name);
  // The new font reaches the canvas with the frame that shows it.
  const alphabets = rowsOf(shown.canvas, 10, 11);
  let after = await compareWithNative(page);
  for (const deadline = Date.now() + 10000; rowsOf(after.canvas, 10, 11).equals(alphabets);) {
    assert.ok(Date.now() < deadline, 'the alphabets look the same');
    await page.waitForTimeout(25);  // the next look, not a wait for the program
    after = await compareWithNative(page);
  }
  assert.equal(after.differing, 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('Shift-Down moves menu 1\'s bar, Ctrl-Up (a key of its own on the PC) leaves it', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  await press(page, 'Enter');
  const description = (text) => text.split('\n')[18];  // row 19 tells of the entry under the bar
  const first = description(await waitForKeyWait(page, 'a word from the editor'));
  await press(page, 'Shift+ArrowDown');
  const second = description(await waitForKeyWait(page, (text) => description(text) !== first));
  await press(page, 'Control+ArrowUp', 'Shift+ArrowDown');
  // Were Ctrl-Up an Up, the bar would be back on the second entry.
  const third = description(await waitForKeyWait(page, (text) => description(text) !== second, 20000));
  assert.notEqual(third, first);
  assert.deepEqual(errors, []);
  await context.close();
});

test('while a field that takes text has the focus the cursor stands lit and nothing is drawn for it', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  await page.evaluate(() => document.querySelector('aside').append(document.createElement('input')));
  await page.locator('aside input').focus();
  await page.waitForFunction(() => Module.lumo.cursorLit === true && !Module.lumo.cursorBlinking);
  const drawn = () => page.evaluate(() => [Module.lumo.frames, Module.lumo.cursorEdges]);
  const before = await drawn();
  // Ten of the cursor's edges would pass meanwhile.
  await page.waitForTimeout(1200);
  assert.deepEqual(await drawn(), before, 'frames were drawn for the cursor');
  assert.equal(await page.evaluate(() => Module.lumo.cursorLit), true);
  await page.locator('#screen').focus();
  await page.waitForFunction((edges) => Module.lumo.cursorEdges > edges + 1, before[1]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a tour by keys: a menu, an article, the module player, the GIF, and the exit to the closing art', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  await press(page, 'Enter');
  const menu = await waitForKeyWait(page, 'a word from the editor');

  await press(page, 'Enter');  // row 8: the first article
  const article = await waitForKeyWait(page, articleFrom(menu));
  await press(page, 'ArrowDown');
  await waitForKeyWait(page, (text) => text !== article && text.includes(kRule));
  await press(page, 'Enter');
  await waitForKeyWait(page, 'a word from the editor');

  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
  await waitForKeyWait(page, 'copy the viewers to your LuMo directory');
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');  // row 11: the first module
  const playing = await waitForScreen(page, (text) => text.includes('cp.EXE  module player') && text.includes('1.S3M'));
  const started = playing.match(/(\d\d:\d\d) \//)[1];
  await waitForScreen(page, (text) => { const m = text.match(/(\d\d:\d\d) \//); return m && m[1] > started; }, 10000);
  assert.ok(await page.evaluate(() => Module.lumo.audioFramesQueued > 0), 'no sound was queued for Web Audio');
  assert.equal(await page.evaluate(() => Module.lumo.audioState), 'running', 'the sound does not run while the module plays');
  assert.match((await screenOf(page)).split('\n')[24], /sound: Web Audio $/);
  await press(page, 'Escape');
  await waitForKeyWait(page, (text) => text.includes('copy the viewers to your LuMo directory') && !text.includes('module player'));
  // Nothing plays: the sound is suspended again (a running one costs processor time while it plays silence).
  await page.waitForFunction(() => Module.lumo.audioState === 'suspended', null, { timeout: 30000 });

  const extras = await compareWithNative(page);
  assert.equal(extras.differing, 0, 'the extras menu differs from the native picture');
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown');  // row 14: the GIF
  await waitForKeyWait(page, 'LuMo plasma in 256 colours');
  await press(page, 'Enter');
  await waitForPicture(page);
  // Mode 13h on the canvas: 640x400, the plasma's own colours, no text cell.
  const colours = await page.waitForFunction(() => {
    const c = document.getElementById('screen');
    if (c.width !== 640) return false;
    const pixels = new Uint32Array(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.buffer);
    const seen = new Set(pixels).size;
    return seen > 200 && seen;
  });
  assert.ok(await colours.jsonValue() > 200);
  await press(page, 'Space');
  // The menu as it stood when it was opened, the same pixels as the native picture of it.
  await waitForKeyWait(page, (text) => text === extras.text);
  const back = await compareWithNative(page);
  assert.equal(back.differing, 0, 'the extras menu came back unlike the native picture');
  assert.equal(back.canvas.length, 720 * 400 * 4);

  await press(page, ...Array(7).fill('ArrowDown'), 'Enter');
  await waitForKeyWait(page, 'a word from the editor');
  await press(page, ...Array(7).fill('ArrowDown'), 'Enter');
  await page.waitForFunction(() => Module.lumo.ended, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => Module.lumo.exitCode), 0);
  assert.match(await screenOf(page), /signs off issue #1/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('F1 on the extraction screen offers bv.exe and bv.doc for download', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  await press(page, 'Enter');
  await waitForKeyWait(page, 'a word from the editor');
  await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
  await waitForKeyWait(page, 'copy the viewers to your LuMo directory');
  await press(page, 'Enter');
  await waitForKeyWait(page, 'Press F1 to decrunch BLOODVIEW');
  assert.equal(await page.locator('#downloads a[download="bv.exe"]').count(), 0);
  await press(page, 'F1');
  await waitForScreen(page, 'copy the viewers to your LuMo directory');
  for (const name of ['bv.exe', 'bv.doc']) {
    const link = page.locator(`#downloads a[download="${name}"]`);
    await link.waitFor();
    const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
    assert.equal(download.suggestedFilename(), name);
    const bytes = fs.readFileSync(await download.path());
    const inArchive = execFileSync('unzip', ['-p', path.join(issueDir, 'data.dat'), name]);
    assert.ok(bytes.equals(inArchive), `${name} is not the archive's`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the page offers data.dat and the plain-text edition that textedition makes', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  const [archive] = await Promise.all([page.waitForEvent('download'), page.locator('#downloads a[download]').first().click()]);
  assert.equal(archive.suggestedFilename(), 'data.dat');
  assert.ok(fs.readFileSync(await archive.path()).equals(fs.readFileSync(path.join(issueDir, 'data.dat'))));

  const link = page.locator('#downloads a[download="lumo01.asc"]');
  await link.waitFor();
  const [edition] = await Promise.all([page.waitForEvent('download'), link.click()]);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumo-edition-'));
  for (const name of ['data.dat', 'kvx.com']) fs.copyFileSync(path.join(issueDir, name), path.join(dir, name));
  execFileSync(path.join(root, 'build/textedition'), { cwd: dir, stdio: ['ignore', 'ignore', 'inherit'] });
  const native = fs.readFileSync(path.join(dir, 'lumo01.asc'));
  fs.rmSync(dir, { recursive: true });
  assert.ok(native.length > 1000);
  assert.ok(fs.readFileSync(await edition.path()).equals(native), 'the page made another lumo01.asc than textedition');
  assert.deepEqual(errors, []);
  await context.close();
});
