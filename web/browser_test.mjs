// The page in a real browser: Debian's chromium, headless, loads it from a local server and
//  - plays each example key script and must leave exactly the trace recorded beside it;
//  - is walked with held arrow keys and Escape, shows the rate (a screenshot is kept), ends on
//    one more key, and the trace it made must be what the native program makes replaying the
//    recording the page made of the same walk.
// The traces are compared, and the native replay made, by scripts/replay-trace, as everywhere
// else a trace is replayed.
//
//   MAZEWALK_PAGE=build-web/page MAZEWALK_NATIVE=build/mazewalk MAZEWALK_OUT=DIR \
//     node web/browser_test.mjs
//
// MAZEWALK_CHROMIUM names the browser if it is not chromium on PATH.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const scriptsFolder = path.join(root, 'tests', 'scripts');
const pageFolder = path.resolve(process.env.MAZEWALK_PAGE ?? path.join(root, 'build-web', 'page'));
const native = path.resolve(process.env.MAZEWALK_NATIVE ?? path.join(root, 'build', 'mazewalk'));
const out = path.resolve(process.env.MAZEWALK_OUT ?? fs.mkdtempSync(path.join(os.tmpdir(), 'web-')));
const kRunTimeout = 60_000;

function findChromium() {
  if (process.env.MAZEWALK_CHROMIUM) return process.env.MAZEWALK_CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium), nor MAZEWALK_CHROMIUM');
}

let server;
let address;
let browser;

before(async () => {
  fs.mkdirSync(out, { recursive: true });
  const mounts = { '/': pageFolder, '/scripts/': scriptsFolder, '/out/': out };
  ({ server, url: address } = await serve(mounts));
  // Without the network flags chromium keeps trying to reach services this machine has no
  // way to; playwright adds --no-sandbox by itself.
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// scripts/replay-trace ARGUMENTS...: passes, or fails with the first differences it names.
function replayTrace(...args) {
  const result = spawnSync(path.join(root, 'scripts', 'replay-trace'), args,
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  assert.equal(result.status, 0, result.stderr || String(result.error));
}

// A page whose errors fail the test; its console goes to `log`.
async function openPage(query, log) {
  const page = await browser.newPage({ viewport: { width: 960, height: 720 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => log.push(`${message.type()}: ${message.text()}`));
  await page.goto(`${address}${query}`);
  await page.waitForFunction(() => window.mazewalk.started || window.mazewalk.ended, null,
    { timeout: kRunTimeout });
  return { page, errors };
}

async function waitForTheEnd(page) {
  await page.waitForFunction(() => window.mazewalk.ended, null, { timeout: kRunTimeout });
  return page.evaluate(() => window.mazewalk);
}

// A key held for `milliseconds`: the pass that reads the port sees it down.
async function hold(page, keys, milliseconds) {
  for (const key of keys) await page.keyboard.down(key);
  await page.waitForTimeout(milliseconds);
  for (const key of [...keys].reverse()) await page.keyboard.up(key);
}

for (const name of ['walk', 'turn', 'slide', 'tour']) {
  test(`the page plays ${name}.keys with the recorded trace`, async () => {
    const log = [];
    const { page, errors } = await openPage(`?script=scripts/${name}.keys&pace=max`, log);
    const run = await waitForTheEnd(page);
    const trace = path.join(out, `${name}.trace`);
    fs.writeFileSync(trace, run.trace);
    assert.equal(run.status, 0, log.join('\n'));
    assert.deepEqual(errors, []);
    replayTrace('--compare', path.join(scriptsFolder, `${name}.trace`), trace);
    await page.close();
  });
}

test('a script or pace that cannot be played is refused before the run, with the reason', async () => {
  fs.writeFileSync(path.join(out, 'no-escape.keys'), '1 0x48\n');
  for (const [query, reason] of [
    ['?script=out/no-escape.keys', /Escape/],
    ['?script=scripts/missing.keys', /404/],
    ['?pace=0.001', /--pace: expected passes per second/],
  ]) {
    const log = [];
    const { page, errors } = await openPage(query, log);
    const run = await waitForTheEnd(page);
    assert.equal(run.status, 2, query);
    assert.equal(run.trace, '');
    assert.match(await page.textContent('#status'), reason);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// The columns of a trace line: pass port turn move x y angle bobPhase frame.
function poses(trace) {
  return trace.trim().split('\n').map((line) => line.split(' ').slice(4, 7).join(' '));
}

test('held keys walk and turn, Escape shows the rate, the trace replays natively', async () => {
  const log = [];
  const { page, errors } = await openPage('', log);
  await hold(page, ['ArrowUp'], 900);
  await hold(page, ['ArrowLeft'], 500);
  await hold(page, ['ArrowUp', 'ArrowRight'], 600);
  await hold(page, ['ArrowDown'], 400);
  await hold(page, ['Escape'], 200);
  // The program prints the rate and waits for a key: that picture is the screenshot.
  await page.waitForTimeout(500);
  await page.screenshot({ path: path.join(out, 'page.png') });
  const colours = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const seen = new Set();
    for (let at = 0; at < pixels.length; at += 4) {
      seen.add((pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2]);
    }
    return seen.size;
  });
  assert.ok(colours >= 16, `the canvas shows only ${colours} colours`);
  await hold(page, ['Space'], 200);
  const run = await waitForTheEnd(page);
  assert.equal(run.status, 0, log.join('\n'));
  assert.deepEqual(errors, []);
  assert.ok(log.some((line) => /^log: +\d+(\.\d+)? *$/.test(line)), `no rate in:\n${log.join('\n')}`);

  const recording = path.join(out, 'page.keys');
  fs.writeFileSync(recording, run.recording);
  const trace = path.join(out, 'page.trace');
  fs.writeFileSync(trace, run.trace);
  const walked = poses(run.trace);
  assert.ok(walked.length > 40, `only ${walked.length} passes`);
  assert.notEqual(walked[0], walked[walked.length - 1], 'the keys moved nothing');
  // The native replay of the page's recording must make the page's trace.
  replayTrace('--expect', trace, recording, path.join(out, 'native-replay.trace'), native);
  await page.close();
});
