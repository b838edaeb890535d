// The page for readers beyond a desktop's keyboard: the on-screen keys of a
// touch screen, the screen's text for screen readers and copying, the focus
// after a click elsewhere, the copy kept for reading offline, and a page
// served from a path below a host's root.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { articleFrom, kRule, openMagazine, press, readState, screenOf, serve, sharedBrowser, waitForPicture, waitForKeyWait, webDir }
  from './page.mjs';

const kMenu1 = ['Editorial', 'Scene Report', 'Interview', 'Demo Reviews', 'Articles', 'Extras', 'The Charts', 'Exit'];
const kPhone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
const shared = sharedBrowser();

const noteRow = (text) => text.split('\n')[18];

// The text region's lines as a reader copies them (the unseen word of the
// highlighted line left out), and the screen's rows without trailing blanks.
async function textRegion(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#text p'),
    (line) => Array.from(line.childNodes).filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.data).join('')));
}
const rowsOf = (screen) => screen.split('\n').slice(0, 25).map((row) => row.replace(/[ \u00a0]+$/, ''));

// Waits until the text region shows what the screen shows.
async function waitForTextOfScreen(page) {
  for (const deadline = Date.now() + 30000; ;) {
    const screen = rowsOf(await screenOf(page));
    const lines = await textRegion(page);
    if (JSON.stringify(lines) === JSON.stringify(screen)) return lines;
    assert.ok(Date.now() < deadline, `the text region shows\n${lines.join('\n')}\nthe screen\n${screen.join('\n')}`);
    await page.waitForTimeout(25);  // the next look, not a wait for the program
  }
}

const barLine = (page) => page.locator('#text p.bar').innerText();

// Each on-screen key wholly inside the viewport and beside the screen, not
// over it; the screen wholly in view at 4:3.
async function checkLayout(page) {
  const viewport = page.viewportSize();
  const screen = await page.locator('#screen').boundingBox();
  const inView = (box) => box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width + 0.5 &&
    box.y + box.height <= viewport.height + 0.5;
  assert.ok(inView(screen), `the screen ${JSON.stringify(screen)} is not wholly in view of ${JSON.stringify(viewport)}`);
  assert.ok(Math.abs(screen.width / screen.height - 4 / 3) < 0.01, `the screen is not 4:3: ${JSON.stringify(screen)}`);
  const buttons = page.locator('#keys button');
  assert.equal(await buttons.count(), 9);
  for (let i = 0; i < 9; ++i) {
    const box = await buttons.nth(i).boundingBox();
    const name = await buttons.nth(i).innerText();
    assert.ok(box && inView(box), `the key ${name} ${JSON.stringify(box)} is not wholly in view`);
    const overlaps = box.x < screen.x + screen.width && screen.x < box.x + box.width &&
      box.y < screen.y + screen.height && screen.y < box.y + box.height;
    assert.ok(!overlaps, `the key ${name} covers the screen`);
    assert.ok(box.height >= 40 && box.width >= 40, `the key ${name} is too small to touch: ${JSON.stringify(box)}`);
  }
  return { viewport, screen };
}

