// SPDX-License-Identifier: MIT
// The page's decode cost beside the native library's: every sprite file of a
// folder (the shared corpus) loaded by the WebAssembly module in headless
// chromium (new Sprite(name, bytes), as the page opens a file, then delete()),
// many rounds, the median round reported in microseconds a file. The native
// counterpart is korvane-bench's Peer/corpus_decode figure over the same
// files (LoadFromBytes); bench/RESULTS.md sets the two side by side.
//   node web/tools/decode-timing.mjs SITE_FOLDER SPRITE_FOLDER [ROUNDS]
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';

import puppeteer from 'puppeteer-core';

const site = resolve(process.argv[2] ?? 'build/web/site');
const folder = resolve(process.argv[3] ?? '../shared/corpus');
const rounds = Number(process.argv[4] ?? 200);

function walk(dir) {
  return readdirSync(dir).sort().flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : [path];
  });
}
const files = walk(folder).filter((path) => /\.(shp|sno|tem|win|des|urb|int|lun|ubn|dsr)$/i.test(path))
  .map((path) => ({ name: path.slice(folder.length + 1), bytes: Array.from(readFileSync(path)) }));

function serve(dir) {
  return new Promise((resolvePromise, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      const port = /port (\d+)/.exec(String(chunk));
      if (port) resolvePromise({ server, url: `http://127.0.0.1:${port[1]}/` });
    });
  });
}

const served = await serve(site);
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-extensions'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
try {
  const page = await browser.newPage();
  await page.goto(served.url + 'index.html');
  await page.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
  const result = await page.evaluate(async (list, count) => {
    const korvane = await window.createKorvane();
    // The bytes as the page hands them over: a Uint8Array of the file.
    const inputs = list.map((f) => ({ name: f.name, bytes: new Uint8Array(f.bytes) }));
    const opened = inputs.filter((f) => {
      const sprite = new korvane.Sprite(f.name, f.bytes);
      const ok = sprite.opened();
      sprite.delete();
      return ok;
    });
    const times = [];
    for (let r = 0; r < count; ++r) {
      const start = performance.now();
      for (const f of opened) new korvane.Sprite(f.name, f.bytes).delete();
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    const bytes = opened.reduce((n, f) => n + f.bytes.length, 0);
    return { files: opened.length, bytes, medianMs: times[times.length >> 1] };
  }, files, rounds);
  console.log(`page: ${result.files} files, ${result.bytes} bytes: ${result.medianMs.toFixed(3)} ms a round ` +
    `(median of ${rounds}), ${(1000 * result.medianMs / result.files).toFixed(2)} us a file, ` +
    `${(result.bytes / result.medianMs / 1000).toFixed(0)} MB/s of file bytes`);
} finally {
  await browser.close();
  served.server.kill();
}
