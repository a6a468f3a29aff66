// The page in a real browser: Debian's chromium, headless, loads it from a local server and
//  - plays each example key script and must leave exactly the trace recorded beside it;
//  - is walked with held arrow keys and Escape, shows the rate (a screenshot is kept), ends on
//    one more key, and the trace it made must be what the native program makes replaying the
//    recording the page made of the same walk; the status line and the tab's title say what to
//    do at each step, and the last picture stays after the end;
//  - refuses an address whose parameters it cannot pass to the program each as one value, and
//    a from=N that is no pass of the recording;
//  - watches a recording played as the window does: paused, stepped both ways, sought back and
//    on, scrubbed with the slider, from=N, each picture the native headless one at its pass, the
//    timeline beside the picture and not in its screenshot, the trace offered the recording's
//    own, a paused watch asking for no frames; and taken over, to a recording that replays
//    natively through the played recording's passes;
//  - plays recordings opened with its button and dropped on it, to their recorded traces, and
//    offers its own recording for download; reads an opened file as the native program does;
//  - on a phone-sized touch screen, is walked with its on-screen buttons (a screenshot is kept),
//    and held sideways shows the picture as tall as the screen with the buttons beside it;
//  - draws a still picture once and then rests; gets a 5 ms tap through to the program, each
//    key event in a pass of its own; walks with W A S D as with the arrows; words the pace as
//    it is; names its downloads after the walk; saves the window's two screenshots;
// and the server, started as scripts/web starts it, answers a request that names no file with
// 400 or 404 and goes on.
// No page may log an error or a warning on the console, nor throw.
// The traces are compared, and the native replay made, by scripts/replay-trace, as everywhere
// else a trace is replayed.
//
//   MAZEWALK_PAGE=build-web/page MAZEWALK_NATIVE=build/mazewalk MAZEWALK_OUT=DIR \
//     node web/browser_test.mjs
//
// MAZEWALK_CHROMIUM names the browser if it is not chromium on PATH.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchChromium } from './chromium.mjs';
import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const scriptsFolder = path.join(root, 'tests', 'scripts');
const pageFolder = path.resolve(process.env.MAZEWALK_PAGE ?? path.join(root, 'build-web', 'page'));
const native = path.resolve(process.env.MAZEWALK_NATIVE ?? path.join(root, 'build', 'mazewalk'));
const out = path.resolve(process.env.MAZEWALK_OUT ?? fs.mkdtempSync(path.join(os.tmpdir(), 'web-')));
const kRunTimeout = 60_000;

let server;
let address;
let browser;

before(async () => {
  fs.mkdirSync(out, { recursive: true });
  const mounts = { '/': pageFolder, '/scripts/': scriptsFolder, '/out/': out };
  ({ server, url: address } = await serve(mounts));
  // Without the network flags chromium keeps trying to reach services this machine has no
  // way to; playwright adds --no-sandbox by itself.
  browser = await launchChromium();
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

// The server as scripts/web starts it, in a process of its own: resolves to it and its address.
function startServer() {
  const child = spawn(process.execPath, [path.join(root, 'web', 'serve.mjs'), pageFolder,
    '--port', '0', '--scripts', scriptsFolder], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let printed = '';
    child.stdout.on('data', (data) => {
      printed += data;
      const served = / at (http:\/\/127\.0\.0\.1:\d+)\//.exec(printed);
      if (served) resolve({ child, origin: served[1] });
    });
    child.once('exit', (code) => reject(new Error(`serve.mjs ended with ${code}: ${printed}`)));
  });
}

// The status of a GET of `target`, sent as it is (no client would send some of these).
function statusOf(origin, target) {
  return new Promise((resolve, reject) => {
    const request = http.request(`${origin}/`, { path: target }, (response) => {
      response.resume();
      response.on('end', () => resolve(response.statusCode));
    });
    request.on('error', reject);
    request.end();
  });
}

test('the server refuses a request that names no file of its folders, and goes on', async () => {
  const { child, origin } = await startServer();
  try {
    for (const [target, status] of [
      ['/', 200],
      ['/scripts/walk.keys', 200],
      ['//', 404],
      ['//index.html', 404],
      ['//127.0.0.1/index.html', 404],
      ['//%', 404],
      ['//[', 404],
      ['/%', 404],
      ['/%E0%A4%A', 404],
      ['/scripts/%2E%2E/%2E%2E/README.md', 404],
      ['/../README.md', 404],
      ['*', 400],
      [`${origin}/index.html`, 200],
    ]) {
      assert.equal(await statusOf(origin, target), status, target);
      assert.equal(child.exitCode, null, `the server ended on ${target}`);
    }
    assert.equal(await statusOf(origin, '/'), 200);
  } finally {
    child.kill();
  }
});

// A page whose errors fail the test; its console goes to `log`.
async function openPage(query, log, device = { viewport: { width: 960, height: 720 } }) {
  const page = await browser.newPage(device);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => log.push(`${message.type()}: ${message.text()}`));
  await page.goto(`${address}${query}`);
  await page.waitForFunction(() => window.mazewalk.started || window.mazewalk.ended, null,
    { timeout: kRunTimeout });
  return { page, errors };
}

async function waitForTheEnd(page, run = 1) {
  await page.waitForFunction((number) => window.mazewalk.run === number && window.mazewalk.ended,
    run, { timeout: kRunTimeout });
  return page.evaluate(() => window.mazewalk);
}

// The errors and warnings a page's console holds.
function complaints(log) {
  return log.filter((line) => /^(error|warning): /.test(line));
}

