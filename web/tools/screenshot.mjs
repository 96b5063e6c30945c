// SPDX-License-Identifier: MIT
// Takes docs/web.png: the built page in chromium with a sample sprite loaded
// (side colour, shadows and a level background on). Run under a
// display (xvfb-run) for a real window, as tools/web-screenshot.sh does.
// Usage: node screenshot.mjs SITE_FOLDER DATA_FOLDER OUTPUT.png
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import puppeteer from 'puppeteer-core';

const [site, data, output] = process.argv.slice(2).map((p) => resolve(p));
const args = ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--window-size=1180,860'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: !process.env.DISPLAY, args,
  defaultViewport: { width: 1180, height: 760 } });
try {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(site, 'index.html')).href);
  await page.waitForSelector('body[data-ready="true"]');
  const input = await page.$('#file-input');
  await input.uploadFile(...['ts-explosion.shp', 'td-tank.shp', 'ra2-silo.shp', 'ts-tank.shp']
    .map((name) => join(data, 'SHPs', name)));
  await page.waitForSelector('body[data-loads="1"]');
  await page.evaluate(() => {
    const set = (id, value) => {
      const control = document.getElementById(id);
      if (control.type === 'checkbox') control.checked = value;
      else control.value = value;
      control.dispatchEvent(new Event('change'));
    };
    set('side-colour', '#2f7fe0');
    set('side-on', true);
    set('shadows', true);
    set('transparent-shadows', true);
    set('background', 'TS-Temperate.png');
    const slider = document.getElementById('frame-slider');
    slider.value = '5';
    slider.dispatchEvent(new Event('input'));
  });
  await page.click('#zoom-in');
  await page.screenshot({ path: output });
} finally {
  await browser.close();
}
