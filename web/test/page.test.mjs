// SPDX-License-Identifier: MIT
// The page in a real browser: Debian's chromium, headless, driven through
// puppeteer-core. Every sample sprite of the data folder is drawn by the
// page with several display settings and compared pixel for pixel with
// korvane-cli export --format png; saved SHP files and sprite maps are
// compared byte for byte with korvane-cli convert and export --format
// spritemap; a file that is no sprite is refused with the library's message.
//
// Environment: KORVANE_SITE (the built page, tools/web-build.sh), KORVANE_CLI
// (korvane-cli of a native build), KORVANE_DATA (the data folder that build
// generated, with SHPs/ and palette/). tools/web-test.sh sets them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
  writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

const site = resolve(process.env.KORVANE_SITE ?? 'build/web/site');
const cli = resolve(process.env.KORVANE_CLI ?? 'build/release/bin/korvane-cli');
const data = resolve(process.env.KORVANE_DATA ?? 'build/release/bin');
const samples = join(data, 'SHPs');
const work = mkdtempSync(join(tmpdir(), 'korvane-web-'));

// The sprite files among the samples (the picture in its folder is the
// refusal case below), and those with pictures to draw (not the empty
// sprite, a frame on a canvas without area).
const spriteFiles = readdirSync(samples).filter((name) => statSync(join(samples, name)).isFile()).sort();
const sprites = spriteFiles.filter((name) => name !== 'empty.shp');

// Display settings as the page's controls and as korvane-cli's options.
const settingCases = [
  { name: 'plain', page: {}, cli: [] },
  {
    name: 'side colour, luminosity, shadows, transparent shadows, palette by hand',
    page: { side: '#30c050', luminosity: 20, shadows: true, transparentShadows: true, palette: '/palette/TS/anim.pal' },
    cli: ['--side-colour', '30c050', '--luminosity', '20', '--shadows', '--transparent-shadows', '--palette',
      join(data, 'palette/TS/anim.pal')],
  },
  {
    name: 'game and type by hand, darker',
    page: { game: '1', type: '1', luminosity: -35 },
    cli: ['--game', 'ra1', '--type', 'building', '--luminosity', '-35'],
  },
];

function korvaneCli(...args) {
  return execFileSync(cli, args, { env: { ...process.env, KORVANE_DATA: data }, stdio: ['ignore', 'pipe', 'pipe'] });
}

// The frames korvane-cli draws: RGBA of frame_00000.png, ... in order.
function cliFrames(file, options) {
  const out = mkdtempSync(join(work, 'export-'));
  korvaneCli('export', '--format', 'png', file, '--out', out, '-q', ...options);
  return readdirSync(out).filter((name) => name.endsWith('.png')).sort()
    .map((name) => PNG.sync.read(readFileSync(join(out, name))));
}

function launchBrowser() {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-extensions'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
}

// A static server of the page: python3 -m http.server on a free port.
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