// What the page says under the picture and in the tab's title.
async function said(page) {
  return { status: await page.textContent('#status'), title: await page.title() };
}

async function waitForPhase(page, phase) {
  await page.waitForFunction((name) => window.mazewalk.phase === name, phase,
    { timeout: kRunTimeout });
}

// How many colours the canvas shows: the maze has many, a blank screen one. Read through a
// copy, for reading the page's own canvas more than once would draw a warning of its own.
function canvasColours(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(canvas, 0, 0);
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    const seen = new Set();
    for (let at = 0; at < pixels.length; at += 4) {
      seen.add((pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2]);
    }
    return seen.size;
  });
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
    assert.deepEqual(complaints(log), []);
    replayTrace('--compare', path.join(scriptsFolder, `${name}.trace`), trace);
    await page.close();
  });
}

test('a script, pace or address that cannot be played is refused before the run, with why', async () => {
  fs.writeFileSync(path.join(out, 'no-escape.keys'), '1 0x48\n');
  // A value is the program's as one word, whatever it holds: it never becomes an option.
  const notAPace = (value) => new RegExp(`--pace: expected passes per second .* found "${value}`);
  for (const [query, reason] of [
    ['?script=out/no-escape.keys', /Escape/],
    ['?script=scripts/missing.keys', /404/],
    ['?pace=0.001', notAPace('0.001')],
    ['?pace=35%0A--bogus', notAPace('35')],
    ['?pace=35%0A--version', notAPace('35')],
    ['?pace=35%0A--help', notAPace('35')],
    ['?pace=--version', notAPace('--version')],
    ['?pace=35%00--version', /pace holds a NUL character/],
    ['?pace=max&pace=35', /the address gives pace twice/],
    ['?pase=max', /the address has an unknown parameter "pase"/],
    ['?reference=%0A--version', /reference takes no value/],
    ...['0', '1160', '12x', '-3', ''].map((from) => [`?script=scripts/tour.keys&from=${from}`,
      new RegExp('from: expected a pass number from 1 to 1159 \\(the recording\'s last\\), ' +
        `found "${from}"`)]),
    ['?from=12', /from takes a pass of the recording that script names/],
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
  let now = await said(page);
  assert.match(now.status,
    /^Press a key to start: the arrows or W A S D walk and turn, Escape ends/);
  assert.equal(now.title, 'mazewalk - press a key to start');
  await hold(page, ['ArrowUp'], 900);
  await hold(page, ['ArrowLeft'], 500);
  await waitForPhase(page, 'walking');
  now = await said(page);
  assert.match(now.status, /^Walking at \d+ passes\/s: the arrows or W A S D walk and turn/);
  assert.match(now.title, /^mazewalk - \d+ passes\/s$/);
  await hold(page, ['ArrowUp', 'ArrowRight'], 600);
  await hold(page, ['ArrowDown'], 400);
  await hold(page, ['Escape'], 200);
  // The program prints the rate and waits for a key: that picture is the screenshot.
  await waitForPhase(page, 'leaving');
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(out, 'page.png') });
  now = await said(page);
  assert.match(now.status, /^\d+(\.\d+)? passes per second\. Press a key to leave\.$/);
  assert.equal(now.title, 'mazewalk - press a key to leave');
  const colours = await canvasColours(page);
  assert.ok(colours >= 16, `the canvas shows only ${colours} colours`);
  await hold(page, ['Space'], 200);
  const run = await waitForTheEnd(page);
  assert.equal(run.status, 0, log.join('\n'));
  // The last picture and the rate stay.
  await page.waitForTimeout(300);
  assert.ok(await canvasColours(page) >= 16, 'the picture is gone after the walk');
  now = await said(page);
  assert.equal(now.status, `The walk has ended: ${run.rate} passes per second.`);
  assert.equal(now.title, `mazewalk - ended, ${run.rate} passes/s`);
  await page.screenshot({ path: path.join(out, 'page-ended.png') });
  // The downloads are named after the walk, by the time it started.
  for (const [label, extension] of [['recording', 'keys'], ['trace', 'trace']]) {
    const name = await page.getAttribute(`text=Download the ${label}`, 'download');
    assert.match(name, new RegExp(`^mazewalk-\\d{8}-\\d{6}\\.${extension}$`));
  }
  assert.deepEqual(errors, []);
  assert.deepEqual(complaints(log), []);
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

// The animation frames the page asks for and the pictures it puts on its canvas, counted from
// the page's start.
const countFrames = () => {
  window.counted = { frames: 0, pictures: 0 };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    ++window.counted.frames;
    return request(callback);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function putCounted(...args) {
    ++window.counted.pictures;
    return put.apply(this, args);
  };
};

// What the page asked for over `milliseconds`.
async function countedOver(page, milliseconds) {
  const before = await page.evaluate(() => ({ ...window.counted }));
  await page.waitForTimeout(milliseconds);
  const after = await page.evaluate(() => ({ ...window.counted }));
  return { frames: after.frames - before.frames, pictures: after.pictures - before.pictures };
}

test('a still picture is drawn once and the page then rests; a moving one is drawn', async () => {
  const log = [];
  const page = await browser.newPage({ viewport: { width: 960, height: 720 } });
  page.on('console', (message) => log.push(`${message.type()}: ${message.text()}`));
  await page.addInitScript(countFrames);
  await page.goto(address);
  await page.waitForFunction(() => window.mazewalk.started, null, { timeout: kRunTimeout });
  await page.waitForTimeout(1500);
  // The idle check a few times a second asks for a frame; drawing 60 times a second would ask
  // for 120.
  const still = await countedOver(page, 2000);
  assert.equal(still.pictures, 0, 'the start screen is drawn again and again');
  assert.ok(still.frames <= 12, `the start screen asked for ${still.frames} frames in 2 s`);
  await page.keyboard.down('ArrowLeft');
  const turning = await countedOver(page, 1500);
  await page.keyboard.up('ArrowLeft');
  assert.ok(turning.pictures >= 20, `turning drew ${turning.pictures} pictures in 1.5 s`);
  await page.keyboard.down('Escape');
  await page.waitForTimeout(100);
  await page.keyboard.up('Escape');
  await waitForPhase(page, 'leaving');
  await page.waitForTimeout(1500);
  const leaving = await countedOver(page, 2000);
  assert.equal(leaving.pictures, 0, 'the end screen is drawn again and again');
  assert.ok(leaving.frames <= 12, `the end screen asked for ${leaving.frames} frames in 2 s`);
  // A new size is drawn at once, still or not.
  const drawn = await page.evaluate(() => window.counted.pictures);
  await page.setViewportSize({ width: 640, height: 600 });
  await page.waitForFunction((before) => window.counted.pictures > before &&
    document.getElementById('screen').width <= 640 * devicePixelRatio, drawn);
  assert.deepEqual(complaints(log), []);
  await page.close();
});

// The program sees one byte a pass: a tap far shorter than a pass, its press and release in one
// frame of the page, must reach it all the same.
test('a tap shorter than a pass reaches the program', async () => {
  const log = [];
  const { page, errors } = await openPage('', log);
  for (const [key, milliseconds, phase] of [
    ['Space', 5, 'walking'],  // the first key shows the maze
    ['ArrowUp', 5, 'walking'],
    ['Escape', 5, 'leaving'],
  ]) {
    await page.keyboard.down(key);
    await page.waitForTimeout(milliseconds);
    await page.keyboard.up(key);
    await waitForPhase(page, phase);
  }
  await page.keyboard.down('Space');
  await page.keyboard.up('Space');
  const run = await waitForTheEnd(page);
  assert.equal(run.status, 0, log.join('\n'));
  // Each press and release in a pass of its own: the recording's pass numbers all differ but
  // for a grey key's prefix and code.
  const passes = run.recording.trim().split('\n').filter((line) => !line.startsWith('#'))
    .map((line) => line.split(/\s+/));
  const own = passes.filter(([, byte]) => byte.toLowerCase() !== '0xe0').map(([pass]) => pass);
  assert.equal(new Set(own).size, own.length, run.recording);
  assert.ok(own.length >= 5, run.recording);
  assert.deepEqual(errors, []);
  assert.deepEqual(complaints(log), []);
  await page.close();
});

test('W, A, S and D walk and turn as the arrows, as in the window', async () => {
  const log = [];
  const { page, errors } = await openPage('', log);
  await hold(page, ['Space'], 100);
  await waitForPhase(page, 'walking');
  for (const key of ['KeyW', 'KeyA', 'KeyS', 'KeyD']) await hold(page, [key], 200);
  await hold(page, ['Escape'], 100);
  await waitForPhase(page, 'leaving');
  await hold(page, ['Space'], 100);
  const run = await waitForTheEnd(page);
  assert.equal(run.status, 0, log.join('\n'));
  const bytes = run.recording.trim().split('\n').filter((line) => !line.startsWith('#'))
    .map((line) => Number(line.split(/\s+/)[1]));
  // Space, then Up, Left, Down and Right behind their prefix, each pressed and let go.
  assert.deepEqual(bytes, [0x39, 0xB9, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x4B, 0xE0, 0xCB, 0xE0, 0x50,
    0xE0, 0xD0, 0xE0, 0x4D, 0xE0, 0xCD, 0x01]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the status line words the pace as it is, unpaced or measured', async () => {
  const log = [];
  const { page, errors } = await openPage('?script=scripts/tour.keys&pace=max', log);
  for (const [asked, measured, words] of [
    ['max', null, 'unpaced'],
    ['max', 412345.6, 'at 412346 passes/s'],
    ['35', null, 'at 35 passes/s'],
    ['35', 34.8, 'at 35 passes/s'],
    ['70', null, 'at 70 passes/s'],
  ]) {
    assert.equal(await page.evaluate(([a, m]) => atPace(a, m), [asked, measured]), words);
  }
  const { status } = await said(page);
  assert.doesNotMatch(status, /at unpaced/);
  assert.match(status, /^(Playing scripts\/tour\.keys (unpaced|at \d+ passes\/s)\. Escape stops it\.|.*has played.*)$/);
  await waitForTheEnd(page);
  assert.deepEqual(errors, []);
  await page.close();
});

// The PNG filters' Paeth predictor.
function paeth(left, up, corner) {
  const guess = left + up - corner;
  const [toLeft, toUp, toCorner] = [left, up, corner].map((value) => Math.abs(guess - value));
  if (toLeft <= toUp && toLeft <= toCorner) return left;
  return toUp <= toCorner ? up : corner;
}

// The CRC-32 of PNG chunks (and zlib's, and gzip's).
function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xEDB88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// A PNG file's chunks by type (the IDATs joined) and its pixels' bytes, unfiltered.
function readPng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
  const chunks = {};
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    assert.equal(crc32(bytes.subarray(at + 4, at + 8 + length)),
      bytes.readUInt32BE(at + 8 + length), `the CRC of ${type}`);
    chunks[type] = chunks[type] ? Buffer.concat([chunks[type], data]) : data;
    at += 12 + length;
  }
  const width = chunks.IHDR.readUInt32BE(0);
  const height = chunks.IHDR.readUInt32BE(4);
  const channels = chunks.IHDR[9] === 2 ? 3 : 1;
  const rowBytes = width * channels;
  const raw = zlib.inflateSync(chunks.IDAT);
  const pixels = Buffer.alloc(rowBytes * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (rowBytes + 1)];
    for (let x = 0; x < rowBytes; ++x) {
      const left = x >= channels ? pixels[y * rowBytes + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * rowBytes + x] : 0;
      const corner = x >= channels && y > 0 ? pixels[(y - 1) * rowBytes + x - channels] : 0;
      const base = [0, left, up, (left + up) >> 1, paeth(left, up, corner)][filter];
      assert.notEqual(base, undefined, `row ${y} has filter ${filter}`);
      pixels[y * rowBytes + x] = (raw[y * (rowBytes + 1) + 1 + x] + base) & 0xFF;
    }
  }
  return { chunks, width, height, colourType: chunks.IHDR[9], pixels };
}

