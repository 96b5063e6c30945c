// SPDX-License-Identifier: MIT
// The page as an editor, in Debian's chromium through puppeteer-core: folders
// dropped and read to the bottom, downloads as one ZIP (also through the
// browser's own download), animated PNG and GIF files made frame by frame,
// messages that belong to their file, the layout in small windows, the
// keyboard, closing files, and every edit and its undo against korvane-cli
// byte for byte. The sprites of the shared corpus, dropped as one folder,
// are drawn as korvane-cli draws them.
//
// Environment as page.test.mjs: KORVANE_SITE, KORVANE_CLI, KORVANE_DATA.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
  symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { inflateSync } from 'node:zlib';

import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';
import { unzipSync } from 'fflate';

const site = resolve(process.env.KORVANE_SITE ?? 'build/web/site');
const cli = resolve(process.env.KORVANE_CLI ?? 'build/release/bin/korvane-cli');
const data = resolve(process.env.KORVANE_DATA ?? 'build/release/bin');
const samples = join(data, 'SHPs');
const corpus = resolve(process.env.KORVANE_CORPUS ?? join('..', 'shared', 'corpus'));
const work = mkdtempSync(join(tmpdir(), 'korvane-editor-'));

function korvaneCli(...args) {
  return execFileSync(cli, args, { env: { ...process.env, KORVANE_DATA: data }, stdio: ['ignore', 'pipe', 'pipe'] });
}

function cliFrames(file, options = [], before = []) {
  const out = mkdtempSync(join(work, 'export-'));
  korvaneCli(...before, 'export', '--format', 'png', file, '--out', out, '-q', ...options);
  return readdirSync(out).filter((name) => name.endsWith('.png')).sort()
    .map((name) => PNG.sync.read(readFileSync(join(out, name))));
}

// A game folder of links to files, as the page mounts what it is given.
function gameFolder(files) {
  const folder = mkdtempSync(join(work, 'game-'));
  for (const file of files) symlinkSync(file, join(folder, basename(file)));
  return folder;
}

// korvane-cli's options naming folder the game folder of every game.
const gameFolderOptions = (folder) => ['TD', 'RA1', 'TS', 'RA2'].flatMap((g) => ['--game-folder', `${g}=${folder}`]);

// The first pixel where RGBA pixels differ from the PNG, or null (colours
// compared where a pixel is not fully transparent).
function firstDifference(drawn, png) {
  if (drawn.width !== png.width || drawn.height !== png.height)
    return `size ${drawn.width} x ${drawn.height}, expected ${png.width} x ${png.height}`;
  for (let p = 0; p < png.width * png.height; ++p) {
    const a = drawn.rgba.subarray(p * 4, p * 4 + 4);
    const b = png.data.subarray(p * 4, p * 4 + 4);
    if (a[3] !== b[3] || (b[3] !== 0 && (a[0] !== b[0] || a[1] !== b[1] || a[2] !== b[2])))
      return `pixel ${p % png.width}, ${Math.floor(p / png.width)}: ${[...a]}, expected ${[...b]}`;
  }
  return null;
}

// A TS/RA2-layout file: a canvas, count frames of a 2 x 2 raw box at 0, 0
// sharing one data block.
function craftedTS(width, height, count) {
  const data = 8 + 24 * count;
  const bytes = Buffer.alloc(data + 4);
  bytes.writeUInt16LE(width, 2);
  bytes.writeUInt16LE(height, 4);
  bytes.writeUInt16LE(count, 6);
  for (let f = 0; f < count; ++f) {
    const at = 8 + 24 * f;
    bytes.writeUInt16LE(Math.min(2, width), at + 4);
    bytes.writeUInt16LE(Math.min(2, height), at + 6);
    bytes.writeUInt32LE(data, at + 20);
  }
  bytes.set([1, 2, 3, 4], data);
  return bytes;
}

// The frames of an animated PNG as the page writes it (8-bit RGBA, filter 0
// rows): [{width, height, rgba, delay}] and the frame count acTL promised.
function readAPNG(bytes) {
  assert.ok(bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])));
  let at = 8;
  let width = 0;
  let height = 0;
  let promised = 0;
  const frames = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.subarray(at + 4, at + 8).toString('latin1');
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([...body.subarray(8, 13)], [8, 6, 0, 0, 0]);
    } else if (type === 'acTL') {
      promised = body.readUInt32BE(0);
    } else if (type === 'fcTL') {
      frames.push({ width: body.readUInt32BE(4), height: body.readUInt32BE(8),
        delay: body.readUInt16BE(20) * 1000 / body.readUInt16BE(22) });
    } else if (type === 'IDAT' || type === 'fdAT') {
      const raw = inflateSync(type === 'IDAT' ? body : body.subarray(4));
      const rgba = Buffer.alloc(width * height * 4);
      for (let y = 0; y < height; ++y) {
        assert.equal(raw[y * (width * 4 + 1)], 0, 'filter 0');
        raw.copy(rgba, y * width * 4, y * (width * 4 + 1) + 1, (y + 1) * (width * 4 + 1));
      }
      frames.at(-1).rgba = rgba;
    }
    at += 12 + length;
  }
  return { promised, frames };
}

// The images of a GIF and the delay of the first, in hundredths.
function gifImages(bytes) {
  assert.equal(bytes.subarray(0, 6).toString('latin1'), 'GIF89a');
  let at = 13;
  if (bytes[10] & 0x80) at += 3 << ((bytes[10] & 7) + 1);
  let images = 0;
  let delay = -1;
  const skipBlocks = () => {
    while (bytes[at] !== 0) at += bytes[at] + 1;
    ++at;
  };
  for (;;) {
    const kind = bytes[at++];
    if (kind === 0x3b) break;
    if (kind === 0x21) {
      const label = bytes[at++];
      if (label === 0xf9 && delay < 0) delay = bytes.readUInt16LE(at + 2);
      skipBlocks();
    } else if (kind === 0x2c) {
      ++images;
      const flags = bytes[at + 8];
      at += 9;
      if (flags & 0x80) at += 3 << ((flags & 7) + 1);
      ++at; // LZW minimum code size
      skipBlocks();
    } else {
      throw new Error(`GIF block ${kind} at ${at - 1}`);
    }
  }
  return { images, delay };
}

function serve(folder) {
  return new Promise((resolvePromise, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      const port = /port (\d+)/.exec(String(chunk));
      if (port) resolvePromise({ server, url: `http://127.0.0.1:${port[1]}/` });
    });
  });
}

