// The magazine's page in headless Chromium: the size of its files and what
// a first visit transfers, the time from loading to the title's first lit
// pixel on the canvas, and the CPU an idle tab costs while the font chooser
// waits for a key (focused, unfocused, hidden, beside two reference pages):
// the page's thread as Chromium counts it, every Chromium process (the
// browser, its GPU process compositing in software, the page's renderer)
// as the kernel counts it, and the updates of the screen's canvas and of
// the cursor's (the blink's edges) a second. The figures are in
// docs/web.md (Figures). Needs build/web/ (sh scripts/web.sh) and tests/web/node_modules
// (npm ci in tests/web).
//
//   node bench/web_page.mjs [IDLE_RUNS]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { launch, openMagazine, serve, waitForKeyWait, waitForScreen, webDir } from '../tests/web/page.mjs';

const kIdleSeconds = 10;
const kIdleRuns = Number(process.argv[2] || 3);
const kLoads = 5;
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']));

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
      processes.set(Number(name), { parent: Number(fields[1]), seconds: (Number(fields[11]) + Number(fields[12])) / ticksPerSecond, type });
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
const browser = await launch();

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

// The idle tab: the magazine in the font chooser focused, without the focus
// (another page in front) and hidden (headless Chromium hides no tab, so the
// page is told it is, as a browser tells a tab in the background), beside a
// page with a focused text caret and a blank page.
const kSetUps = {
  'blank page': async (page) => { await page.setContent('<!doctype html><title>blank</title>'); },
  'focused text caret': async (page) => {
    await page.setContent('<!doctype html><title>caret</title><input autofocus>');
    await page.locator('input').focus();
  },
  'magazine, focused': async (page) => { await magazineAt(page); },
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

async function magazineAt(page) {
  await page.goto(site.url);
  await page.waitForFunction(() => window.Module && Module.lumo && Module.lumo.frames > 0);
  await waitForKeyWait(page, 'Use Coursor UP & DOWN');
}

for (const [what, setUp] of Object.entries(kSetUps)) {
  for (let run = 1; run <= kIdleRuns; ++run) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await setUp(page, context);
    await new Promise((resolve) => setTimeout(resolve, 1000));  // the set-up's own work settles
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
    const percent = (from, to) => ((to - from) / kIdleSeconds * 100).toFixed(1);
    const types = Object.keys(after.processes).sort();
    const total = types.reduce((sum, t) => sum + after.processes[t] - (before.processes[t] || 0), 0);
    console.log(`idle, ${what}, run ${run}: Chromium ${(total / kIdleSeconds * 100).toFixed(1)}% of a core (` +
      types.map((t) => `${t} ${percent(before.processes[t] || 0, after.processes[t])}%`).join(', ') + `); ` +
      `the page's thread ${percent(before.task, after.task)}% (script ${percent(before.script, after.script)}%), ` +
      `${((after.frames - before.frames) / kIdleSeconds).toFixed(1)} screen and ` +
      `${((after.cursorEdges - before.cursorEdges) / kIdleSeconds).toFixed(1)} cursor updates a second`);
    await context.close();
  }
}

await browser.close();
site.server.close();