// FNV-1a 64 of `bytes`, as the trace gives each frame's.
function fnv1a64(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of bytes) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
  return hash.toString(16).padStart(16, '0');
}

test('the screenshot button saves the exact picture and its enlarged copy, as F12 does', async () => {
  const log = [];
  const { page, errors } = await openPage('', log);
  await hold(page, ['ArrowUp'], 600);
  await hold(page, ['ArrowLeft'], 300);
  await page.waitForTimeout(300);
  const downloads = [];
  page.on('download', (download) => downloads.push(download));
  await page.click('#screenshot');
  await page.waitForFunction(() => /^Saved /.test(document.getElementById('status').textContent));
  for (let tries = 0; tries < 50 && downloads.length < 2; ++tries) await page.waitForTimeout(100);
  const names = downloads.map((download) => download.suggestedFilename());
  assert.equal(names.length, 2, names.join(', '));
  assert.match(names[0], /^mazewalk-\d{8}-\d{6}\.png$/);
  assert.equal(names[1], names[0].replace('.png', '-1280x960.png'));
  const files = [];
  for (const download of downloads) {
    const file = path.join(out, `screenshot-${files.length}.png`);
    await download.saveAs(file);
    files.push(readPng(fs.readFileSync(file)));
  }
  await hold(page, ['Escape'], 100);
  await waitForPhase(page, 'leaving');
  await hold(page, ['Space'], 100);
  const run = await waitForTheEnd(page);
  assert.equal(run.status, 0, log.join('\n'));

  const [exact, enlarged] = files;
  assert.deepEqual([exact.width, exact.height, exact.colourType], [320, 200, 3]);
  assert.deepEqual([...exact.chunks.pHYs], [0, 0, 0, 6, 0, 0, 0, 5, 0]);
  assert.equal(exact.chunks.PLTE.length, 768);
  // The exact pixels are a frame the walk made: its hash is in the trace.
  const frames = new Set(run.trace.trim().split('\n').map((line) => line.split(' ')[8]));
  assert.ok(frames.has(fnv1a64(exact.pixels)), 'the screenshot is no frame of the walk');
  // The palette is the colour table scaled by 255/63, rounded.
  const levels = new Set(Array.from({ length: 64 }, (_, level) => Math.round((level * 255) / 63)));
  assert.ok([...exact.chunks.PLTE].every((value) => levels.has(value)));
  // The enlarged copy: 4 columns a pixel; within each pixel's rows, away from its edges, the
  // pixel's colour itself.
  assert.deepEqual([enlarged.width, enlarged.height, enlarged.colourType], [1280, 960, 2]);
  for (let y = 0; y < 200; y += 7) {
    for (let x = 0; x < 320; x += 3) {
      const index = exact.pixels[y * 320 + x];
      const at = (Math.floor(y * 4.8 + 2.4) * 1280 + x * 4 + 1) * 3;
      assert.deepEqual([...enlarged.pixels.subarray(at, at + 3)],
        [...exact.chunks.PLTE.subarray(index * 3, index * 3 + 3)], `pixel ${x}, ${y}`);
    }
  }
  assert.deepEqual(errors, []);
  assert.deepEqual(complaints(log), []);
  await page.close();
});