describe('the page as an editor in chromium', () => {
  let browser;
  let page;
  let server;
  let url;
  let downloads;
  const errors = [];

  before(async () => {
    const served = await serve(site);
    server = served.server;
    url = served.url + 'index.html';
    const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-extensions'];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
      defaultViewport: { width: 1280, height: 800 } });
    page = await browser.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    // Leaving a page with modified files asks; the tests say yes.
    page.on('dialog', (dialog) => void dialog.accept());
    downloads = join(work, 'downloads');
    mkdirSync(downloads);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    // Every download the page starts is kept by name from the link it clicks
    // (the browser's own download of many files in a row is checked once,
    // for the ZIP, below).
    await page.evaluateOnNewDocument(() => {
      window.korvaneDownloads = {};
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () {
        if (this.download && this.href.startsWith('blob:')) {
          window.korvaneDownloads[this.download] = fetch(this.href)
            .then((response) => response.arrayBuffer())
            .then((bytes) => Array.from(new Uint8Array(bytes)));
        }
        return click.call(this);
      };
    });
    await fresh();
  });

  after(async () => {
    await browser?.close();
    server?.kill();
    rmSync(work, { recursive: true, force: true });
    assert.deepEqual(errors, [], 'errors in the page');
  });

  async function fresh() {
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  }

  const loads = () => page.evaluate(() => Number(document.body.dataset.loads ?? 0));
  const messages = () => page.$$eval('#messages > *', (items) => items.map((e) => e.textContent));
  const rows = () => page.$$eval('#files tbody tr', (trs) => trs.map((tr) => tr.getAttribute('aria-label')));
  const frameLabel = () => page.$eval('#frame-label', (e) => e.textContent);

  async function open(...files) {
    const before = await loads();
    const input = await page.$('#file-input');
    await input.uploadFile(...files);
    await page.waitForFunction((n) => Number(document.body.dataset.loads ?? 0) > n, {}, before);
  }

  // Drops paths (files and folders) on the page as the system's file
  // manager does, through chromium's own drag and drop.
  async function drop(paths, beforeDrop = () => {}) {
    const before = await loads();
    const session = await page.createCDPSession();
    const dragData = { items: [], files: paths, dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver']) await session.send('Input.dispatchDragEvent', { type, x: 600, y: 400, data: dragData });
    beforeDrop();
    await session.send('Input.dispatchDragEvent', { type: 'drop', x: 600, y: 400, data: dragData });
    await page.waitForFunction((n) => Number(document.body.dataset.loads ?? 0) > n, { timeout: 60000 }, before);
    await session.detach();
  }

  async function download(name, action) {
    await page.evaluate((file) => delete window.korvaneDownloads[file], name);
    await action();
    await page.waitForFunction((file) => file in window.korvaneDownloads, { timeout: 120000 }, name);
    return Buffer.from(await page.evaluate((file) => window.korvaneDownloads[file], name));
  }

  async function set(id, value, event = 'change') {
    await page.evaluate((i, v, e) => {
      const control = document.getElementById(i);
      if (control.type === 'checkbox') control.checked = v;
      else control.value = v;
      control.dispatchEvent(new Event(e));
    }, id, value, event);
  }

  async function drawn() {
    const d = await page.evaluate(() => {
      const canvas = document.getElementById('frame');
      if (!canvas.width || !canvas.height) return { width: canvas.width, height: canvas.height, rgba: '' };
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let text = '';
      for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
      return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
    });
    return { ...d, rgba: Buffer.from(d.rgba, 'base64') };
  }

  async function showFrame(f) {
    await set('frame-slider', String(f), 'input');
    return drawn();
  }

  const memory = () => page.evaluate(() => window.korvaneMemory());

  test('with no file, says what to do and offers only what needs no sprite', async () => {
    await fresh();
    assert.ok(await page.$eval('#empty-state', (e) => e.offsetHeight > 0 && /Drop SHP files/.test(e.textContent) &&
      /nothing\s+is sent anywhere/.test(e.textContent)));
    const enabled = await page.$$eval('.needs-sprite', (list) => list.filter((b) => !b.disabled).map((b) => b.id));
    assert.deepEqual(enabled, []);
    assert.ok(await page.$eval('#open-files', (b) => !b.disabled));
    assert.match(await page.$eval('#palette-pick', (e) => e.textContent), /Open a sprite/);
    await open(join(samples, 'ts-tank.shp'));
    assert.ok(await page.$eval('#empty-state', (e) => e.offsetHeight === 0));
    assert.deepEqual(await page.$$eval('.needs-sprite', (list) => list.filter((b) => b.disabled).map((b) => b.id)), []);
  });

  test('reads a dropped folder to the bottom and says what it could not read or use', async () => {
    await fresh();
    const folder = join(work, 'mod');
    mkdirSync(join(folder, 'units', 'deep'), { recursive: true });
    copyFileSync(join(samples, 'ts-tank.shp'), join(folder, 'units', 'ts-tank.shp'));
    copyFileSync(join(samples, 'td-tank.shp'), join(folder, 'units', 'deep', 'td-tank.shp'));
    copyFileSync(join(data, 'palette', 'User', 'Sunset.pal'), join(folder, 'Sunset.pal'));
    writeFileSync(join(folder, 'readme.shp'), 'not a sprite');
    const gone = join(work, 'gone.shp');
    copyFileSync(join(samples, 'td-cameo.shp'), gone);
    // A folder and a file beside it in one drop; the file is gone before
    // the drop lands.
    await drop([folder, join(samples, 'ra2-silo.shp'), gone], () => rmSync(gone));
    const listed = await rows();
    for (const path of ['mod/units/ts-tank.shp', 'mod/units/deep/td-tank.shp', 'ra2-silo.shp'])
      assert.ok(listed.some((label) => label.startsWith(path + ':')), `${path} in ${listed}`);
    const said = await messages();
    assert.ok(said.some((m) => /gone\.shp could not be read/.test(m)), said.join('\n'));
    assert.ok(said.includes('readme.shp is not an SHP file that Korvane can read.'), said.join('\n'));
    // The folder's palette is offered, not chosen.
    assert.ok(said.some((m) => /Found 1 palette \(mod\/Sunset\.pal\).*choose one there/.test(m)), said.join('\n'));
    assert.equal(await page.$eval('#palette', (e) => e.value), '');
    assert.ok(await page.$$eval('#palette option', (o) => o.some((x) => x.textContent === 'Loaded: mod/Sunset.pal')));
  });

  test('opens a folder through the folder chooser', async () => {
    await fresh();
    const folder = join(work, 'chosen');
    mkdirSync(join(folder, 'sub'), { recursive: true });
    copyFileSync(join(samples, 'td-tank.shp'), join(folder, 'sub', 'td-tank.shp'));
    const before = await loads();
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-folder')]);
    await chooser.accept([folder]);
    await page.waitForFunction((n) => Number(document.body.dataset.loads ?? 0) > n, {}, before);
    assert.ok((await rows())[0].startsWith('chosen/sub/td-tank.shp:'));
  });

  test('downloads every frame as one ZIP, through the browser\'s own download too', async () => {
    await fresh();
    const file = join(samples, 'ts-tank.shp');
    await open(file);
    const expected = cliFrames(file);
    rmSync(join(downloads, 'ts-tank_frames.zip'), { force: true });
    const zip = await download('ts-tank_frames.zip', () => page.click('#download-all-png'));
    const files = unzipSync(new Uint8Array(zip));
    const names = Object.keys(files).sort();
    assert.equal(names.length, expected.length);
    names.forEach((name, f) => {
      assert.equal(name, `ts-tank_frame_${String(f).padStart(5, '0')}.png`);
      const png = PNG.sync.read(Buffer.from(files[name]));
      assert.equal(firstDifference({ width: png.width, height: png.height, rgba: png.data }, expected[f]), null, name);
    });
    // The file the browser itself saved is the same one.
    const saved = join(downloads, 'ts-tank_frames.zip');
    for (let waited = 0; !(existsSync(saved) && statSync(saved).size === zip.length); waited += 50) {
      if (waited > 20000) throw new Error('the browser saved no ZIP');
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.ok(readFileSync(saved).equals(zip));
  });

  test('downloads the animation as an animated PNG of the played frames at the speed set', async () => {
    await fresh();
    const file = join(samples, 'ts-tank.shp');
    await open(file);
    await set('shadows', true);
    await set('speed', '120');
    const expected = cliFrames(file, ['--shadows']);
    const { promised, frames } = readAPNG(await download('ts-tank_animated.png', () => page.click('#download-apng')));
    assert.equal(promised, 32);
    assert.equal(frames.length, 32);
    frames.forEach((frame, f) => {
      assert.equal(frame.delay, 120);
      assert.equal(firstDifference(frame, expected[f]), null, `frame ${f}`);
    });
  });

  test('writes a GIF of 65,535 frames frame by frame with progress, and cancels one', async () => {
    await fresh();
    const many = join(work, 'many.shp');
    writeFileSync(many, craftedTS(8, 8, 65535));
    await open(many);
    const gif = await download('many.gif', async () => {
      await page.click('#download-gif');
      await page.waitForSelector('#progress:not([hidden])');
    });
    assert.equal(gifImages(gif).images, 65535);
    assert.ok(await page.$eval('#progress', (e) => e.hidden));

    // Cancel as soon as the job first lets the page breathe.
    await page.evaluate(() => {
      delete window.korvaneDownloads['many.gif'];
      document.getElementById('download-gif').click();
      setTimeout(() => document.getElementById('progress-cancel').click(), 0);
    });
    await page.waitForSelector('#progress[hidden]');
    assert.ok((await messages()).includes('Animated GIF: cancelled.'));
    assert.equal(await page.evaluate(() => 'many.gif' in window.korvaneDownloads), false);
  });

  test('gives the frame delay the animation plays in the GIF, within what both can show', async () => {
    await fresh();
    await open(join(samples, 'ts-explosion.shp'));
    for (const [typed, kept] of [['5000', 2000], ['10', 20], ['125', 130]]) {
      await set('speed', typed);
      assert.equal(await page.$eval('#speed', (e) => Number(e.value)), kept);
      const { delay } = gifImages(await download('ts-explosion.gif', () => page.click('#download-gif')));
      assert.equal(delay, kept / 10, `${typed} ms`);
    }
  });

  test('a canvas too large to draw is a sentence, leaves no old sprite on screen, and its sprite map asks first', async () => {
    await fresh();
    await open(join(samples, 'ts-tank.shp'));
    const huge = join(work, 'huge.shp');
    const bytes = craftedTS(16383, 16383, 1).subarray(0, 33);
    writeFileSync(huge, bytes);
    await open(huge);
    const said = await messages();
    assert.equal(said.length, 1, said.join('\n'));
    assert.match(said[0], /^huge\.shp can't be drawn here: its canvas of 16383 × 16383 pixels needs .* GiB/);
    assert.ok(!said.some((m) => /bad_alloc|std::/.test(m)));
    assert.equal((await drawn()).width, 0, 'the tank is not left on screen');
    await page.click('#download-spritemap');
    await page.waitForSelector('#question[open]');
    assert.match(await page.$eval('#question-text', (e) => e.textContent), /sprite map of huge\.shp is a picture of 256 MiB/);
    await page.click('#question-no');
    assert.equal(await page.$eval('#question', (e) => e.open), false);
    assert.deepEqual(await page.evaluate(() => Object.keys(window.korvaneDownloads)), []);
  });

  test('messages belong to their file and are shown once; a load\'s refusals are one line', async () => {
    await fresh();
    const folder = join(work, 'mixed');
    mkdirSync(folder);
    for (let i = 0; i < 12; ++i) writeFileSync(join(folder, `note${i}.shp`), 'no sprite');
    writeFileSync(join(folder, 'huge.shp'), craftedTS(16383, 16383, 2));
    copyFileSync(join(samples, 'ts-tank.shp'), join(folder, 'tank.shp'));
    await drop([folder]);
    let said = await messages();
    assert.equal(said.filter((m) => /12 files are not SHP files/.test(m)).length, 1, said.join('\n'));
    assert.equal(said.length, 1, said.join('\n'));
    await page.click('#files tbody tr:nth-child(1)'); // huge.shp
    await set('speed', '20');
    await page.click('#play');
    await new Promise((r) => setTimeout(r, 300));
    await page.click('#play');
    said = await messages();
    assert.equal(said.filter((m) => /huge\.shp can't be drawn/.test(m)).length, 1, said.join('\n'));
    await page.click('#files tbody tr:nth-child(2)'); // tank.shp
    said = await messages();
    assert.ok(!said.some((m) => /huge\.shp/.test(m)), said.join('\n'));
  });

  test('fits a window of 800 px, 1180 px and 1280 x 800, the list scrolling on its own', async () => {
    await fresh();
    const folder = join(work, 'long');
    mkdirSync(folder);
    for (let i = 0; i < 120; ++i) copyFileSync(join(samples, 'td-cameo.shp'), join(folder, `cameo${i}.shp`));
    await drop([folder]);
    for (const [width, height] of [[800, 600], [1180, 760], [1280, 800]]) {
      await page.setViewport({ width, height });
      const layout = await page.evaluate(() => {
        const plain = ({ left, top, right, bottom, width, height }) => ({ left, top, right, bottom, width, height });
        const box = (id) => plain(document.getElementById(id).getBoundingClientRect());
        const scroll = document.getElementById('files-scroll');
        const heading = plain([...document.querySelectorAll('#files th')].at(-1).getBoundingClientRect());
        return {
          pageWidth: document.documentElement.scrollWidth, pageHeight: document.documentElement.scrollHeight,
          view: box('view-panel'), save: box('download-shp'), listScrolls: scroll.scrollHeight > scroll.clientHeight,
          heading, list: plain(scroll.getBoundingClientRect()), listWidth: scroll.clientWidth,
        };
      });
      assert.ok(layout.pageWidth <= width, `${width}: page ${layout.pageWidth} px wide`);
      assert.ok(layout.pageHeight <= height, `${width}: page ${layout.pageHeight} px high`);
      assert.ok(layout.view.width >= 400, `${width}: view ${layout.view.width} px`);
      assert.ok(layout.view.top < height && layout.view.bottom <= height, `${width}: the view in sight`);
      assert.ok(layout.save.bottom <= height && layout.save.right <= width, `${width}: Save in sight`);
      assert.ok(layout.listScrolls, `${width}: the list scrolls`);
      assert.ok(layout.heading.right <= layout.list.left + layout.listWidth + 0.5, `${width}: "Frames" not clipped`);
    }
    await page.setViewport({ width: 1280, height: 800 });
  });

  test('every control is reached by Tab, and the desktop\'s keys work', async () => {
    await fresh();
    await open(join(samples, 'td-tank.shp'), join(samples, 'ts-tank.shp'));
    const reached = new Set();
    for (let i = 0; i < 120; ++i) {
      await page.keyboard.press('Tab');
      reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
    }
    const controls = await page.$$eval('button, select, input, [tabindex="0"]', (list) => list
      .filter((e) => !e.disabled && e.offsetParent !== null && !e.closest('dialog')).map((e) => e.id || e.tagName));
    assert.deepEqual(controls.filter((id) => !reached.has(id)), []);
    assert.ok(reached.has('TR'), 'a file row takes focus');

    // Arrows in the list.
    await page.focus('#files tbody tr.current');
    await page.keyboard.press('ArrowUp');
    assert.match(await page.$eval('#files tbody tr.current', (r) => r.getAttribute('aria-label')), /^td-tank\.shp/);
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('current')), true);
    // Arrows, Home and End through the frames.
    await page.focus('#view');
    await page.keyboard.press('ArrowRight');
    assert.equal(await frameLabel(), '01/63');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await frameLabel(), '63/63');
    await page.keyboard.press('Home');
    assert.equal(await frameLabel(), '00/63');
    // + and -, Space.
    await page.keyboard.press('+');
    assert.equal(await page.$eval('#zoom-label', (e) => e.textContent), '6×');
    await page.keyboard.press('-');
    assert.equal(await page.$eval('#zoom-label', (e) => e.textContent), '4×');
    await page.keyboard.press('Space');
    assert.equal(await page.$eval('#play', (e) => e.textContent), 'Stop');
    await page.keyboard.press('Space');
    assert.equal(await page.$eval('#play', (e) => e.textContent), 'Play');
    // Ctrl+Z and Ctrl+Shift+Z over an edit; Ctrl+S saves; Ctrl+O opens.
    const original = await download('td-tank.shp', () => page.keyboard.down('Control').then(() => page.keyboard.press('s'))
      .then(() => page.keyboard.up('Control')));
    await page.click('#edit-crop');
    await page.click('#edit-reverse');
    assert.ok(await page.$eval('#files tbody tr.current', (r) => r.classList.contains('modified')));
    await page.focus('#view');
    const ctrl = async (key, shift = false) => {
      await page.keyboard.down('Control');
      if (shift) await page.keyboard.down('Shift');
      await page.keyboard.press(key);
      if (shift) await page.keyboard.up('Shift');
      await page.keyboard.up('Control');
    };
    await ctrl('z');
    await ctrl('z');
    const undone = await download('td-tank.shp', () => ctrl('s'));
    assert.ok(undone.equals(original), 'two undos give the file back');
    await ctrl('z', true);
    assert.equal(await page.$eval('#undo', (b) => b.disabled), false);
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), ctrl('o')]);
    await chooser.cancel();
  });

  test('closes files and gives their memory back; a file opened again replaces its row', async () => {
    await fresh();
    const big = join(work, 'big.shp');
    // 1024 x 1024, 24 frames of the whole canvas: 24 MiB of pixels.
    const count = 24;
    const frameData = 8 + 24 * count;
    const bytes = Buffer.alloc(frameData + 1024 * 1024);
    bytes.writeUInt16LE(1024, 2);
    bytes.writeUInt16LE(1024, 4);
    bytes.writeUInt16LE(count, 6);
    for (let f = 0; f < count; ++f) {
      bytes.writeUInt16LE(1024, 8 + 24 * f + 4);
      bytes.writeUInt16LE(1024, 8 + 24 * f + 6);
      bytes.writeUInt32LE(frameData, 8 + 24 * f + 20);
    }
    bytes.fill(7, frameData);
    writeFileSync(big, bytes);
    // The memory grows while the old sprite and the new one meet (three
    // loads), then no more.
    for (let i = 0; i < 3; ++i) await open(big);
    const settled = (await memory()).heapBytes;
    for (let i = 0; i < 6; ++i) await open(big);
    assert.equal((await rows()).length, 1);
    assert.equal((await memory()).sprites, 1);
    assert.ok((await memory()).heapBytes <= settled, 'opening the same file again takes no more memory');
    await open(join(samples, 'ts-tank.shp'));
    await page.click('#close-file');
    assert.deepEqual((await rows()).map((r) => r.split(':')[0]), ['big.shp']);
    await open(join(samples, 'ts-tank.shp'));
    await page.click('#close-all');
    assert.deepEqual(await rows(), []);
    assert.equal((await memory()).sprites, 0);
    for (let i = 0; i < 6; ++i) {
      await open(big);
      await page.click('#close-all');
    }
    assert.ok((await memory()).heapBytes <= settled, 'closed files give their memory back');
    assert.ok(await page.$eval('#empty-state', (e) => e.offsetHeight > 0));
  });

  test('asks before closing a modified file', async () => {
    await fresh();
    await open(join(samples, 'ts-tank.shp'));
    await page.click('#edit-reverse');
    await page.click('#close-file');
    await page.waitForSelector('#question[open]');
    assert.match(await page.$eval('#question-text', (e) => e.textContent), /ts-tank\.shp has changes that are not saved/);
    await page.click('#question-no');
    assert.equal((await rows()).length, 1);
    await page.click('#close-all');
    await page.waitForSelector('#question[open]');
    await page.click('#question-yes');
    assert.deepEqual(await rows(), []);
  });

  test('keeps the game chosen for each file, and says the TD/RA1 layout does not tell TD from RA1', async () => {
    await fresh();
    const td = join(samples, 'td-tank.shp');
    await open(td, join(samples, 'ts-tank.shp'));
    await page.click('#files tbody tr:nth-child(1)');
    assert.match(await page.$eval('#game-info', (e) => e.textContent), /does not say whether a sprite is Tiberian Dawn's or Red Alert's/);
    await set('game', '1');
    await page.click('#files tbody tr:nth-child(2)');
    assert.equal(await page.$eval('#game', (e) => e.value), '-1');
    assert.equal(await page.$eval('#game-info', (e) => e.textContent), '');
    await page.click('#files tbody tr:nth-child(1)');
    assert.equal(await page.$eval('#game', (e) => e.value), '1');
    const expected = cliFrames(td, ['--game', 'ra1']);
    assert.equal(firstDifference(await showFrame(3), expected[3]), null);
    assert.match((await rows())[0], /^td-tank\.shp/);
    assert.equal(await page.$eval('#files tbody tr:nth-child(1) td:nth-child(2)', (e) => e.textContent), 'RA1');
  });

  test('names palettes as the user knows them, and says "1 frame"', async () => {
    await fresh();
    const short = join(work, 'short.pal');
    writeFileSync(short, readFileSync(join(data, 'palette', 'User', 'Sunset.pal')).subarray(0, 700));
    await open(join(samples, 'empty.shp'), short);
    const said = await messages();
    assert.ok(said.length > 1 && !said.some((m) => m.includes('/user/')), said.join('\n'));
    assert.ok(said.some((m) => m.includes('short.pal')), said.join('\n'));
    assert.match((await rows())[0], /, 1 frame,/);
  });

  test('shows a thumbnail of frame 0 in the list, and exports every file as one ZIP', async () => {
    await fresh();
    await open(join(samples, 'td-tank.shp'), join(samples, 'ra2-silo.shp'));
    // Each row's picture is frame 0 as drawn, at the canvas size.
    const thumbs = await page.$$eval('#files canvas.thumb', (list) => list.map((c) => {
      const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      return [c.width, c.height, pixels.some((v, i) => i % 4 === 3 && v !== 0)];
    }));
    const sizes = await page.$$eval('#files tbody td:nth-child(4)', (cells) => cells.map((c) => c.textContent));
    assert.deepEqual(thumbs.map(([w, h]) => `${w} × ${h}`), sizes);
    assert.equal(thumbs.length, 2);
    assert.ok(thumbs.every(([, , drawnSomething]) => drawnSomething));
    const zip = unzipSync(new Uint8Array(await download('korvane_frames.zip', () => page.click('#download-every'))));
    for (const name of ['td-tank.shp', 'ra2-silo.shp']) {
      const expected = cliFrames(join(samples, name));
      const inside = Object.keys(zip).filter((n) => n.startsWith(name.replace(/\.shp$/, '') + '/')).sort();
      assert.equal(inside.length, expected.length, name);
      inside.forEach((n, f) => {
        const png = PNG.sync.read(Buffer.from(zip[n]));
        assert.equal(firstDifference({ width: png.width, height: png.height, rgba: png.data }, expected[f]), null, n);
      });
    }
  });

  // --- edits against korvane-cli ------------------------------------------------

  // Each edit as the page's controls make it and as korvane-cli edit takes
  // it; saved in the TS/RA2 layout, compression 0.
  const editCases = [
    { name: 'delete 2-4', controls: { 'edit-first': 2, 'edit-last': 4 }, button: 'edit-delete', cli: ['--delete', '2-4'] },
    { name: 'delete stored 0-1', controls: { 'edit-first': 0, 'edit-last': 1, 'edit-stored': true },
      button: 'edit-delete', cli: ['--delete', '0-1', '--stored-frames'] },
    { name: 'keep 1-5', controls: { 'edit-first': 1, 'edit-last': 5 }, button: 'edit-keep', cli: ['--keep', '1-5'] },
    { name: 'insert 2 before 3', controls: { 'edit-first': 3, 'edit-insert-count': 2 }, button: 'edit-insert',
      cli: ['--insert', '3:2'] },
    { name: 'duplicate 0-1', controls: { 'edit-first': 0, 'edit-last': 1 }, button: 'edit-duplicate',
      cli: ['--duplicate', '0-1'] },
    { name: 'move 0-1 to 5', controls: { 'edit-first': 0, 'edit-last': 1, 'edit-move-to': 5 }, button: 'edit-move',
      cli: ['--move', '0-1:5'] },
    { name: 'reverse 0-9', controls: { 'edit-first': 0, 'edit-last': 9 }, button: 'edit-reverse',
      cli: ['--reverse', '0-9'] },
    { name: 'flip h 2-6', controls: { 'edit-first': 2, 'edit-last': 6 }, button: 'edit-flip-h', cli: ['--flip', 'h:2-6'] },
    { name: 'flip v 0-31', controls: { 'edit-first': 0, 'edit-last': 31 }, button: 'edit-flip-v', cli: ['--flip', 'v:0-31'] },
    { name: 'shift 3,-2 on 0-5', controls: { 'edit-first': 0, 'edit-last': 5, 'edit-dx': 3, 'edit-dy': -2 },
      button: 'edit-shift', cli: ['--shift', '3,-2:0-5'] },
    { name: 'resize 80x70 top-left', controls: { 'edit-width': 80, 'edit-height': 70, 'edit-anchor': '0' },
      button: 'edit-resize', cli: ['--resize', '80x70:top-left'] },
    { name: 'resize 50x41 centre', controls: { 'edit-width': 50, 'edit-height': 41, 'edit-anchor': '4' },
      button: 'edit-resize', cli: ['--resize', '50x41:centre'] },
    { name: 'crop', controls: {}, button: 'edit-crop', cli: ['--crop'] },
  ];

  async function saveTS(name) {
    await set('save-layout', 'ts');
    await set('save-mode', '0');
    return download(name, () => page.click('#download-shp'));
  }

  function cliOut(name, ...args) {
    const out = join(work, `cli-${Date.now()}-${Math.random().toString(36).slice(2)}-${name}`);
    korvaneCli(...args.map((a) => (a === '%OUT' ? out : a)));
    return readFileSync(out);
  }

  async function setControls(controls) {
    await page.evaluate((c) => {
      document.getElementById('edit-stored').checked = false;
      for (const [id, value] of Object.entries(c)) {
        const control = document.getElementById(id);
        if (control.type === 'checkbox') control.checked = value;
        else control.value = String(value);
      }
    }, controls);
  }

  test('every frame operation, undone and redone, is what korvane-cli edit writes', async () => {
    await fresh();
    const file = join(samples, 'ts-tank.shp');
    await open(file);
    const original = cliOut('ts-tank.shp', 'convert', file, '%OUT', '--compression', '0');
    for (const c of editCases) {
      await setControls(c.controls);
      await page.click(`#${c.button}`);
      assert.deepEqual(await messages(), [], c.name);
      const expected = cliOut('ts-tank.shp', 'edit', file, '%OUT', ...c.cli, '--compression', '0');
      assert.ok((await saveTS('ts-tank.shp')).equals(expected), `${c.name}`);
      await page.click('#undo');
      assert.ok((await saveTS('ts-tank.shp')).equals(original), `${c.name} undone`);
      await page.click('#redo');
      assert.ok((await saveTS('ts-tank.shp')).equals(expected), `${c.name} redone`);
      await page.click('#undo');
    }
  });

  test('edits in a row undo one step at a time; a refused edit is its sentence and changes nothing', async () => {
    await fresh();
    const file = join(samples, 'td-tank.shp');
    await open(file);
    const steps = [editCases[0], editCases[6], editCases[10]];
    const cliSteps = [];
    for (const c of steps) {
      await setControls(c.controls);
      await page.click(`#${c.button}`);
      cliSteps.push(...c.cli);
    }
    const all = cliOut('td-tank.shp', 'edit', file, '%OUT', ...cliSteps, '--compression', '0');
    assert.ok((await saveTS('td-tank.shp')).equals(all));
    await page.click('#undo');
    const two = cliOut('td-tank.shp', 'edit', file, '%OUT', ...steps[0].cli, ...steps[1].cli, '--compression', '0');
    assert.ok((await saveTS('td-tank.shp')).equals(two));
    // Frames 70-80 of 63: the library's sentence, the sprite as it was.
    await setControls({ 'edit-first': 70, 'edit-last': 80 });
    await page.click('#edit-reverse');
    let refusal = '';
    try {
      korvaneCli('edit', file, join(work, 'refused.shp'), ...steps[0].cli, ...steps[1].cli, '--reverse', '70-80');
    } catch (failure) {
      refusal = String(failure.stderr).trim().replace(/^korvane-cli: --reverse 70-80: /, '');
    }
    assert.ok(refusal);
    assert.deepEqual(await messages(), [refusal]);
    assert.ok((await saveTS('td-tank.shp')).equals(two));
  });

  test('appends, splits and merges shadows, and halves as korvane-cli does', async () => {
    await fresh();
    const file = join(samples, 'ts-tank.shp');
    await open(file);
    // Append: the file's own frames again.
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#edit-append')]);
    await chooser.accept([file]);
    await page.waitForFunction(() => document.getElementById('frame-label').textContent.endsWith('/127'));
    assert.ok((await saveTS('ts-tank.shp')).equals(cliOut('ts-tank.shp', 'edit', file, '%OUT', '--append', file,
      '--compression', '0')));
    await page.click('#undo');
    // Halve with shadows.
    await page.click('#edit-halve');
    const halvedFolder = mkdtempSync(join(work, 'halve-'));
    copyFileSync(file, join(halvedFolder, 'ts-tank.shp'));
    korvaneCli('halve', join(halvedFolder, 'ts-tank.shp'), '--shadows', '--compression', '0');
    assert.ok((await saveTS('ts-tank.shp')).equals(readFileSync(join(halvedFolder, 'ts-tank_HALFED.shp'))));
    await page.click('#undo');
    // Halving a sprite without shadow frames keeps every second frame.
    await open(join(samples, 'ts-explosion.shp'));
    await page.click('#edit-halve');
    copyFileSync(join(samples, 'ts-explosion.shp'), join(halvedFolder, 'ts-explosion.shp'));
    korvaneCli('halve', join(halvedFolder, 'ts-explosion.shp'), '--compression', '0');
    assert.ok((await saveTS('ts-explosion.shp')).equals(readFileSync(join(halvedFolder, 'ts-explosion_HALFED.shp'))));
    // Saved, so closed without a question.
    await page.click('#close-file');
    assert.equal((await rows()).length, 1);
    // Split: the body stays, the shadow opens as a file of its own.
    const body = join(work, 'body.shp');
    const shadow = join(work, 'shadow.shp');
    korvaneCli('split-shadows', file, body, shadow, '--compression', '0');
    await page.click('#edit-split');
    assert.ok((await saveTS('ts-tank.shp')).equals(readFileSync(body)));
    assert.match((await rows())[1], /^ts-tank_shadow\.shp/);
    await page.click('#files tbody tr:nth-child(2)');
    assert.ok((await saveTS('ts-tank_shadow.shp')).equals(readFileSync(shadow)));
    // Merge them back.
    await page.click('#files tbody tr:nth-child(1)');
    await set('edit-merge-with', '1');
    await page.click('#edit-merge');
    assert.ok((await saveTS('ts-tank.shp')).equals(cliOut('ts-tank.shp', 'merge-shadows', body, shadow, '%OUT',
      '--compression', '0')));
  });

  test('converts to a palette with the report korvane-cli repalette gives', async () => {
    await fresh();
    const file = join(samples, 'ts-tank.shp');
    await open(file);
    const target = join(data, 'palette', 'TS', 'anim.pal');
    await set('repalette-palette', '/palette/TS/anim.pal');
    await set('repalette-keep', '1,4,7-9');
    await page.click('#repalette');
    const out = join(work, 'repaletted.shp');
    const report = String(korvaneCli('repalette', file, out, '--palette', target, '--keep', '1,4,7-9', '--report',
      '--compression', '0')).trim().split('\n');
    assert.deepEqual(await page.$$eval('#edit-report li', (items) => items.map((i) => i.textContent)), report);
    assert.ok((await saveTS('ts-tank.shp')).equals(readFileSync(out)));
    await page.click('#undo');
    assert.ok((await saveTS('ts-tank.shp')).equals(cliOut('ts-tank.shp', 'convert', file, '%OUT', '--compression', '0')));
  });

  test('recolours through every colour scheme as korvane-cli recolour does, previews included', async () => {
    await fresh();
    const file = join(samples, 'ts-tank.shp');
    await open(file);
    const listed = String(korvaneCli('schemes')).trim().split('\n');
    const buttons = await page.$$eval('#schemes button', (list) => list.map((b) => b.textContent));
    assert.deepEqual(buttons, listed.map((line) => line.split('\t')[2]));
    for (let i = 0; i < listed.length; ++i) {
      const out = join(work, `recoloured-${i}.shp`);
      korvaneCli('recolour', file, out, '--scheme', String(i), '--compression', '0');
      const [frame0] = cliFrames(out);
      const preview = await page.$eval(`#scheme-${i} canvas`, (c) => ({ width: c.width, height: c.height,
        rgba: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) }));
      assert.equal(firstDifference({ ...preview, rgba: Buffer.from(preview.rgba) }, frame0), null, `preview ${i}`);
      await page.click(`#scheme-${i}`);
      assert.ok((await saveTS('ts-tank.shp')).equals(readFileSync(out)), `scheme ${i}: ${listed[i]}`);
      await page.click('#undo');
    }
  });

  test('cuts an opened sprite map into a sprite as korvane-cli import does', async () => {
    await fresh();
    const maps = mkdtempSync(join(work, 'maps-'));
    korvaneCli('export', '--format', 'spritemap', join(samples, 'ra2-silo.shp'), '--out', maps, '-q');
    const [map] = readdirSync(maps);
    await open(join(maps, map));
    const name = map.replace(/\.bmp$/, '.shp');
    assert.match((await rows())[0], new RegExp(`^${name.replace(/[.]/g, '\\.')}:`));
    const expected = join(work, 'imported.shp');
    korvaneCli('import', join(maps, map), expected, '--compression', '0');
    assert.ok((await saveTS(name)).equals(readFileSync(expected)));
  });

  test('imports a folder of PNG frames, true colour and palette pictures, as korvane-cli import does', async () => {
    await fresh();
    for (const format of ['png', 'png8']) {
      const folder = join(work, `frames-${format}`);
      mkdirSync(folder);
      korvaneCli('export', '--format', format, join(samples, 'ts-tank.shp'), '--out', folder, '-q');
      const expected = join(work, `imported-${format}.shp`);
      korvaneCli('import', '--out', expected, folder);
      await drop([folder]);
      const said = await messages();
      assert.ok(said.every((m) => /made frames-png8?\.shp/.test(m)), said.join('\n'));
      const name = `frames-${format}.shp`;
      assert.match((await rows()).at(-1), new RegExp(`^frames-${format}/${name.replace('.', '\\.')}:`));
      await page.click(`#files tbody tr:last-child`);
      assert.ok((await saveTS(name)).equals(readFileSync(expected)), format);
    }
    // Damaged palette pictures are refused with a sentence: cut short, a
    // chunk longer than the file, a size far beyond the data.
    const good = readFileSync(join(work, 'frames-png8', 'frame_00000.png'));
    const huge = Buffer.from(good);
    huge.writeUInt32BE(8000, 16);
    huge.writeUInt32BE(8000, 20);
    const cases = [good.subarray(0, 40), good.subarray(0, good.length - 20), huge];
    for (const [i, bytes] of cases.entries()) {
      const folder = join(work, `broken-${i}`);
      mkdirSync(folder);
      writeFileSync(join(folder, 'frame.png'), bytes);
      await drop([folder]);
      const said = await messages();
      assert.ok(said.some((m) => m.startsWith(`Cannot read PNG file "broken-${i}/frame.png".`)), said.join('\n'));
    }
  });

  // The entries of an archive as korvane-cli mix list --json gives them, and
  // as the page lists them: id, size, type, name, nested entries.
  const entryRows = (entries, depth = 0) => entries.flatMap((e) => [
    [depth, e.id, e.size, e.type, e.name ?? ''], ...entryRows(e.entries ?? [], depth + 1)]);

  test('lists archives as korvane-cli mix list does, opens their sprites and puts one back', {
    skip: !existsSync(join(corpus, 'mix')) && 'no shared corpus' }, async () => {
    await fresh();
    const archives = ['tem.mix', 'expand37.mix', 'cc1.mix', 'ra1.mix', 'cache.mix'];
    await open(...archives.map((name) => join(corpus, 'mix', name)));
    const listed = await page.evaluate(() => [...document.querySelectorAll('#archives > details')]
      .map((d) => d.querySelector('summary').textContent));
    assert.deepEqual(listed.map((t) => t.split(' ')[0]), archives);
    for (const name of archives) {
      const expected = JSON.parse(String(korvaneCli('mix', 'list', '--json', join(corpus, 'mix', name))));
      const shown = await page.evaluate((n) => {
        const walk = (list, depth) => [...list.children].flatMap((li) => {
          const spans = li.querySelectorAll(':scope > span');
          const [label, kind] = [spans[0].textContent, spans[1].textContent];
          const nested = li.querySelector(':scope > ul');
          return [[depth, label, kind], ...(nested ? walk(nested, depth + 1) : [])];
        });
        const details = [...document.querySelectorAll('#archives > details')]
          .find((d) => d.querySelector('summary').textContent.startsWith(n + ' '));
        return walk(details.querySelector(':scope > ul'), 0);
      }, name);
      assert.deepEqual(shown, entryRows(expected.entries).map(([depth, id, size, type, entryName]) =>
        [depth, entryName || id, `${type}, ${size} bytes`]), name);
    }
    // Every sprite entry shows frame 0.
    const thumbs = await page.$$eval('#archives li', (items) => items.filter((li) => li.querySelector(':scope > button')
      ?.textContent === 'Open').map((li) => Boolean(li.querySelector(':scope > canvas.thumb'))));
    assert.ok(thumbs.length > 0 && thumbs.every(Boolean));
    // A sprite of a nested archive, drawn as korvane-cli draws its path.
    await page.evaluate(() => [...document.querySelectorAll('#archives button')]
      .find((b) => b.title === 'Open expand37.mix/ecache37.mix/sgicon.shp').click());
    await page.waitForFunction(() => document.querySelector('#files tbody tr.current')?.getAttribute('aria-label')
      .startsWith('expand37.mix/ecache37.mix/sgicon.shp'));
    const inner = join(corpus, 'mix', 'expand37.mix', 'ecache37.mix', 'sgicon.shp');
    // The archives given are the game's data of the automatic choice: as
    // korvane-cli draws with a game folder of the same archives.
    const given = gameFolder(archives.map((name) => join(corpus, 'mix', name)));
    const [frame0] = cliFrames(inner, [], gameFolderOptions(given));
    assert.equal(firstDifference(await showFrame(0), frame0), null);
    // Edited and put back: the archive as korvane-cli edit and mix replace
    // make it.
    await setControls({ 'edit-first': 0, 'edit-last': 0, 'edit-dx': 2, 'edit-dy': 1 });
    await page.click('#edit-shift');
    const archive = await download('expand37.mix', () => page.click('#put-back'));
    const folder = mkdtempSync(join(work, 'mix-'));
    const copy = join(folder, 'expand37.mix');
    copyFileSync(join(corpus, 'mix', 'expand37.mix'), copy);
    const innerCopy = join(folder, 'ecache37.mix');
    korvaneCli('mix', 'extract', copy, 'ecache37.mix', '--out', folder);
    const edited = join(folder, 'sgicon.shp');
    korvaneCli('edit', inner, edited, '--shift', '2,1:0-0');
    korvaneCli('mix', 'replace', innerCopy, edited);
    korvaneCli('mix', 'replace', copy, innerCopy);
    assert.ok(archive.equals(readFileSync(copy)), 'the put-back archive');
    assert.equal(await page.$eval('#files tbody tr.current', (r) => r.classList.contains('modified')), false);
  });

  test('draws with the game\'s own palettes of a dropped archive or game folder, loose ones first', {
    skip: !existsSync(join(corpus, 'mix', 'cache.mix')) && 'no shared corpus' }, async () => {
    const cacheMix = join(corpus, 'mix', 'cache.mix');
    const unit = join(corpus, 'ts', 'mltimisl-placeholder.shp');
    const extracted = mkdtempSync(join(work, 'pal-'));
    korvaneCli('mix', 'extract', cacheMix, 'unittem.pal', '--out', extracted);
    const unittem = join(extracted, 'unittem.pal');
    const paletteInfo = () => page.$eval('#palette-info', (e) => e.textContent);
    // The unit first, then the archive: drawn again with the game's palette.
    await fresh();
    await open(unit);
    const before = await paletteInfo();
    await drop([cacheMix]);
    assert.equal(await paletteInfo(), 'Palette: TS game: cache.mix/unittem.pal', `before: ${before}`);
    assert.ok((await messages()).some((m) => m.includes('cache.mix/unittem.pal')));
    const expected = cliFrames(unit, ['--palette', unittem]);
    const last = expected.length - 1;
    for (const f of [0, last]) assert.equal(firstDifference(await showFrame(f), expected[f]), null, `frame ${f}`);
    assert.notEqual(firstDifference(await showFrame(0), cliFrames(unit)[0]), null,
      'the default unittem.pal draws the same');
    // A game folder: its loose unittem.pal wins over the archive's, and
    // stays out of the Palette list's choice (the automatic choice is kept).
    const folder = mkdtempSync(join(work, 'ts-folder-'));
    // A copy: a dropped folder's links are not followed.
    copyFileSync(cacheMix, join(folder, 'cache.mix'));
    const loose = Buffer.from(readFileSync(unittem));
    for (let i = 3; i < loose.length; ++i) loose[i] = 63 - loose[i];
    writeFileSync(join(folder, 'unittem.pal'), loose);
    await fresh();
    await drop([folder, unit]);
    await page.click('#files tbody tr:nth-child(1)');
    assert.equal(await page.$eval('#palette', (e) => e.value), '');
    assert.equal(await paletteInfo(), 'Palette: TS game: unittem.pal', JSON.stringify(await messages()));
    const withLoose = cliFrames(unit, [], gameFolderOptions(folder));
    assert.equal(firstDifference(await showFrame(0), withLoose[0]), null, 'with the loose palette');
    assert.deepEqual(withLoose[0].data, cliFrames(unit, ['--palette', join(folder, 'unittem.pal')])[0].data);
    // The archive closed: the loose palette alone is no game data; the
    // page's own palettes again.
    await page.evaluate(() => [...document.querySelectorAll('#archives button')]
      .find((b) => b.textContent === 'Close archive').click());
    assert.equal(await paletteInfo(), before);
    assert.equal(firstDifference(await showFrame(0), cliFrames(unit)[0]), null, 'with the page\'s own palettes');
  });

  test('draws every sprite of the shared corpus, dropped as one folder, as korvane-cli does', { skip: !existsSync(corpus) &&
    'no shared corpus' }, async () => {
    await fresh();
    await drop([join(corpus, 'cnc'), join(corpus, 'ts')]);
    const listed = await rows();
    const spritePaths = listed.map((label) => label.slice(0, label.indexOf(':')));
    assert.ok(spritePaths.length > 100, `${spritePaths.length} sprites`);
    for (let i = 0; i < spritePaths.length; ++i) {
      await page.click(`#files tbody tr:nth-child(${i + 1})`);
      const expected = cliFrames(join(corpus, spritePaths[i]));
      if (!expected.length) continue;
      for (const f of new Set([0, Math.floor(expected.length / 2), expected.length - 1])) {
        const picture = await showFrame(f);
        assert.equal(firstDifference(picture, expected[f]), null, `${spritePaths[i]} frame ${f}`);
      }
    }
  });
});
