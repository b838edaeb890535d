// The magazine's page in headless Chromium: the size of its files and what
// a first visit transfers, the time from loading to the title's first lit
// pixel on the canvas, and the CPU an idle tab costs while the font chooser
// waits for a key (focused, the cursor blinking and at rest; unfocused;
// hidden; beside two reference pages):
// the page's thread as Chromium counts it, every Chromium process (the
// browser, its GPU process compositing in software, the page's renderer)
// as the kernel counts it (schedstat), and the updates of the screen's canvas and of
// the cursor's (the blink's edges) a second. The figures are in
// docs/web.md (Figures). Needs build/web/ (sh scripts/web.sh) and tests/web/node_modules
// (npm ci in tests/web).
//
// The idle cases run in turns, round after round, so that each is compared
// with the others in the same conditions. Chromium runs on two processors
// of its own for them (taskset; LUMO_BENCH_CPUS names others, empty: none),
// where the other work of a shared machine disturbs it less.
//
//   node bench/web_page.mjs [ROUNDS [SECONDS]]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { launch, openMagazine, serve, waitForKeyWait, waitForScreen, webDir } from '../tests/web/page.mjs';

const kIdleRounds = Number(process.argv[2] || 5);
const kIdleSeconds = Number(process.argv[3] || 15);
const kSettleSeconds = 10;
const kLoads = 5;

// CPU seconds a process has run, its threads' schedstat summed: in
// nanoseconds, where utime and stime count whole clock ticks (10 ms, a
// tenth of a percent of a core over a 10 s window: more than the quiet
// cases differ by).
function runSeconds(pid) {
  let ns = 0;
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      ns += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // the thread ended while being read
    }
  }
  return ns / 1e9;
}

// CPU seconds so far of each process below this one (Chromium's), by its
// Chromium process type.
function chromiumCpu() {
  const processes = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const type = fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').match(/--type=([a-z-]+)/)?.[1] || 'browser';
      processes.set(Number(name), { parent: Number(fields[1]), seconds: runSeconds(name), type });
    } catch {
      // gone while being read
    }
  }
  const byType = {};
  for (const [, p] of processes) {
    let up = p.parent;
    while (up > 1 && up !== process.pid) up = processes.get(up)?.parent ?? 0;
    if (up === process.pid) byType[p.type] = (byType[p.type] || 0) + p.seconds;
  }
  return byType;
}

const plain = fs.readdirSync(webDir).filter((name) => !/\.(br|gz)$/.test(name));
const bytes = plain.reduce((sum, name) => sum + fs.statSync(path.join(webDir, name)).size, 0);
console.log(`page files: ${(bytes / 1e6).toFixed(2)} MB before compression (goal: under 3 MB)`);

const site = await serve();
let browser = await launch();

// What a first visit transfers, the service worker's copy included, with
// the brotli copies and with gzip alone.
for (const encoding of ['br', 'gzip']) {
  for (const key of Object.keys(site.sent)) delete site.sent[key];
  const context = await browser.newContext({ extraHTTPHeaders: { 'accept-encoding': encoding } });
  const page = await context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => window.Module && Module.lumo && Module.lumo.frames > 0);
  await waitForScreen(page, 'Use Coursor UP & DOWN');
  await page.evaluate(async () => { await navigator.serviceWorker.ready; });
  const total = Object.values(site.sent).reduce((sum, n) => sum + n, 0);
  const parts = Object.entries(site.sent).sort((a, b) => b[1] - a[1])
    .map(([name, n]) => `${name.replace(/^\/$/, '/index.html').slice(1).replace(/\.[0-9a-f]{12}\./, '.')} ${(n / 1e3).toFixed(1)}`);
  console.log(`first visit, ${encoding}: ${(total / 1e6).toFixed(2)} MB transferred (KB: ${parts.join(', ')})`);
  await context.close();
}