// A file dropped on the page, as a desktop's file manager drops it.
async function drop(page, file) {
  const transfer = await page.evaluateHandle(({ name, text }) => {
    const data = new DataTransfer();
    data.items.add(new File([text], name, { type: 'text/plain' }));
    return data;
  }, { name: path.basename(file), text: fs.readFileSync(file, 'utf8') });
  await page.dispatchEvent('body', 'dragover', { dataTransfer: transfer });
  await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
}

test('recordings opened or dropped on the page play to their traces, and download', async () => {
  const log = [];
  const { page, errors } = await openPage('', log);
  // Opened while the page's own walk waits for its first key: that walk ends, the file plays.
  await page.setInputFiles('#open', path.join(scriptsFolder, 'walk.keys'));
  await page.waitForFunction(() => window.mazewalk.run === 2, null, { timeout: kRunTimeout });
  assert.match((await said(page)).status, /^Playing walk\.keys at \d+ passes\/s\. Escape stops it\.$/);
  assert.equal((await said(page)).title, 'mazewalk - playing walk.keys');
  let run = await waitForTheEnd(page, 2);
  assert.equal(run.status, 0, log.join('\n'));
  fs.writeFileSync(path.join(out, 'opened-walk.trace'), run.trace);
  replayTrace('--compare', path.join(scriptsFolder, 'walk.trace'),
    path.join(out, 'opened-walk.trace'));
  assert.equal((await said(page)).status, `walk.keys has played: ${run.rate} passes per second.`);

  const [download] = await Promise.all([page.waitForEvent('download'),
    page.click('text=Download the recording')]);
  assert.equal(download.suggestedFilename(), 'walk.keys');
  assert.equal(await page.getAttribute('text=Download the trace', 'download'), 'walk.trace');
  const saved = path.join(out, 'downloaded.keys');
  await download.saveAs(saved);
  assert.equal(fs.readFileSync(saved, 'utf8'), run.recording);

  await drop(page, path.join(scriptsFolder, 'turn.keys'));
  run = await waitForTheEnd(page, 3);
  assert.equal(run.status, 0, log.join('\n'));
  fs.writeFileSync(path.join(out, 'dropped-turn.trace'), run.trace);
  replayTrace('--compare', path.join(scriptsFolder, 'turn.trace'),
    path.join(out, 'dropped-turn.trace'));

  // Escape stops a recording being played, whose trace is then the start of its own.
  await page.setInputFiles('#open', path.join(scriptsFolder, 'tour.keys'));
  await page.waitForFunction(() => window.mazewalk.run === 4 &&
    window.mazewalk.phase === 'walking', null, { timeout: kRunTimeout });
  await hold(page, ['Escape'], 100);
  run = await waitForTheEnd(page, 4);
  assert.equal(run.status, 0, log.join('\n'));
  assert.equal((await said(page)).status, 'tour.keys was stopped.');
  const tour = fs.readFileSync(path.join(scriptsFolder, 'tour.trace'), 'utf8');
  assert.ok(run.trace.length > 0 && run.trace.length < tour.length && tour.startsWith(run.trace),
    'the stopped tour\'s trace is not the start of the recorded one');

  await page.click('text=Walk again');
  await page.waitForFunction(() => window.mazewalk.run === 5 && window.mazewalk.started);
  assert.equal((await said(page)).title, 'mazewalk - press a key to start');
  assert.deepEqual(errors, []);
  assert.deepEqual(complaints(log), []);
  await page.close();
});

