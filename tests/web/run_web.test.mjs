// `sh scripts/run.sh --web PORT` as a reader starts it: it builds the page,
// serves it on the port, the magazine comes up in Chromium from there, and
// Ctrl-C (SIGINT to its process group) ends it with nothing left running.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';

import { issueDir, launch, openMagazine, root, waitForScreen } from './page.mjs';

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// The status of GET url, or the connection's error code.
function get(url) {
  return new Promise((resolve) => {
    http.get(url, (response) => { response.resume(); resolve(response.statusCode); })
      .on('error', (error) => resolve(error.code));
  });
}

// The processes below pid (ppid chains through /proc), each with its start
// time, so that a reused pid is not taken for one of them.
function descendants(pid) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = processStat(Number(name));
    if (stat) parents.set(Number(name), stat);
  }
  const found = [];
  for (const [child, stat] of parents) {
    let up = stat.parent;
    while (up > 1 && up !== pid) up = parents.get(up)?.parent ?? 0;
    if (up === pid) found.push({ pid: child, started: stat.started });
  }
  return found;
}

function processStat(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return { parent: Number(fields[1]), started: fields[19] };
  } catch {
    return null;  // gone
  }
}

function groupAlive(pgid) {
  try {
    process.kill(-pgid, 0);
    return true;
  } catch (error) {
    if (error.code === 'ESRCH') return false;
    throw error;
  }
}

test('run.sh --web serves the page the magazine starts from, and Ctrl-C ends it cleanly', { timeout: 600000 }, async () => {
  const port = await freePort();
  const url = `http://127.0.0.1:${port}/`;
  const server = spawn('sh', ['scripts/run.sh', '--web', String(port)],
    { cwd: root, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  server.stdout.on('data', (bytes) => { output += bytes; });
  server.stderr.on('data', (bytes) => { output += bytes; });
  const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  let ended = null;
  exited.then((how) => { ended = how; });
  let browser;
  let started = [];
  try {
    // Up once it answers; building the page first takes what it takes.
    for (let status = await get(url); status !== 200; status = await get(url)) {
      assert.equal(ended, null, `run.sh --web ended before serving (${JSON.stringify(ended)}):\n${output}`);
      await new Promise((resolve) => setTimeout(resolve, 100));  // the next look, not a wait for the server
    }
    assert.match(output, new RegExp(`open http://127\\.0\\.0\\.1:${port}/`));
    started = [{ pid: server.pid, started: processStat(server.pid)?.started }, ...descendants(server.pid)];

    browser = await launch();
    const { page, context, errors } = await openMagazine(browser, url);
    await waitForScreen(page, 'THE LUMO MAGAZINE');
    const served = await page.evaluate(async () =>
      Array.from(new Uint8Array(await (await fetch(document.querySelector('a[download="data.dat"]').href)).arrayBuffer())));
    assert.ok(Buffer.from(served).equals(fs.readFileSync(path.join(issueDir, 'data.dat'))), 'it served another data.dat');
    assert.deepEqual(errors, []);
    await context.close();
  } finally {
    await browser?.close();
    if (ended === null) process.kill(-server.pid, 'SIGINT');  // Ctrl-C in its terminal
  }
  const how = await exited;
  assert.ok(how.code === 0 || how.signal === 'SIGINT', `run.sh --web ended with ${JSON.stringify(how)}:\n${output}`);
  assert.equal(groupAlive(server.pid), false, 'a process of run.sh --web is still running');
  const left = started.filter((p) => processStat(p.pid)?.started === p.started);
  assert.deepEqual(left.map((p) => p.pid), [], 'processes run.sh --web started are still running');
  assert.equal(await get(url), 'ECONNREFUSED', 'the port still answers');
});