test('a phone: the keys beside the whole screen upright and sideways, and taps take the magazine from the chooser to the exit', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url, kPhone);
  const upright = await checkLayout(page);
  assert.ok(upright.screen.width >= upright.viewport.width * 0.9, 'held upright, the screen is not as wide as the phone');
  await page.setViewportSize({ width: 844, height: 390 });
  const sideways = await checkLayout(page);
  assert.ok(sideways.screen.height >= sideways.viewport.height * 0.9, 'held sideways, the screen is not as high as the phone');
  await page.setViewportSize(kPhone.viewport);

  const tap = (key) => page.locator(`#keys button[data-key="${key}"]`).tap();
  const chooser = await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  const font = chooser.split('\n')[6];
  await tap('ArrowDown');
  await waitForKeyWait(page, (text) => text.includes('Use Coursor UP & DOWN') && text.split('\n')[6] !== font);
  await tap('Enter');  // the intro plays, then menu 1
  const menu = await waitForKeyWait(page, 'a word from the editor');
  await tap('ArrowDown');
  await waitForKeyWait(page, (text) => noteRow(text) !== noteRow(menu));
  await tap('ArrowUp');
  await waitForKeyWait(page, (text) => noteRow(text) === noteRow(menu));
  await tap('Enter');  // the first article
  const article = await waitForKeyWait(page, articleFrom(menu));
  await tap('ArrowDown');
  await waitForKeyWait(page, (text) => text !== article && text.includes(kRule));
  await tap('Enter');
  await waitForKeyWait(page, 'a word from the editor');

  // Extras: the GIF viewer waits for any key.
  for (let i = 0; i < 5; ++i) await tap('ArrowDown');
  await tap('Enter');
  await waitForKeyWait(page, 'copy the viewers to your LuMo directory');
  for (let i = 0; i < 6; ++i) await tap('ArrowDown');
  await tap('Enter');
  await waitForPicture(page);
  await tap('Shift');  // "any key"
  await waitForKeyWait(page, 'copy the viewers to your LuMo directory');
  await tap('Escape');  // a key the extras menu does not read: nothing happens
  for (let i = 0; i < 7; ++i) await tap('ArrowDown');
  await tap('Enter');  // Back
  await waitForKeyWait(page, 'a word from the editor');
  for (let i = 0; i < 7; ++i) await tap('ArrowDown');
  await tap('Enter');
  await page.waitForFunction(() => Module.lumo.ended, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => Module.lumo.exitCode), 0);
  assert.match(await screenOf(page), /signs off issue #1/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the on-screen keys send the keyboard\'s PC keys, and a desktop shows none', async () => {
  const { page, context } = await openMagazine(shared.browser, shared.site.url, kPhone);
  // The key events as the program takes them from the page.
  const keys = await page.evaluate(() => {
    const taken = [];
    const queue = Module.lumo.takeKeyEvent;
    Module.lumo.takeKeyEvent = () => { const event = queue(); if (event !== null) taken.push(event); return event; };
    window.takenKeys = taken;
    return Array.from(document.querySelectorAll('#keys button'), (button) => button.dataset.key);
  });
  // Each on-screen key and the keyboard's key of the same name; "any key" is a lone Shift.
  const keyboardKey = { Escape: 'Escape', F1: 'F1', F2: 'F2', F3: 'F3', ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown',
    Shift: 'Shift', ' ': 'Space', Enter: 'Enter' };
  assert.deepEqual(keys.slice().sort(), Object.keys(keyboardKey).sort());
  for (const key of keys) {
    const before = await page.evaluate(() => window.takenKeys.length);
    await page.locator(`#keys button[data-key="${key}"]`).tap();
    await page.keyboard.press(keyboardKey[key]);
    await page.waitForFunction((n) => window.takenKeys.length >= n + 2, before);
    const [tapped, typed] = await page.evaluate((n) => window.takenKeys.slice(n, n + 2), before);
    assert.equal(tapped, typed, `the on-screen ${key} is not the keyboard's`);
  }
  await context.close();

  const desktop = await openMagazine(shared.browser, shared.site.url);
  assert.equal(await desktop.page.locator('#keys').isVisible(), false, 'a desktop shows the on-screen keys');
  await desktop.context.close();
});