// Comment lines of 4000 bytes making up `megabytes`, then a short walk: a file of any size plays.
function writeLongRecording(file, megabytes) {
  const comment = Buffer.from(`#${'-'.repeat(3998)}\n`);
  const chunk = Buffer.concat(Array(2500).fill(comment));  // 10 MB
  const descriptor = fs.openSync(file, 'w');
  for (let written = 0; written < megabytes * 1e6; written += chunk.length) {
    fs.writeSync(descriptor, chunk);
  }
  fs.writeSync(descriptor, '1 0x48\n20 0xC8\n30 0x01\n');
  fs.closeSync(descriptor);
}

// What the native program makes of a key script: its status, its complaint (naming the file by
// its name alone, as the page names an opened one) and its trace.
function nativeRun(file) {
  const trace = `${file}.native.trace`;
  const result = spawnSync(native, ['--headless', '--script', file, '--trace', trace],
    { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'] });
  return { status: result.status,
    complaint: result.stderr.trim().replaceAll(file, path.basename(file)),
    trace: result.status === 0 ? fs.readFileSync(trace, 'utf8') : '' };
}

test('a recording opened on the page is read as the native program reads its file', async () => {
  const walk = fs.readFileSync(path.join(scriptsFolder, 'walk.keys'));
  const files = [
    // Refused natively: text that would read as nonsense byte by byte.
    ['utf-16.keys', () => Buffer.concat([Buffer.from([0xFF, 0xFE]),
      Buffer.from(walk.toString('latin1'), 'utf16le')])],
    // Played natively: a line is its bytes, whatever their encoding (2000 of them here, 6000 as
    // decoded text would have it).
    ['latin-1.keys',
      () => Buffer.concat([Buffer.from(`# ${'\xE9'.repeat(2000)}\n`, 'latin1'), walk])],
    ['utf-8-mark.keys', () => Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF]), walk])],
    // Played natively: longer than any text a page can decode. It wants 700 MB of disk for a
    // moment: a machine short of it leaves the case out, and says so.
    ['700-megabytes.keys', (file) => writeLongRecording(file, 700)],
  ];
  const { bavail, bsize } = fs.statfsSync(out);
  if (bavail * bsize < 2e9) {
    console.log('# the 700 MB recording is left out: less than 2 GB free beside the test');
    files.pop();
  }
  const log = [];
  const { page, errors } = await openPage('', log);
  let run = 1;
  for (const [name, make] of files) {
    const file = path.join(out, name);
    const bytes = make(file);
    try {
      if (bytes !== undefined) fs.writeFileSync(file, bytes);
      const expected = nativeRun(file);
      await page.setInputFiles('#open', file);
      ++run;
      const played = await waitForTheEnd(page, run);
      const says = await page.textContent('#status');
      assert.equal(played.status, expected.status, `${name}: ${says}`);
      if (expected.status === 0) {
        assert.ok(played.trace === expected.trace, `${name}: the page's trace is not the native one`);
      } else {
        assert.ok(says.includes(expected.complaint),
          `${name}: the page says [${says}], natively [${expected.complaint}]`);
      }
    } finally {
      if (bytes === undefined) fs.rmSync(file, { force: true });  // the long one is not kept
    }
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// Where the page puts the picture and the buttons on a phone held upright and sideways.
test('on a phone held sideways the picture is as tall as the screen, the buttons beside it', async () => {
  for (const [name, width, height, leastShare, where] of [
    ['upright', 390, 844, 0.3, 'under'],
    ['sideways', 844, 390, 0.4, 'beside'],
  ]) {
    const log = [];
    const phone = { viewport: { width, height }, deviceScaleFactor: 3, isMobile: true,
      hasTouch: true };
    const { page, errors } = await openPage('', log, phone);
    await page.waitForTimeout(300);
    const boxes = {};
    for (const selector of ['#screen', '#pad', '[data-code="Escape"]', '#status']) {
      boxes[selector] = await page.locator(selector).boundingBox();
      const box = boxes[selector];
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width + 0.5 &&
        box.y + box.height <= height + 0.5, `${name}: ${selector} is off the screen`);
    }
    const picture = boxes['#screen'];
    const share = (picture.width * picture.height) / (width * height);
    assert.ok(share >= leastShare, `${name}: the picture covers ${(100 * share).toFixed(1)} %`);
    for (const selector of ['#pad', '[data-code="Escape"]']) {
      const box = boxes[selector];
      const clear = where === 'under' ? box.y >= picture.y + picture.height - 0.5
        : box.x >= picture.x + picture.width - 0.5;
      assert.ok(clear, `${name}: ${selector} is not ${where} the picture`);
    }
    await page.screenshot({ path: path.join(out, `phone-${name}.png`) });
    assert.deepEqual(errors, []);
    assert.deepEqual(complaints(log), []);
    await page.close();
  }
});

