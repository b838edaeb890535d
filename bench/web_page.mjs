// The magazine's page in headless Chromium: the size of its files, the time
// from loading to the title screen on the canvas, and the CPU an idle tab
// uses while the font chooser waits for a key. Needs build/web/
// (sh scripts/web.sh) and tests/web/node_modules (npm ci in tests/web).
//
//   node bench/web_page.mjs
import fs from 'node:fs';
import path from 'node:path';

import { launch, openMagazine, serve, waitForScreen, webDir } from '../tests/web/page.mjs';

const kIdleSeconds = 10;
const kLoads = 5;

const bytes = fs.readdirSync(webDir).reduce((sum, name) => sum + fs.statSync(path.join(webDir, name)).size, 0);
console.log(`page files: ${(bytes / 1e6).toFixed(2)} MB before compression (goal: under 3 MB)`);

const site = await serve();
const browser = await launch();

const loads = [];
for (let i = 0; i < kLoads; ++i) {
  const { page, context } = await openMagazine(browser, site.url);
  loads.push(await page.evaluate(() => Module.lumo.firstFrameMs));
  await context.close();
}
loads.sort((a, b) => a - b);
console.log(`load to the title screen on the canvas: median ${loads[kLoads >> 1].toFixed(0)} ms, ` +
  `worst ${loads[kLoads - 1].toFixed(0)} ms of ${kLoads} loads (goal: under 1000 ms)`);

const { page, context } = await openMagazine(browser, site.url);
await waitForScreen(page, 'Use Coursor UP & DOWN');
const cdp = await context.newCDPSession(page);
await cdp.send('Performance.enable');
const metric = async () => {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const get = (name) => metrics.find((m) => m.name === name).value;
  return { task: get('TaskDuration'), script: get('ScriptDuration'), frames: await page.evaluate(() => Module.lumo.frames) };
};
const before = await metric();
await new Promise((resolve) => setTimeout(resolve, kIdleSeconds * 1000));
const after = await metric();
const share = (after.task - before.task) / kIdleSeconds * 100;
console.log(`idle tab in the font chooser: ${share.toFixed(3)}% of a core on the page's thread ` +
  `(script ${((after.script - before.script) / kIdleSeconds * 100).toFixed(3)}%), ` +
  `${((after.frames - before.frames) / kIdleSeconds).toFixed(1)} canvas updates a second (the cursor's blink)`);

await browser.close();
site.server.close();