const loads = [];
for (let i = 0; i < kLoads; ++i) {
  const { page, context } = await openMagazine(browser, site.url);
  loads.push(await (await page.waitForFunction(() => Module.lumo.firstFrameMs)).jsonValue());
  await context.close();
}
loads.sort((a, b) => a - b);
console.log(`load to the title screen on the canvas: median ${loads[kLoads >> 1].toFixed(0)} ms, ` +
  `worst ${loads[kLoads - 1].toFixed(0)} ms of ${kLoads} loads (goal: under 1000 ms)`);

// The idle tab: the magazine in the font chooser focused (its cursor
// blinking, as in the first 10 s after the last key, screen change or
// focus change, and then at rest), without the focus (another page in
// front) and hidden (headless Chromium hides no tab, so the page is told it
// is, as a browser tells a tab in the background), beside a page with a
// focused text caret and a blank page. The cases take turns, a fresh
// context each, round after round: each figure's median and range come from
// the same conditions as the others'.
const kSetUps = {
  'blank page': async (page) => { await page.setContent('<!doctype html><title>blank</title>'); },
  'focused text caret': async (page) => {
    await page.setContent('<!doctype html><title>caret</title><input autofocus>');
    await page.locator('input').focus();
  },
  // The page's blink timeout turned off: the cursor blinks as it does for
  // the first 10 s, through a window of any length.
  'magazine, focused, blinking': async (page) => { await magazineAt(page, '?blink-timeout=Infinity'); },
  'magazine, focused, at rest': async (page) => { await magazineAt(page); },
  // As a reader leaves it: a key pressed (a lone Shift, which changes
  // nothing on the screen), which also makes the page's sound.
  'magazine, at rest after a key': async (page) => { await magazineAt(page); await page.keyboard.press('Shift'); },
  'magazine, unfocused': async (page, context) => {
    await magazineAt(page);
    await (await context.newCDPSession(page)).send('Emulation.setFocusEmulationEnabled', { enabled: false });
    await (await context.newPage()).goto('about:blank');
  },
  'magazine, hidden': async (page) => {
    await magazineAt(page);
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
  },
};

async function magazineAt(page, query = '') {
  await page.goto(site.url + query);
  await page.waitForFunction(() => window.Module && Module.lumo && Module.lumo.frames > 0);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
}

// One window of an idle case: percent of a core of every Chromium process
// (by type), the page's thread and its script, and the updates a second.
async function idleWindow(what) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await kSetUps[what](page, context);
  // The load's own work settles (the service worker's copy, the compiler's
  // later tiers), as long for every case: as long as the cursor takes to rest.
  await new Promise((resolve) => setTimeout(resolve, kSettleSeconds * 1000));
  if (what.includes('at rest')) await page.waitForFunction(() => Module.lumo.cursorResting, null, { timeout: 60000 });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const get = (name) => metrics.find((m) => m.name === name).value;
    return { task: get('TaskDuration'), script: get('ScriptDuration'),
      frames: await page.evaluate(() => (window.Module ? Module.lumo.frames : 0)),
      cursorEdges: await page.evaluate(() => (window.Module ? Module.lumo.cursorEdges : 0)), processes: chromiumCpu() };
  };
  const before = await metric();
  await new Promise((resolve) => setTimeout(resolve, kIdleSeconds * 1000));
  const after = await metric();
  // The cursor at the window's end: blinking, at rest (left alone), or lit
  // for want of the focus or of a visible tab.
  const cursor = await page.evaluate(() => (!window.Module ? null : Module.lumo.cursorBlinking ? 'blinking' :
    Module.lumo.cursorResting ? 'at rest' : 'standing lit'));
  await context.close();
  const percent = (from, to) => (to - from) / kIdleSeconds * 100;
  const types = {};
  for (const type of Object.keys(after.processes)) types[type] = percent(before.processes[type] || 0, after.processes[type]);
  return { total: Object.values(types).reduce((sum, n) => sum + n, 0), types,
    thread: percent(before.task, after.task), script: percent(before.script, after.script),
    screen: (after.frames - before.frames) / kIdleSeconds, cursor: (after.cursorEdges - before.cursorEdges) / kIdleSeconds,
    cursorAtEnd: cursor };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const spread = (values) => `median ${median(values).toFixed(2)}% (${Math.min(...values).toFixed(2)}-${Math.max(...values).toFixed(2)})`;

