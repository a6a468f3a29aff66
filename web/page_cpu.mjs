// The page's share of one processor in the browser the browser test uses (Debian's chromium,
// headless, software compositing): on the start screen, while turning, and on the end screen,
// each over a few seconds. The share is the user and system time, from /proc, of every process
// of that browser (its renderer, compositor and the rest alike), for a page's cost is spread
// over them.
//
//   MAZEWALK_PAGE=build-web/page MAZEWALK_CPU_SECONDS=4 MAZEWALK_CLK_TCK=100 \
//     node web/page_cpu.mjs [QUERY]
//
// MAZEWALK_CHROMIUM names the browser if it is not chromium on PATH.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium } from './chromium.mjs';
import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const pageFolder = path.resolve(process.env.MAZEWALK_PAGE ?? path.join(root, 'build-web', 'page'));
const seconds = Number(process.env.MAZEWALK_CPU_SECONDS ?? 4);
const query = process.argv[2] ?? '';

// The clock ticks (user and system) used so far by every process below `pid` (the browser this
// script started, all its processes), the ones that have ended and been waited for included
// (their time is in the parent's cutime, cstime).
function ticksBelow(pid) {
  const children = new Map();
  const stats = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;  // ended meanwhile
    }
    // The command's name, in parentheses, may hold blanks: the fields follow its last ')'.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    stats.set(Number(name), fields.slice(11, 15).reduce((sum, ticks) => sum + Number(ticks), 0));
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  let total = 0;
  const pending = [...(children.get(pid) ?? [])];
  while (pending.length > 0) {
    const next = pending.pop();
    total += stats.get(next) ?? 0;
    pending.push(...(children.get(next) ?? []));
  }
  return total;
}

// /proc counts in clock ticks (getconf CLK_TCK, 100 on Linux).
const ticksPerSecond = Number(process.env.MAZEWALK_CLK_TCK ?? 100);

const { server, url } = await serve({ '/': pageFolder });
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 960, height: 720 } });
  await page.goto(`${url}${query}`);
  await page.waitForFunction(() => window.mazewalk.started, null, { timeout: 60_000 });
  await page.waitForTimeout(1000);
  const measure = async (what) => {
    const before = ticksBelow(process.pid);
    await page.waitForTimeout(seconds * 1000);
    const share = (100 * (ticksBelow(process.pid) - before)) / ticksPerSecond / seconds;
    console.log(`${what.padEnd(14)} page ${share.toFixed(1).padStart(5)} %`);
  };
  console.log(`page-cpu: ${pageFolder}${query}, share of ` +
    `one processor over ${seconds} s each`);
  await measure('start screen');
  await page.keyboard.down('ArrowLeft');
  await page.waitForTimeout(500);
  await measure('turning');
  await page.keyboard.up('ArrowLeft');
  // Held for a pass or two, as a person taps it.
  await page.keyboard.down('Escape');
  await page.waitForTimeout(100);
  await page.keyboard.up('Escape');
  await page.waitForFunction(() => window.mazewalk.phase === 'leaving', null, { timeout: 60_000 });
  await page.waitForTimeout(500);
  await measure('end screen');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.mazewalk.ended, null, { timeout: 60_000 });
} finally {
  await browser.close();
  server.close();
}