// A finger held on an on-screen button, as the touch screen reports it.
async function touchHold(page, cdp, selector, milliseconds) {
  const box = await page.locator(selector).boundingBox();
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await page.waitForTimeout(milliseconds);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test('on a phone, the on-screen arrows and Escape walk the maze', async () => {
  const log = [];
  const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
    hasTouch: true };
  const { page, errors } = await openPage('', log, phone);
  const cdp = await page.context().newCDPSession(page);
  assert.ok(await page.isVisible('#touch'), 'no touch controls on a touch screen');
  assert.match((await said(page)).status, /^Touch an arrow or the picture to start/);
  await touchHold(page, cdp, '#screen', 200);  // the picture is the space bar: the maze shows
  await waitForPhase(page, 'walking');
  await touchHold(page, cdp, '[data-code="ArrowUp"]', 400);
  await page.screenshot({ path: path.join(out, 'phone.png') });
  await touchHold(page, cdp, '[data-code="ArrowLeft"]', 300);
  await touchHold(page, cdp, '[data-code="Escape"]', 300);
  await waitForPhase(page, 'leaving');
  assert.match((await said(page)).status, /passes per second\. Touch a button to leave\.$/);
  await touchHold(page, cdp, '[data-code="Escape"]', 300);
  const run = await waitForTheEnd(page);
  assert.equal(run.status, 0, log.join('\n'));
  const walked = poses(run.trace);
  assert.notEqual(walked[0], walked[walked.length - 1], 'the buttons moved nothing');
  assert.ok(/ 48 /.test(run.trace) && / 4b /.test(run.trace), 'no Up or Left in the trace');
  // The canvas covers whole device pixels across the phone's width, 4:3.
  const size = await page.evaluate(() => [screen.width, document.getElementById('screen').width,
    document.getElementById('screen').height]);
  assert.equal(size[1] * 3, size[2] * 4);
  assert.ok(size[1] > 1100, `the canvas is ${size[1]} device pixels wide`);
  assert.deepEqual(errors, []);
  assert.deepEqual(complaints(log), []);
  await page.close();
});

// --- watching a recording ---------------------------------------------------------------------

const tour = path.join(scriptsFolder, 'tour.keys');
const kTourPasses = 1159;
const kWindowPace = 35;  // 1x of the watch of a recording played unpaced
// A watched playback's pace, fast enough for its run to end soon.
const kWatchedPace = 100;
const kShortSeek = 3 * kWatchedPace;
const kLongSeek = 10 * kWatchedPace;