// For the idle cases this process's threads, and so the Chromium it starts
// again, run on the last two processors (or those LUMO_BENCH_CPUS lists).
const processors = Number(execFileSync('nproc', ['--all']));
const pinned = process.env.LUMO_BENCH_CPUS ?? (processors > 2 ? `${processors - 2},${processors - 1}` : '');
if (pinned) {
  await browser.close();
  execFileSync('taskset', ['--all-tasks', '--cpu-list', '--pid', pinned, String(process.pid)], { stdio: 'ignore' });
  browser = await launch();
}

const cases = Object.keys(kSetUps);
const windows = Object.fromEntries(cases.map((what) => [what, []]));
const loadAverages = [];
console.log(`idle: ${kIdleRounds} rounds of ${cases.length} cases in turns, ${kIdleSeconds} s windows`);
for (let round = 0; round < kIdleRounds; ++round) {
  loadAverages.push(Number(fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0]));
  for (let i = 0; i < cases.length; ++i) {
    const what = cases[(i + round) % cases.length];  // each case in another place of each round
    const figures = await idleWindow(what);
    windows[what].push(figures);
    console.log(`  round ${round + 1}, ${what}: ${figures.total.toFixed(2)}% (` +
      Object.keys(figures.types).sort().map((t) => `${t} ${figures.types[t].toFixed(2)}%`).join(', ') + `); ` +
      `the page's thread ${figures.thread.toFixed(2)}% (script ${figures.script.toFixed(2)}%), ` +
      `${figures.screen.toFixed(1)} screen and ${figures.cursor.toFixed(1)} cursor updates a second` +
      (figures.cursorAtEnd ? `, the cursor ${figures.cursorAtEnd} at the end` : ''));
  }
}
console.log(`idle, every Chromium process, in % of a core, medians (ranges) of ${kIdleRounds} windows of ${kIdleSeconds} s, ` +
  `load average ${Math.min(...loadAverages)}-${Math.max(...loadAverages)}${pinned ? `, Chromium on processors ${pinned}` : ''}:`);
for (const what of cases) {
  const list = windows[what];
  const types = [...new Set(list.flatMap((w) => Object.keys(w.types)))].sort();
  console.log(`  ${what}: ${spread(list.map((w) => w.total))}; ` +
    types.map((t) => `${t} ${median(list.map((w) => w.types[t] || 0)).toFixed(2)}%`).join(', ') +
    `; the page's thread ${median(list.map((w) => w.thread)).toFixed(2)}%; ` +
    `${median(list.map((w) => w.screen)).toFixed(1)} screen and ${median(list.map((w) => w.cursor)).toFixed(1)} cursor updates a second`);
}
// The goals: focused, at or below the caret's page; else at or below the blank page's (medians).
const totalOf = (what) => median(windows[what].map((w) => w.total));
for (const [what, reference] of [['magazine, focused, blinking', 'focused text caret'], ['magazine, focused, at rest', 'focused text caret'],
  ['magazine, at rest after a key', 'focused text caret'],
  ['magazine, unfocused', 'blank page'], ['magazine, hidden', 'blank page']]) {
  console.log(`goal: ${what} ${totalOf(what).toFixed(2)}% at or below the ${reference}'s ${totalOf(reference).toFixed(2)}%: ` +
    (totalOf(what) <= totalOf(reference) ? 'met' : 'missed'));
}

await browser.close();
site.server.close();