describe('the page in chromium', () => {
  let browser;
  let page;
  let server;
  let downloads;
  const errors = [];

  before(async () => {
    const served = await serve(site);
    server = served.server;
    browser = await launchBrowser();
    page = await browser.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    downloads = join(work, 'downloads');
    mkdirSync(downloads);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    // Every file the page hands to the browser as a download is kept by name,
    // taken from the link the page clicks: the checks then don't depend on
    // the browser letting many downloads in a row through (chromium holds
    // back some of them, more so on a busy machine).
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
    await page.goto(served.url + 'index.html');
    await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  });

  after(async () => {
    await browser?.close();
    server?.kill();
    rmSync(work, { recursive: true, force: true });
    assert.deepEqual(errors, [], 'errors in the page');
  });

  async function loads() {
    return page.evaluate(() => Number(document.body.dataset.loads ?? 0));
  }

  // Gives the files to the page's file chooser and waits until it has shown
  // them; returns the messages shown.
  async function open(...files) {
    const before = await loads();
    const input = await page.$('#file-input');
    await input.uploadFile(...files);
    await page.waitForFunction((n) => Number(document.body.dataset.loads ?? 0) > n, {}, before);
    return page.$eval('#messages', (e) => [...e.querySelectorAll('p')].map((p) => p.textContent));
  }

  // Sets the display controls as a user does: every control to its value
  // (defaults for what settings leaves out), each firing its event.
  async function setDisplay(settings) {
    await page.evaluate((s) => {
      const set = (id, value, event = 'change') => {
        const control = document.getElementById(id);
        if (control.type === 'checkbox') control.checked = value;
        else control.value = value;
        control.dispatchEvent(new Event(event));
      };
      set('game', s.game ?? '-1');
      set('type', s.type ?? '-1');
      set('palette', s.palette ?? '');
      set('side-colour', s.side ?? '#ff0000');
      set('side-on', Boolean(s.side));
      set('luminosity', String(s.luminosity ?? 0), 'input');
      set('shadows', Boolean(s.shadows));
      set('transparent-shadows', Boolean(s.transparentShadows));
      set('background', s.background ?? '');
    }, settings);
  }

  // The frame view's canvas after moving the frame slider to each frame
  // given, in one visit to the page.
  async function drawnFrames(frames) {
    const drawn = await page.evaluate((list) => list.map((f) => {
      const slider = document.getElementById('frame-slider');
      slider.value = String(f);
      slider.dispatchEvent(new Event('input'));
      const canvas = document.getElementById('frame');
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let text = '';
      for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
      return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
    }), frames);
    return drawn.map((d) => ({ ...d, rgba: Buffer.from(d.rgba, 'base64') }));
  }

  async function drawnFrame(frame) {
    return (await drawnFrames([frame]))[0];
  }

  // The first pixel where the drawn canvas differs from the PNG, or null.
  // Colours are compared where a pixel is not fully transparent: a canvas
  // keeps no colour under alpha 0.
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

  async function download(buttonId, name, setup = async () => {}) {
    const handedOver = () => page.evaluate((file) => file in window.korvaneDownloads, name);
    await page.evaluate((file) => delete window.korvaneDownloads[file], name);
    await setup();
    await page.click(`#${buttonId}`);
    for (let waited = 0; !(await handedOver()); waited += 20) {
      if (waited > 10000) throw new Error(`${name} was not downloaded`);
      await new Promise((r) => setTimeout(r, 20));
    }
    return Buffer.from(await page.evaluate((file) => window.korvaneDownloads[file], name));
  }

  for (const name of sprites) {
    test(`draws ${name} as korvane-cli export --format png draws it`, async () => {
      const file = join(samples, name);
      assert.deepEqual(await open(file), []);
      for (const settings of settingCases) {
        await setDisplay(settings.page);
        const expected = cliFrames(file, settings.cli);
        assert.ok(expected.length > 0, `${name}: korvane-cli wrote no frames`);
        const drawn = await drawnFrames([...expected.keys()]);
        for (let f = 0; f < expected.length; ++f)
          assert.equal(firstDifference(drawn[f], expected[f]), null, `${name}, ${settings.name}, frame ${f}`);
      }
    });
  }

  test('saves every sample as korvane-cli convert writes it, in each layout and mode', async () => {
    const modes = [
      ...['0', '1', '2', '3'].map((mode) => ({ layout: 'ts', mode, cli: ['--compression', mode] })),
      { layout: 'td', mode: '1', cli: ['--layout', 'td'] },
    ];
    const choose = (layout, mode) => page.evaluate((l, m) => {
      const layoutList = document.getElementById('save-layout');
      layoutList.value = l;
      layoutList.dispatchEvent(new Event('change'));
      document.getElementById('save-mode').value = m;
    }, layout, mode);
    for (const name of spriteFiles) {
      await open(join(samples, name));
      // The display settings change how the page draws, not what it saves.
      await setDisplay(settingCases[2].page);
      for (const { layout, mode, cli: options } of modes) {
        const expected = join(work, `convert-${layout}${mode}-${name}`);
        let refusal = '';
        try {
          korvaneCli('convert', join(samples, name), expected, ...options);
        } catch (failure) {
          refusal = String(failure.stderr).trim().replace(/^korvane-cli: /, '');
        }
        if (refusal) {
          // What the layout can't hold is refused with the same message.
          await choose(layout, mode);
          await page.click('#download-shp');
          const messages = await page.$$eval('#messages p', (ps) => ps.map((p) => p.textContent));
          assert.equal(messages.at(-1), refusal, `${name} as ${layout}`);
          continue;
        }
        const saved = await download('download-shp', name, () => choose(layout, mode));
        assert.ok(saved.equals(readFileSync(expected)), `${name} saved as ${layout} mode ${mode}`);
      }
    }
  });

  test('writes the sprite map of each sample as korvane-cli export --format spritemap', async () => {
    for (const name of sprites) {
      await open(join(samples, name));
      await setDisplay(settingCases[1].page);
      const out = mkdtempSync(join(work, 'map-'));
      korvaneCli('export', '--format', 'spritemap', join(samples, name), '--out', out, '-q', '--palette',
        join(data, 'palette/TS/anim.pal'));
      const [mapName] = readdirSync(out);
      const saved = await download('download-spritemap', mapName);
      assert.ok(saved.equals(readFileSync(join(out, mapName))), `${name}: ${mapName}`);
    }
  });

  test('downloads the frame as a PNG of the drawn pixels and the animation as a GIF', async () => {
    const file = join(samples, 'ts-tank.shp');
    await open(file);
    await setDisplay(settingCases[1].page);
    const png = PNG.sync.read(await download('download-png', 'ts-tank_frame_00000.png'));
    assert.equal(firstDifference(await drawnFrame(0), png), null);
    const gif = await download('download-gif', 'ts-tank.gif');
    assert.equal(gif.subarray(0, 6).toString('latin1'), 'GIF89a');
    // One image descriptor a frame played: with shadows, the 32 unit frames.
    assert.equal(gif.readUInt16LE(6), 64);
    assert.equal(gif.readUInt16LE(8), 56);
    assert.ok(gif.length > 32 * 100 && gif[gif.length - 1] === 0x3b, 'a complete GIF of 32 frames');
  });

  test('refuses files that are no sprites with the library\'s message', async () => {
    const text = join(work, 'notes.int');
    writeFileSync(text, 'Not a sprite at all, only some words in a file with a sprite extension.\n');
    const messages = await open(join(samples, 'Not a sprite', 'picture.shp'), text);
    assert.deepEqual(messages, ['picture.shp is not an SHP file that Korvane can read.',
      'notes.int is not an SHP file that Korvane can read.']);
    const listed = await page.$$eval('#files tbody tr td:first-child', (cells) => cells.map((c) => c.textContent));
    assert.ok(!listed.includes('picture.shp') && !listed.includes('notes.int'));
  });

  test('shows the load warnings of a damaged file as korvane-cli check reports them', async () => {
    const damaged = join(work, 'damaged.shp');
    writeFileSync(damaged, readFileSync(join(samples, 'ts-tank.shp')).subarray(0, 3000));
    let report = '';
    try {
      korvaneCli('check', damaged);
    } catch (failure) {
      report = String(failure.stdout);
    }
    const expected = report.split('\n').filter((line) => line.startsWith(damaged + ': '))
      .map((line) => line.slice(damaged.length + 2));
    assert.ok(expected.length > 1);
    await open(damaged);
    assert.deepEqual(await page.$$eval('#warnings li', (items) => items.map((i) => i.textContent)), expected);
  });

  test('lists the loaded files with game, type, size and frames, and draws the palette grid', async () => {
    await open(join(samples, 'empty.shp'), join(samples, 'ra2-silo.shp'));
    // A file opened again takes the place of its row.
    const rows = await page.$$eval('#files tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    assert.deepEqual(rows.filter((row) => row[0] === 'empty.shp' || row[0] === 'ra2-silo.shp').sort(),
      [['empty.shp', 'TD', 'Building', '0 × 0', '1'],
      ['ra2-silo.shp', 'RA2', 'Building (IsoSnow)', '72 × 60', '8']]);
    // The grid shows the render palette; with the overlay on, the cells of
    // unused indices are covered by the checker, so the grid changes.
    const grid = () => page.$eval('#palette-grid', (c) => c.toDataURL());
    await setDisplay({});
    const plain = await grid();
    await page.click('#overlay');
    const covered = await grid();
    await page.click('#overlay');
    assert.notEqual(plain, covered);
    assert.equal(await grid(), plain);
  });

  test('takes dropped files, and draws with a dropped palette as korvane-cli --palette draws', async () => {
    const palette = join(data, 'palette', 'User', 'Sunset.pal');
    const file = join(samples, 'ts-tank.shp');
    const before = await loads();
    await page.evaluate((files) => {
      const transfer = new DataTransfer();
      for (const { name, base64 } of files)
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [file, palette].map((path) => ({ name: basename(path), base64: readFileSync(path).toString('base64') })));
    await page.waitForFunction((n) => Number(document.body.dataset.loads ?? 0) > n, {}, before);
    assert.equal(await page.$eval('#palette', (e) => e.value), '/user/Sunset.pal');
    const expected = cliFrames(file, ['--palette', palette]);
    for (let f = 0; f < expected.length; f += 7)
      assert.equal(firstDifference(await drawnFrame(f), expected[f]), null, `frame ${f}`);
  });

  test('draws over a level background as the window does', async () => {
    const file = join(samples, 'ts-lamp.tem');
    await open(file);
    await setDisplay({ background: 'TS-Temperate.png', transparentShadows: true });
    const [frame] = cliFrames(file, ['--transparent-shadows']);
    const tile = PNG.sync.read(readFileSync(join(data, 'Backgrounds', 'TS-Temperate.png')));
    const drawn = await drawnFrame(0);
    for (let y = 0; y < frame.height; ++y) {
      for (let x = 0; x < frame.width; ++x) {
        const p = (y * frame.width + x) * 4;
        const t = ((y % tile.height) * tile.width + (x % tile.width)) * 4;
        const alpha = frame.data[p + 3] / 255;
        for (let c = 0; c < 3; ++c) {
          // The frame over the tiled background, by its alpha (a translucent
          // shadow may round either way).
          const expected = frame.data[p + c] * alpha + tile.data[t + c] * (1 - alpha);
          assert.ok(Math.abs(drawn.rgba[p + c] - expected) <= 1, `pixel ${x}, ${y}`);
        }
        assert.equal(drawn.rgba[p + 3], 255);
      }
    }
  });

  test('zooms, and plays the animation (with shadows through the unit frames only)', async () => {
    await open(join(samples, 'ts-tank.shp'));
    await setDisplay({ shadows: true });
    const width = () => page.$eval('#frame', (e) => e.style.width);
    assert.equal(await width(), `${64 * 4}px`);
    await page.click('#zoom-in');
    assert.equal(await width(), `${64 * 6}px`);
    await page.click('#zoom-out');
    await page.$eval('#speed', (e) => {
      e.value = '10';
      e.dispatchEvent(new Event('change'));
    });
    await page.click('#play');
    const seen = new Set();
    for (let i = 0; i < 60; ++i) {
      seen.add(await page.$eval('#frame-slider', (e) => Number(e.value)));
      await new Promise((r) => setTimeout(r, 10));
    }
    await page.click('#play');
    assert.ok(seen.size > 5, `the animation moved: ${[...seen]}`);
    assert.ok(Math.max(...seen) < 32, `only unit frames: ${[...seen]}`);
  });

  test('loads a 500-frame sprite and shows frame 0', async () => {
    // 500 frames of the tank's pictures, imported by korvane-cli.
    const frames = mkdtempSync(join(work, 'frames-'));
    const tank = mkdtempSync(join(work, 'tank-'));
    korvaneCli('export', '--format', 'png', join(samples, 'ts-tank.shp'), '--out', tank, '-q');
    const pictures = readdirSync(tank).sort();
    for (let i = 0; i < 500; ++i)
      copyFileSync(join(tank, pictures[i % pictures.length]), join(frames, `f${String(i).padStart(3, '0')}.png`));
    const big = join(work, 'big.shp');
    korvaneCli('import', '--out', big, frames, '--palette', join(data, 'palette/TS/unittem.pal'));
    const times = [];
    for (let run = 0; run < 3; ++run) {
      await open(big);
      times.push(await page.evaluate(() => Number(document.body.dataset.loadMs)));
    }
    assert.equal(await page.$eval('#frame-label', (e) => e.textContent), '000/499');
    const shown = await drawnFrame(0);
    assert.ok(shown.rgba.some((v, i) => i % 4 === 3 && v === 255), 'frame 0 is drawn');
    console.log(`500-frame sprite (${statSync(big).size} bytes): file given to frame 0 on screen in ` +
      `${times.map((t) => t.toFixed(1)).join(', ')} ms (three loads)`);
  });

  test('starts from a local folder (file://) as well', async () => {
    const local = await browser.newPage();
    await local.goto(pathToFileURL(join(site, 'index.html')).href);
    await local.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
    const input = await local.$('#file-input');
    await input.uploadFile(join(samples, 'td-tank.shp'));
    await local.waitForFunction(() => document.body.dataset.loads === '1');
    assert.equal(await local.$eval('#files tbody td', (e) => e.textContent), basename('td-tank.shp'));
    await local.close();
  });
});