test('the screen\'s text beside the canvas: the menu\'s entries, the bar after a Down, an article\'s page, for screen readers too', async () => {
  // The cursor blinks on however long the test takes (no rest).
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url + '?blink-timeout=Infinity');
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  await waitForTextOfScreen(page);
  // While the screen stands, the cursor's blink alone: no line is sent again.
  await page.evaluate(() => {
    Module.lumo.linesShown = 0;
    const show = Module.lumo.showLine;
    Module.lumo.showLine = (...line) => { ++Module.lumo.linesShown; show(...line); };
  });
  const edges = await page.evaluate(() => Module.lumo.cursorEdges);
  await page.waitForFunction((n) => Module.lumo.cursorEdges >= n + 4, edges, { timeout: 30000 });
  assert.equal(await page.evaluate(() => Module.lumo.linesShown), 0, 'lines were sent while the screen stood');

  await press(page, 'Enter');
  const menu = await waitForKeyWait(page, 'a word from the editor');
  const lines = await waitForTextOfScreen(page);
  for (const entry of kMenu1) assert.ok(lines.some((line) => line.trim() === entry), `no line holds ${entry}`);
  assert.equal((await barLine(page)).replace(/\s+/g, ' ').trim(), 'Editorial (highlighted)');
  const live = page.locator('#text');
  assert.equal(await live.getAttribute('aria-live'), 'polite');
  const snapshot = await live.ariaSnapshot();
  for (const entry of kMenu1) assert.match(snapshot, new RegExp(`paragraph: ${entry}\\b`), `the accessibility tree lacks ${entry}`);
  assert.match(snapshot, /Editorial \(highlighted\)/);
  assert.match(snapshot, /a word from the editor/);

  await press(page, 'ArrowDown');
  await waitForKeyWait(page, (text) => noteRow(text) !== noteRow(menu));
  await waitForTextOfScreen(page);
  assert.equal((await barLine(page)).replace(/\s+/g, ' ').trim(), 'Scene Report (highlighted)');
  assert.equal(await page.locator('#text p.bar').count(), 1);
  assert.match(await live.ariaSnapshot(), /Scene Report \(highlighted\)/);

  await press(page, 'ArrowUp', 'Enter');
  await waitForKeyWait(page, articleFrom(menu));
  const article = await waitForTextOfScreen(page);
  const articleLines = article.slice(6, 17).filter((line) => line.trim().length > 3);
  assert.ok(articleLines.length >= 5, `the article's page has hardly any lines:\n${article.join('\n')}`);
  assert.equal(await page.locator('#text p.bar').count(), 0);
  const articleSnapshot = await live.ariaSnapshot();
  for (const line of articleLines) {
    assert.ok(articleSnapshot.includes(line.trim().replace(/\s+/g, ' ')), `the accessibility tree lacks "${line.trim()}"`);
  }
  // Selectable for copying: the page's selection takes the lines.
  const copied = await page.evaluate(() => {
    const range = document.createRange();
    range.selectNodeContents(document.getElementById('text'));
    document.getSelection().removeAllRanges();
    document.getSelection().addRange(range);
    return document.getSelection().toString();
  });
  for (const line of articleLines) assert.ok(copied.includes(line.trim()), `the selection lacks "${line.trim()}"`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('after a click on the data.dat link or the page\'s text, Down still moves the bar; typing into a field does not reach it', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  await press(page, 'Enter');
  let menu = await waitForKeyWait(page, 'a word from the editor');
  await Promise.all([page.waitForEvent('download'), page.locator('#downloads a[download="data.dat"]').click()]);
  await press(page, 'ArrowDown');
  menu = await waitForKeyWait(page, (text) => noteRow(text) !== noteRow(menu));
  assert.match(menu, /Scene Report/);

  await page.locator('aside p').first().click();
  await press(page, 'ArrowDown');
  menu = await waitForKeyWait(page, (text) => noteRow(text) !== noteRow(menu));

  await page.evaluate(() => document.querySelector('aside').append(document.createElement('input')));
  await page.locator('aside input').click();
  const sent = await page.evaluate(() => Module.lumo.keysSent);
  await page.keyboard.type('dosrun');
  await press(page, 'ArrowDown', 'Enter');
  assert.equal(await page.evaluate(() => Module.lumo.keysSent), sent, 'keys typed into a field reached the magazine');
  assert.equal(await page.locator('aside input').inputValue(), 'dosrun');
  assert.equal(noteRow(await screenOf(page)), noteRow(menu));
  assert.deepEqual(errors, []);
  await context.close();
});

test('opened once, the page reloads without the network to the font chooser, and can be installed', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  await page.evaluate(async () => { await navigator.serviceWorker.ready; });
  const cdp = await context.newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  // A test's context is a private one, where nothing installs: that reason
  // aside, Chromium has nothing against installing the page.
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);

  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.lumo && Module.lumo.frames > 0);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'no service worker answered');
  assert.deepEqual(errors, []);
  await context.close();
});

test('served from /a/b/ with compressed copies, the page reaches the font chooser with no failed request', async () => {
  const below = await serve(webDir, '/a/b/');
  const { page, context, errors } = await openMagazine(shared.browser, below.url);
  const failed = [];
  page.on('requestfailed', (request) => failed.push(request.url()));
  page.on('response', (response) => { if (response.status() >= 400) failed.push(`${response.status()} ${response.url()}`); });
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  const scope = await page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
  assert.equal(scope, below.url);
  assert.deepEqual([...below.failed, ...failed], []);
  const wasm = Object.keys(below.sent).find((name) => name.endsWith('.wasm'));
  assert.ok(wasm && wasm.startsWith('/a/b/lumo.'), `no program below /a/b/: ${Object.keys(below.sent)}`);
  // What went over the wire was the brotli copy.
  assert.equal(below.sent[wasm] % fs.statSync(path.join(webDir, wasm.slice(5) + '.br')).size, 0);
  assert.deepEqual(errors, []);
  await context.close();
  below.server.close();
});

