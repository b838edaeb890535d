// What the page tests and the page benchmark share: build/web/ served on
// localhost, Debian's Chromium driven by playwright-core, and the program's
// screen read back from the page.
import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = path.join(root, 'build/web');
// The issue the page was built from (build/web/ has it under hashed names).
export const issueDir = path.join(root, 'build/magazine');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml', '.png': 'image/png',
};

// A static server for build/web/ on 127.0.0.1, on a free port, below the
// path `prefix` ('/a/b/': the page at http://127.0.0.1:PORT/a/b/), as a
// static host serves it: a file's brotli or gzip copy where the browser
// takes one. `sent` counts the bytes each path's bodies took on the wire;
// `failed` lists the requests it could not answer.
export async function serve(dir = webDir, prefix = '/') {
  const sent = {};
  const failed = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://x');
    const refuse = (status) => { failed.push(`${status} ${url.pathname}`); response.writeHead(status); response.end(); };
    if (!url.pathname.startsWith(prefix)) { refuse(404); return; }
    const name = path.normalize(decodeURIComponent(url.pathname.slice(prefix.length - 1)));
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir + path.sep)) { refuse(403); return; }
    const accepted = request.headers['accept-encoding'] || '';
    const encoding = [['br', '.br'], ['gzip', '.gz']].find(([token, suffix]) =>
      accepted.includes(token) && fs.existsSync(file + suffix));
    fs.readFile(encoding ? file + encoding[1] : file, (error, bytes) => {
      if (error) { refuse(404); return; }
      const headers = { 'content-type': types[path.extname(file)] || 'application/octet-stream', vary: 'accept-encoding' };
      if (encoding) headers['content-encoding'] = encoding[0];
      // As docs/web.md says to serve it: hashed names kept, the entry points asked again.
      headers['cache-control'] = /\.[0-9a-f]{12}\.[a-z0-9]+$/.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache';
      response.writeHead(200, headers);
      response.end(bytes);
      sent[url.pathname] = (sent[url.pathname] || 0) + bytes.length;
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}${prefix}`, sent, failed };
}

// One server of build/web/ and one browser for the tests of a file: up
// before its first test, down after its last (`shared.site`, `shared.browser`).
export function sharedBrowser() {
  const shared = {};
  before(async () => {
    assert.ok(fs.existsSync(path.join(webDir, 'index.html')), 'build/web/ is missing: run sh scripts/web.sh');
    shared.site = await serve();
    shared.browser = await launch();
  });
  after(async () => {
    await shared.browser?.close();
    shared.site?.server.close();
  });
  return shared;
}

export function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
}

// A fresh page on the magazine, with every console error and page error
// kept; options: more of the context's (a phone's viewport and touch).
export async function openMagazine(browser, url, options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.lumo && Module.lumo.frames > 0);
  await page.locator('#screen').focus();
  return { page, context, errors };
}

// Code page 437's upper half, for reading the screen's cells as text.
const upper = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ';

// Runs in the page: the display's saved state (platform/screen_state.h).
export const readState = () => {
  const at = Module._lumo_screen_state();
  return Array.from(Module.HEAPU8.subarray(at, at + 80 * 25 * 2 + 6 + 4096 + 1 + 320 * 200 + 768));  // kScreenStateBytes
};

// Runs in the page: the characters of the text cells alone, as a string (a
// look at the screen's text need not carry the rest of the state across).
export const readCharacters = () => {
  const at = Module._lumo_screen_state();
  let characters = '';
  for (let cell = 0; cell < 80 * 25; ++cell) characters += String.fromCharCode(Module.HEAPU8[at + cell * 2]);
  return characters;
};

// The screen's text, from the character code of each cell.
function textOf(characterAt) {
  let text = '';
  for (let row = 0; row < 25; ++row) {
    for (let col = 0; col < 80; ++col) {
      const ch = characterAt(row * 80 + col);
      text += ch >= 128 ? upper[ch - 128] : ch >= 32 && ch < 127 ? String.fromCharCode(ch) : ' ';
    }
    text += '\n';
  }
  return text;
}

export const screenText = (state) => textOf((cell) => state[cell * 2]);

export async function screenOf(page) {
  const characters = await page.evaluate(readCharacters);
  return textOf((cell) => characters.charCodeAt(cell));
}

// Runs in the page: the screen's characters and whether the program waits
// for a key, read together.
const readLook = (readCharactersSource) =>
  ({ characters: eval(readCharactersSource)(), waiting: Boolean(Module.lumo.waitingForKey) });
const charactersSource = `(${readCharacters})`;
const lookSource = `(${readLook})`;

// The next look at the screen that differs from `last` (its characters, or
// whether the program waits for a key), or `last` once `timeout` ms have
// passed. The page itself looks every 25 ms and answers only with a change:
// a screen that stands costs no round trip to the page for each look.
async function nextLook(page, last, timeout) {
  try {
    const handle = await page.waitForFunction(({ look, characters, last }) => {
      const now = eval(look)(characters);
      return (now.characters !== last.characters || now.waiting !== last.waiting) && now;
    }, { look: lookSource, characters: charactersSource, last }, { polling: 25, timeout: Math.max(timeout, 1) });
    const look = await handle.jsonValue();
    await handle.dispose();
    return look;
  } catch (error) {
    if (error.name !== 'TimeoutError') throw error;
    return last;
  }
}

// Looks at the screen until `done(text, look)` holds (the text, with
// `look.waiting`), or fails with `failure(text)` after `timeout` ms.
async function waitForLook(page, done, timeout, failure) {
  const deadline = Date.now() + timeout;
  for (let look = await page.evaluate(readLook, charactersSource); ;) {
    const text = textOf((cell) => look.characters.charCodeAt(cell));
    if (done(text, look)) return text;
    if (Date.now() > deadline) throw new Error(failure(text));
    look = await nextLook(page, look, deadline - Date.now());
  }
}

const testOf = (wanted) => (typeof wanted === 'string' ? (text) => text.includes(wanted) : wanted);

// Waits until the screen shows `wanted` (a string, or a test of the text).
export async function waitForScreen(page, wanted, timeout = 60000) {
  const test = testOf(wanted);
  return waitForLook(page, (text) => test(text), timeout, (text) => `screen never showed ${wanted}; it shows:\n${text}`);
}

// Waits for the screen as waitForScreen does, and for the program to wait
// for a key on it: keys typed while a command runs go to that command.
export async function waitForKeyWait(page, wanted, timeout = 60000) {
  const test = testOf(wanted);
  return waitForLook(page, (text, look) => test(text) && look.waiting, timeout, (text) => test(text)
    ? `the program never waited for a key on:\n${text}` : `screen never showed ${wanted}; it shows:\n${text}`);
}

export async function press(page, ...keys) {
  for (const key of keys) await page.keyboard.press(key);
}

// The frames' rule lines, and the text window between them (rows 7-17).
export const kRule = '■─ ── ─ ───';
export const windowOf = (text) => text.split('\n').slice(6, 17).join('\n');
// An article opened from `menu`: its window no longer the menu's.
export const articleFrom = (menu) => (text) => text.includes(kRule) && windowOf(text) !== windowOf(menu);

// Waits until the GIF viewer shows its picture (the display in mode 13h)
// and waits for a key on it.
export async function waitForPicture(page, timeout = 60000) {
  await page.waitForFunction(() => Module.HEAPU8[Module._lumo_screen_state() + 80 * 25 * 2 + 6 + 4096] === 0x13 &&
    Module.lumo.waitingForKey, null, { timeout });
}