// The native headless picture after pass `pass` of `script` (--screenshot-at): its pixels and
// colours.
const nativeFrames = new Map();
function nativeFrame(script, pass) {
  const key = `${script} ${pass}`;
  if (!nativeFrames.has(key)) {
    const file = path.join(out, `native-${path.basename(script, '.keys')}-${pass}.png`);
    const result = spawnSync(native, ['--headless', '--script', script, '--screenshot', file,
      '--screenshot-at', String(pass)], { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'] });
    assert.equal(result.status, 0, result.stderr);
    const png = readPng(fs.readFileSync(file));
    nativeFrames.set(key, { pixels: png.pixels, palette: png.chunks.PLTE });
  }
  return nativeFrames.get(key);
}

// What the page shows once it has drawn: the pass, the timeline's words, the program's picture
// as its screenshot has it (the palette indices, then the colours) and the picture it put on
// the canvas (red, green, blue and alpha a pixel).
async function shown(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  return page.evaluate(() => {
    const at = Module._mazewalk_screenshot();
    return { pass: Module._mazewalk_shown_pass(),
      words: document.getElementById('timeline').textContent,
      slider: Number(document.getElementById('scrub').value),
      picture: Array.from(Module.HEAPU8.subarray(at, at + 320 * 200 + 768)),
      canvas: Array.from(screenPixels.data) };
  });
}

// The page shows pass `pass`, its picture the native one at that pass, and the timeline says so
// at `pace` passes a second.
async function assertShows(page, pass, state, what, pace = kWatchedPace) {
  const now = await shown(page);
  assert.equal(now.pass, pass, what);
  const seconds = (passes) => {
    const tenths = Math.floor(((passes - 1) / pace) * 10);
    const secondsOfMinute = String(Math.floor((tenths % 600) / 10)).padStart(2, '0');
    return `${Math.floor(tenths / 600)}:${secondsOfMinute}.${tenths % 10}`;
  };
  assert.equal(now.words, `${state}\npass ${pass} of ${kTourPasses}  ${seconds(pass)} of ` +
    `${seconds(kTourPasses)}`, what);
  assert.equal(now.slider, pass, what);
  const expected = nativeFrame(tour, pass);
  const picture = Buffer.from(now.picture);
  assert.ok(picture.subarray(0, 64000).equals(expected.pixels), `${what}: not the native picture`);
  assert.ok(picture.subarray(64000).equals(expected.palette), `${what}: not the native colours`);
  const canvas = Buffer.alloc(320 * 200 * 4, 0xFF);
  for (let pixel = 0; pixel < 320 * 200; ++pixel) {
    const colour = expected.pixels[pixel] * 3;
    expected.palette.copy(canvas, pixel * 4, colour, colour + 3);
  }
  assert.ok(Buffer.from(now.canvas).equals(canvas), `${what}: the canvas is not the native picture`);
}

test('a recording is watched as in the window, each picture the native one of its pass', async () => {
  const log = [];
  const page = await browser.newPage({ viewport: { width: 960, height: 720 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => log.push(`${message.type()}: ${message.text()}`));
  await page.addInitScript(countFrames);
  await page.goto(`${address}?script=scripts/tour.keys&pace=${kWatchedPace}`);
  await page.waitForFunction(() => window.mazewalk.phase === 'walking', null,
    { timeout: kRunTimeout });
  assert.ok(await page.isVisible('#controls'), 'no controls while a recording plays');
  assert.ok(!(await page.isVisible('#timeline')), 'a timeline before the first control');
  // Space pauses at the pass the run shows; the run goes on unseen.
  await page.keyboard.press('Space');
  let pass = (await shown(page)).pass;
  assert.ok(pass > 1 && pass < kTourPasses, `paused at ${pass}`);
  await assertShows(page, pass, 'paused  1x', 'paused');
  const steps = [
    ['Period', 1], ['Period', 1], ['Comma', -1],
    ['ArrowRight', kShortSeek], ['ArrowUp', kLongSeek], ['PageUp', kLongSeek],
    ['ArrowLeft', -kShortSeek], ['ArrowDown', -kLongSeek], ['PageDown', -kLongSeek],
  ];
  for (const [key, by] of steps) {
    await page.keyboard.press(key);
    pass = Math.min(Math.max(pass + by, 1), kTourPasses);
    await assertShows(page, pass, 'paused  1x', key);
  }
  for (const [key, at] of [['End', kTourPasses], ['Home', 1], ['Period', 2]]) {
    await page.keyboard.press(key);
    await assertShows(page, at, 'paused  1x', key);
  }
  // The slider, and the buttons as a finger presses them.
  for (const at of [777, 123, kTourPasses, 1, 400]) {
    await page.fill('#scrub', String(at));
    await assertShows(page, at, 'paused  1x', `the slider at ${at}`);
  }
  await page.dispatchEvent('[data-control="StepBack"]', 'pointerdown', { pointerType: 'touch' });
  await assertShows(page, 399, 'paused  1x', 'the button a pass back');
  await page.dispatchEvent('[data-control="ForwardShort"]', 'pointerdown',
    { pointerType: 'touch' });
  pass = 399 + kShortSeek;
  await assertShows(page, pass, 'paused  1x', 'the button 3 s on');
  // A paused watch rests: no frames at all, the run going on unseen meanwhile.
  await page.waitForTimeout(300);
  const still = await countedOver(page, 1500);
  assert.deepEqual(still, { frames: 0, pictures: 0 }, 'a paused watch asked for frames');
  // The screenshot is the program's picture alone, without the timeline.
  const downloads = [];
  page.on('download', (download) => downloads.push(download));
  await page.click('#screenshot');
  for (let tries = 0; tries < 50 && downloads.length < 2; ++tries) await page.waitForTimeout(100);
  const file = path.join(out, 'watched-screenshot.png');
  await downloads[0].saveAs(file);
  const saved = readPng(fs.readFileSync(file));
  assert.ok(saved.pixels.equals(nativeFrame(tour, pass).pixels),
    'the screenshot is not the native picture of its pass');
  await page.screenshot({ path: path.join(out, 'page-watch.png') });
  // Faster, playing, paused again: wherever it stops, the picture is the pass's.
  for (const key of ['Equal', 'Equal', 'Minus', 'Equal']) await page.keyboard.press(key);
  assert.match((await shown(page)).words, /^paused {2}4x\n/);
  await page.keyboard.press('Space');
  const playing = await countedOver(page, 600);
  assert.ok(playing.pictures >= 10, `playing at 4x drew ${playing.pictures} pictures in 0.6 s`);
  await page.keyboard.press('Space');
  const from = pass;
  pass = (await shown(page)).pass;
  assert.ok(pass > from + 100 && pass < kTourPasses, `4x went from ${from} to ${pass}`);
  await assertShows(page, pass, 'paused  4x', 'played at 4x');
  // The run's files describe the recording's own run, each pass once, however it was watched.
  await page.keyboard.press('End');
  const run = await waitForTheEnd(page);
  assert.equal(run.status, 0, log.join('\n'));
  fs.writeFileSync(path.join(out, 'watched-tour.trace'), run.trace);
  replayTrace('--compare', path.join(scriptsFolder, 'tour.trace'),
    path.join(out, 'watched-tour.trace'));
  // After the run's end the watch goes on.
  await page.keyboard.press('Home');
  await assertShows(page, 1, 'paused  4x', 'Home after the end');
  assert.deepEqual(errors, []);
  assert.deepEqual(complaints(log), []);
  await page.close();
});

test('from=N starts the watch paused at pass N; Enter takes the walk over there', async () => {
  const log = [];
  const taken = 580;
  const { page, errors } = await openPage(`?script=scripts/tour.keys&pace=max&from=${taken}`,
    log);
  await assertShows(page, taken, 'paused  1x', 'from=', kWindowPace);
  // Unpaced, the run has soon ended: its trace is the recording's.
  let run = await waitForTheEnd(page);
  assert.equal(run.status, 0, log.join('\n'));
  fs.writeFileSync(path.join(out, 'from-tour.trace'), run.trace);
  replayTrace('--compare', path.join(scriptsFolder, 'tour.trace'),
    path.join(out, 'from-tour.trace'));
  await assertShows(page, taken, 'paused  1x', 'from= after the end', kWindowPace);
  // Taken over: the recording's passes up to the one shown, then the page's keys.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.mazewalk.run === 2 && window.mazewalk.started, null,
    { timeout: kRunTimeout });
  assert.ok(!(await page.isVisible('#watch')), 'the watch stays in a walk of the page\'s keys');
  await page.waitForFunction((pass) => Module._mazewalk_passes() > pass + 5, taken,
    { timeout: kRunTimeout });
  assert.match((await said(page)).status, /^Walking at \d+ passes\/s/);
  await hold(page, ['ArrowLeft'], 400);
  await hold(page, ['ArrowUp'], 300);
  await hold(page, ['Escape'], 100);
  await waitForPhase(page, 'leaving');
  await hold(page, ['Space'], 100);
  run = await waitForTheEnd(page, 2);
  assert.equal(run.status, 0, log.join('\n'));
  assert.equal(await page.getAttribute('text=Download the recording', 'download'),
    `tour-from-${taken}.keys`);
  // Its recording replays natively through the played recording's passes, then the player's.
  const recording = path.join(out, 'taken-over.keys');
  fs.writeFileSync(recording, run.recording);
  const replayed = nativeRun(recording);
  assert.equal(replayed.status, 0, replayed.complaint);
  const lines = replayed.trace.trim().split('\n');
  const played = fs.readFileSync(path.join(scriptsFolder, 'tour.trace'), 'utf8').trim().split('\n');
  assert.deepEqual(lines.slice(0, taken), played.slice(0, taken));
  assert.ok(lines.length > taken + 20, `the walk taken over made ${lines.length - taken} passes`);
  assert.notEqual(poses(lines.at(-1))[0], poses(played[taken - 1])[0],
    'the player\'s keys moved nothing');
  assert.deepEqual(errors, []);
  assert.deepEqual(complaints(log), []);
  await page.close();
});

// Where the watch's timeline and controls go on a phone, upright and sideways.
test('on a phone the watch\'s timeline and buttons fit beside the picture', async () => {
  for (const [name, width, height, where] of [
    ['upright', 390, 844, 'under'],
    ['sideways', 844, 390, 'beside'],
  ]) {
    const log = [];
    const phone = { viewport: { width, height }, deviceScaleFactor: 3, isMobile: true,
      hasTouch: true };
    const { page, errors } = await openPage('?script=scripts/tour.keys&from=300', log, phone);
    await page.waitForTimeout(300);
    const picture = await page.locator('#screen').boundingBox();
    for (const selector of ['#timeline', '#scrub', '#controls', '#take-over', '#stop',
      '#status']) {
      const box = await page.locator(selector).boundingBox();
      assert.ok(box !== null, `${name}: no ${selector}`);
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width + 0.5 &&
        box.y + box.height <= height + 0.5, `${name}: ${selector} is off the screen`);
      const clear = where === 'under' ? box.y >= picture.y + picture.height - 0.5
        : box.x >= picture.x + picture.width - 0.5;
      assert.ok(clear, `${name}: ${selector} is not ${where} the picture`);
    }
    // Every button is big enough for a finger.
    for (const box of await page.locator('#controls button').evaluateAll((buttons) =>
      buttons.map((button) => button.getBoundingClientRect().toJSON()))) {
      assert.ok(box.width >= 40 && box.height >= 40,
        `${name}: a button of ${box.width} x ${box.height}`);
    }
    // The picture touched plays the recording.
    const cdp = await page.context().newCDPSession(page);
    await touchHold(page, cdp, '#screen', 100);
    const state = () => page.evaluate(() => Module._mazewalk_watch_state());
    assert.equal(await state(), 0, `${name}: not playing`);
    await touchHold(page, cdp, '[data-control="PauseOrResume"]', 100);
    assert.equal(await state(), 1, `${name}: not paused`);
    await page.screenshot({ path: path.join(out, `phone-watch-${name}.png`) });
    assert.deepEqual(errors, []);
    assert.deepEqual(complaints(log), []);
    await page.close();
  }
});