// The cursor's phase on the page, whether it blinks (a timer for its next
// edge), and the timer of the wait the program is in, once it waits for a
// key again. A key poll's wait has no timer (a key or a change of where
// the reader looks wakes it): the program wakes for no edge of the cursor,
// which the page blinks, only for the blinking cells' (none in the
// chooser).
// wanted(state, given) tells the state looked for.
async function waitingCursor(page, wanted, given = null) {
  const handle = await page.waitForFunction(([wantedSource, given]) => {
    if (!Module.lumo.waitingForKey) return null;
    const state = { lit: Module.lumo.cursorLit, blinking: Module.lumo.cursorBlinking, wakeMs: Module.lumo.wakeMs,
      edges: Module.lumo.cursorEdges, frames: Module.lumo.frames };
    return eval(wantedSource)(state, given) ? state : null;
  }, [`(${wanted})`, given], { timeout: 30000 });
  return handle.jsonValue();
}

test('a quiet tab: the cursor stands lit, with no timer for its edges, while the page has no focus or is hidden, and blinks again with the focus', async () => {
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  // Focused, the cursor blinks (8 VGA frames lit, 8 dark) with no frame of
  // the screen and no wake of the program.
  const blinking = await waitingCursor(page, (s) => s.blinking && s.wakeMs < 0);
  const later = await waitingCursor(page, (s, from) => s.blinking && s.edges >= from + 4, blinking.edges);
  assert.equal(later.frames, blinking.frames, 'the screen was drawn again for the cursor');

  // Playwright lets every page think it has the focus; this one is to know.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
  const other = await context.newPage();  // takes the focus
  await other.goto('about:blank');
  assert.equal(await page.evaluate(() => document.hasFocus()), false);
  await waitingCursor(page, (s) => s.lit === true && !s.blinking && s.wakeMs < 0);
  await other.close();
  await page.bringToFront();
  await waitingCursor(page, (s) => s.blinking);

  // Hidden (headless Chromium hides no tab: the page is told so, as a
  // browser tells it of a tab in the background).
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitingCursor(page, (s) => s.lit === true && !s.blinking && s.wakeMs < 0);
  await page.evaluate(() => {
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitingCursor(page, (s) => s.blinking);
  // Keys still reach it after all that.
  await press(page, 'Enter');
  await waitForKeyWait(page, 'a word from the editor');
  assert.deepEqual(errors, []);
  await context.close();
});

test('left alone, the focused cursor comes to rest lit with no timer, and a key or a change of focus blinks it again', async () => {
  // The rest after 1 s of nothing instead of 10.
  const { page, context, errors } = await openMagazine(shared.browser, shared.site.url + '?blink-timeout=1');
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
  const cursorState = () => page.evaluate(() => ({ lit: Module.lumo.cursorLit, blinking: Module.lumo.cursorBlinking,
    resting: Module.lumo.cursorResting, edges: Module.lumo.cursorEdges, frames: Module.lumo.frames }));
  const stirs = {
    'a key that changes nothing on the screen (a lone Shift)': () => press(page, 'Shift'),
    'the focus on a field and back': async () => {
      await page.locator('aside input').focus();
      await page.waitForFunction(() => !Module.lumo.focused);
      await page.locator('#screen').focus();
    },
  };
  await page.evaluate(() => document.querySelector('aside').append(document.createElement('input')));
  for (const [stir, act] of Object.entries(stirs)) {
    await page.waitForFunction(() => Module.lumo.cursorResting, null, { timeout: 30000 });
    const rest = await cursorState();
    assert.deepEqual([rest.lit, rest.blinking], [true, false], `at rest before ${stir}`);
    // Eight of the cursor's edges would pass meanwhile.
    await page.waitForTimeout(1000);
    assert.deepEqual(await cursorState(), rest, `the cursor changed at rest, before ${stir}`);
    await act();
    // It blinks again: lit, dark, lit.
    await page.waitForFunction((edges) => Module.lumo.cursorEdges >= edges + 2, rest.edges, { timeout: 30000 });
    assert.equal((await cursorState()).frames, rest.frames, `the screen was drawn again after ${stir}`);
  }
  await page.waitForFunction(() => Module.lumo.cursorResting, null, { timeout: 30000 });
  // The lone Shift made the page's sound, which then had nothing to play:
  // a running context would render silence, at a cost, for as long as the tab is open.
  await page.waitForFunction(() => Module.lumo.audioState === 'suspended', null, { timeout: 30000 });
  assert.deepEqual(errors, []);
  await context.close();
});
