// The headless Debian chromium the browser test and scripts/page-cpu drive: found on PATH (or
// MAZEWALK_CHROMIUM) and started with the flags that keep it off the network it cannot reach,
// through playwright-core, which adds --no-sandbox itself.
import fs from 'node:fs';
import path from 'node:path';

import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.MAZEWALK_CHROMIUM) return process.env.MAZEWALK_CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium), nor MAZEWALK_CHROMIUM');
}

export function launchChromium() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}
