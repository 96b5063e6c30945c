// SPDX-License-Identifier: MIT
// The page: loaded files, the frame view and its display settings, the
// palette grid and the downloads, over the sprite library (korvane.ts). The
// library reads, draws and writes; this file only wires controls to it.

import { cellAt, drawGrid } from './grid';
import { downloadBytes, gifBytes, pictureCanvas, pngBlob } from './files';
import { isFailure, startKorvane } from './korvane';
import type { Korvane, Picture, Sprite } from './korvane';

const MaxZoomLevel = 10;
const DefaultZoomLevel = 2; // 4x, as the window opens a sprite
const UserPaletteFolder = '/user/';

interface Entry {
  sprite: Sprite;
  size: number; // bytes of the file
}

interface Page {
  korvane: Korvane;
  entries: Entry[];
  current: number; // index into entries, -1 for none
  frame: number;
  zoomLevel: number;
  timer: number | undefined;
  selectedIndex: number; // palette index picked on the grid or the sprite
  backgrounds: Map<string, HTMLImageElement>;
  checker12: Picture;
}

function element<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (!found) throw new Error(`The page has no #${id}`);
  return found as T;
}

const ui = {
  status: element<HTMLSpanElement>('status'),
  messages: element<HTMLDivElement>('messages'),
  fileInput: element<HTMLInputElement>('file-input'),
  files: element<HTMLTableElement>('files'),
  warnings: element<HTMLUListElement>('warnings'),
  zoomIn: element<HTMLButtonElement>('zoom-in'),
  zoomOut: element<HTMLButtonElement>('zoom-out'),
  zoomLabel: element<HTMLSpanElement>('zoom-label'),
  play: element<HTMLButtonElement>('play'),
  speed: element<HTMLInputElement>('speed'),
  slider: element<HTMLInputElement>('frame-slider'),
  frameLabel: element<HTMLSpanElement>('frame-label'),
  view: element<HTMLDivElement>('view'),
  frame: element<HTMLCanvasElement>('frame'),
  game: element<HTMLSelectElement>('game'),
  type: element<HTMLSelectElement>('type'),
  palette: element<HTMLSelectElement>('palette'),
  paletteInfo: element<HTMLDivElement>('palette-info'),
  sideOn: element<HTMLInputElement>('side-on'),
  sideColour: element<HTMLInputElement>('side-colour'),
  luminosity: element<HTMLInputElement>('luminosity'),
  luminosityLabel: element<HTMLSpanElement>('luminosity-label'),
  shadows: element<HTMLInputElement>('shadows'),
  transparentShadows: element<HTMLInputElement>('transparent-shadows'),
  background: element<HTMLSelectElement>('background'),
  grid: element<HTMLCanvasElement>('palette-grid'),
  pick: element<HTMLDivElement>('palette-pick'),
  overlay: element<HTMLInputElement>('overlay'),
  overlayMode: element<HTMLSelectElement>('overlay-mode'),
  downloadPNG: element<HTMLButtonElement>('download-png'),
  downloadAllPNG: element<HTMLButtonElement>('download-all-png'),
  downloadSpriteMap: element<HTMLButtonElement>('download-spritemap'),
  downloadGIF: element<HTMLButtonElement>('download-gif'),
  saveLayout: element<HTMLSelectElement>('save-layout'),
  saveMode: element<HTMLSelectElement>('save-mode'),
  downloadSHP: element<HTMLButtonElement>('download-shp'),
};

// --- messages ---------------------------------------------------------------

function showMessage(text: string): void {
  const line = document.createElement('p');
  line.textContent = text;
  ui.messages.appendChild(line);
}

function clearMessages(): void {
  ui.messages.replaceChildren();
}

function listLines(list: HTMLUListElement, lines: string[]): void {
  list.replaceChildren();
  for (const text of lines.length ? lines : ['None.']) {
    const item = document.createElement('li');
    item.textContent = text;
    if (!lines.length) item.className = 'none';
    list.appendChild(item);
  }
}

function option(select: HTMLSelectElement, value: string, text: string): void {
  const item = document.createElement('option');
  item.value = value;
  item.textContent = text;
  select.appendChild(item);
}

// --- the current sprite ----------------------------------------------------------

function currentSprite(page: Page): Sprite | null {
  return page.current >= 0 ? page.entries[page.current].sprite : null;
}

function stem(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

function sideColour(): number {
  return ui.sideOn.checked ? parseInt(ui.sideColour.value.slice(1), 16) : -1;
}

// The frames the animation runs through, the library's cycle as the window
// plays it: with shadows drawn, the body frames of a sprite with shadow
// frames (each drawn over its shadow).
function playedFrames(sprite: Sprite): number {
  return sprite.animationFrameCount(ui.shadows.checked);
}

// The display settings of the controls, applied to the current sprite.
function applySettings(page: Page): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  const result = sprite.apply(Number(ui.game.value), Number(ui.type.value), ui.palette.value, sideColour(),
    Number(ui.luminosity.value), ui.transparentShadows.checked);
  if (isFailure(result)) {
    showMessage(result.error);
    ui.paletteInfo.textContent = '';
    return;
  }
  const from = ui.palette.value ? 'chosen by hand' : sprite.embeddedPalette() ? 'the sprite\'s own' : result.palette ||
    'the automatic choice found none';
  ui.paletteInfo.textContent = `Palette: ${from}`;
  for (const warning of result.warnings) showMessage(warning);
}

function drawFrame(page: Page): void {
  const sprite = currentSprite(page);
  const context = ui.frame.getContext('2d', { willReadFrequently: true });
  if (!sprite || !context) return;
  const count = sprite.frameCount();
  page.frame = Math.min(Math.max(page.frame, 0), count - 1);
  const digits = String(count - 1).length;
  ui.frameLabel.textContent = `${String(page.frame).padStart(digits, '0')}/${count - 1}`;
  ui.slider.max = String(count - 1);
  ui.slider.value = String(page.frame);

  const picture = sprite.drawFrame(page.frame, ui.shadows.checked);
  if (isFailure(picture)) {
    showMessage(picture.error);
    return;
  }
  ui.frame.width = Math.max(sprite.width(), 0);
  ui.frame.height = Math.max(sprite.height(), 0);
  const background = page.backgrounds.get(ui.background.value);
  if (background) {
    // As the window: the level background tiled from the top left corner
    // over black, the frame drawn over it.
    context.fillStyle = '#000';
    context.fillRect(0, 0, ui.frame.width, ui.frame.height);
    for (let x = 0; x < ui.frame.width; x += background.width)
      for (let y = 0; y < ui.frame.height; y += background.height) context.drawImage(background, x, y);
    if (picture) context.drawImage(pictureCanvas(picture), 0, 0);
  } else if (picture) {
    context.putImageData(new ImageData(picture.rgba, picture.width, picture.height), 0, 0);
  }
  const factor = page.zoomLevel === 0 ? 1 : 2 * page.zoomLevel;
  ui.frame.style.width = `${ui.frame.width * factor}px`;
  ui.frame.style.height = `${ui.frame.height * factor}px`;
  ui.zoomLabel.textContent = `${factor}×`;
  drawPalette(page);
}

function drawPalette(page: Page): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  const palette = sprite.renderPalette(page.frame);
  if (isFailure(palette)) {
    showMessage(palette.error);
    return;
  }
  const mode = Number(ui.overlayMode.value);
  const used = ui.overlay.checked ? sprite.usedColours(mode === 1 || mode === 3 ? -1 : page.frame) : null;
  drawGrid(ui.grid, palette, used, mode, page.checker12, page.selectedIndex);
  if (page.selectedIndex >= 0) {
    const i = page.selectedIndex;
    ui.pick.textContent = `Index: ${i} (0x${i.toString(16).toUpperCase().padStart(2, '0')}) RGB: ` +
      `(${palette[i * 3]},${palette[i * 3 + 1]},${palette[i * 3 + 2]})`;
  }
}

function showFiles(page: Page): void {
  const body = ui.files.tBodies[0];
  body.replaceChildren();
  const games = page.korvane.gameNames();
  const types = page.korvane.spriteTypeNames();
  page.entries.forEach((entry, i) => {
    const sprite = entry.sprite;
    const row = body.insertRow();
    row.className = i === page.current ? 'current' : '';
    for (const text of [sprite.name(), games[sprite.loadedGame()], types[sprite.loadedSpriteType()],
      `${sprite.width()} × ${sprite.height()}`, String(sprite.frameCount())])
      row.insertCell().textContent = text;
    row.title = `${sprite.layout()} SHP, ${entry.size} bytes`;
    row.addEventListener('click', () => select(page, i));
  });
}

function select(page: Page, index: number): void {
  stop(page);
  page.current = index;
  page.frame = 0;
  const sprite = page.entries[index].sprite;
  // The game and type lists start at the sprite's own, shown in the
  // "Automatic" entries.
  const games = page.korvane.gameNames();
  const types = page.korvane.spriteTypeNames();
  ui.game.value = '-1';
  ui.type.value = '-1';
  ui.game.options[0].textContent = `Automatic (${games[sprite.loadedGame()]})`;
  ui.type.options[0].textContent = `Automatic (${types[sprite.loadedSpriteType()]})`;
  ui.saveLayout.value = sprite.layout() === 'TD/RA1' ? 'td' : 'ts';
  fillSaveModes(page);
  listLines(ui.warnings, sprite.warnings());
  showFiles(page);
  applySettings(page);
  drawFrame(page);
}

// --- loading -----------------------------------------------------------------------

function addUserPalette(page: Page, name: string, bytes: Uint8Array): void {
  const path = UserPaletteFolder + name;
  const problem = page.korvane.addFile(path, bytes);
  if (problem) {
    showMessage(problem);
    return;
  }
  if (![...ui.palette.options].some((o) => o.value === path)) option(ui.palette, path, `Loaded: ${name}`);
  ui.palette.value = path;
}

async function loadFiles(page: Page, files: FileList | File[]): Promise<void> {
  const started = performance.now();
  clearMessages();
  let shown = -1;
  for (const file of Array.from(files)) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (file.name.toLowerCase().endsWith('.pal')) {
      addUserPalette(page, file.name, bytes);
      continue;
    }
    const sprite = new page.korvane.Sprite(file.name, bytes);
    if (!sprite.opened()) {
      showMessage(sprite.refusal());
      sprite.delete();
      continue;
    }
    page.entries.push({ sprite, size: bytes.length });
    shown = page.entries.length - 1;
  }
  if (shown >= 0) {
    select(page, shown);
  } else if (page.current >= 0) {
    // Palettes only: the current sprite in the palette chosen.
    applySettings(page);
    drawFrame(page);
  }
  // From the files given to the last one's frame 0 on screen.
  document.body.dataset.loadMs = (performance.now() - started).toFixed(1);
  document.body.dataset.loads = String(Number(document.body.dataset.loads ?? 0) + 1);
}

// --- animation and zoom ------------------------------------------------------------

function stop(page: Page): void {
  if (page.timer !== undefined) clearInterval(page.timer);
  page.timer = undefined;
  ui.play.textContent = 'Play';
}

function play(page: Page): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  stop(page);
  ui.play.textContent = 'Stop';
  const interval = Math.min(Math.max(Number(ui.speed.value) || 200, 10), 2000);
  page.timer = window.setInterval(() => {
    const count = playedFrames(sprite);
    page.frame = page.frame + 1 >= count ? 0 : page.frame + 1;
    drawFrame(page);
  }, interval);
}

function setZoom(page: Page, level: number): void {
  page.zoomLevel = Math.min(Math.max(level, 0), MaxZoomLevel);
  drawFrame(page);
}

// --- downloads ------------------------------------------------------------------------

function picturesToDownload(sprite: Sprite, frames: number[]): Picture[] {
  const pictures: Picture[] = [];
  for (const f of frames) {
    const picture = sprite.drawFrame(f, ui.shadows.checked);
    if (isFailure(picture)) {
      showMessage(picture.error);
      return [];
    }
    if (picture) pictures.push(picture);
  }
  if (!pictures.length) showMessage(`${sprite.name()}: the canvas has no area, so there is no picture to download`);
  return pictures;
}

async function downloadPNGs(page: Page, all: boolean): Promise<void> {
  const sprite = currentSprite(page);
  if (!sprite) return;
  const frames = all ? [...Array(sprite.frameCount()).keys()] : [page.frame];
  const digits = (f: number) => String(f).padStart(5, '0');
  for (const f of frames) {
    const [picture] = picturesToDownload(sprite, [f]);
    if (!picture) return;
    downloadBytes(await pngBlob(picture), `${stem(sprite.name())}_frame_${digits(f)}.png`);
  }
}

function downloadGIF(page: Page): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  const pictures = picturesToDownload(sprite, [...Array(playedFrames(sprite)).keys()]);
  if (!pictures.length) return;
  downloadBytes(gifBytes(pictures, Number(ui.speed.value) || 200), `${stem(sprite.name())}.gif`, 'image/gif');
}

function downloadSpriteMap(page: Page): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  const map = sprite.spriteMapBMP();
  if (isFailure(map)) showMessage(map.error);
  else downloadBytes(map.bytes, map.name, 'image/bmp');
}

function downloadSHP(page: Page): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  const saved = sprite.save(ui.saveLayout.value, Number(ui.saveMode.value));
  if (isFailure(saved)) showMessage(saved.error);
  else downloadBytes(saved.bytes, sprite.name());
}

// The compression modes of the layout chosen, as the Save Options dialog
// offers them: TS/RA2 auto compression first, TD/RA1 with deltas.
function fillSaveModes(page: Page): void {
  const td = ui.saveLayout.value === 'td';
  const names = td ? page.korvane.tdSaveModeNames() : page.korvane.compressionNames();
  ui.saveMode.replaceChildren();
  names.forEach((name, i) => option(ui.saveMode, String(i), name));
  ui.saveMode.value = td ? '1' : '0';
}

// --- start ------------------------------------------------------------------------------

function settingsChanged(page: Page): void {
  clearMessages();
  applySettings(page);
  drawFrame(page);
}

function loadBackgrounds(page: Page): Promise<void[]> {
  const names = Object.keys(KORVANE_DATA.backgrounds).sort();
  return Promise.all(names.map((name) => new Promise<void>((resolve) => {
    const image = new Image();
    image.onload = () => {
      page.backgrounds.set(name, image);
      resolve();
    };
    image.onerror = () => {
      showMessage(`The background ${name} could not be read.`);
      resolve();
    };
    image.src = KORVANE_DATA.backgrounds[name];
    option(ui.background, name, stem(name));
  })));
}

function connect(page: Page): void {
  ui.fileInput.addEventListener('change', () => {
    if (ui.fileInput.files) void loadFiles(page, ui.fileInput.files).then(() => (ui.fileInput.value = ''));
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer?.files.length) void loadFiles(page, event.dataTransfer.files);
  });
  ui.zoomIn.addEventListener('click', () => setZoom(page, page.zoomLevel + 1));
  ui.zoomOut.addEventListener('click', () => setZoom(page, page.zoomLevel - 1));
  ui.play.addEventListener('click', () => (page.timer === undefined ? play(page) : stop(page)));
  ui.speed.addEventListener('change', () => page.timer !== undefined && play(page));
  ui.slider.addEventListener('input', () => {
    page.frame = Number(ui.slider.value);
    drawFrame(page);
  });
  for (const control of [ui.game, ui.type, ui.palette, ui.sideOn, ui.sideColour, ui.transparentShadows])
    control.addEventListener('change', () => settingsChanged(page));
  ui.luminosity.addEventListener('input', () => {
    ui.luminosityLabel.textContent = ui.luminosity.value;
    settingsChanged(page);
  });
  for (const control of [ui.shadows, ui.background]) control.addEventListener('change', () => drawFrame(page));
  for (const control of [ui.overlay, ui.overlayMode]) control.addEventListener('change', () => drawPalette(page));
  ui.grid.addEventListener('mousedown', (event) => {
    page.selectedIndex = cellAt(event.offsetX, event.offsetY);
    drawPalette(page);
  });
  ui.frame.addEventListener('mousedown', (event) => {
    const sprite = currentSprite(page);
    if (!sprite) return;
    const scale = ui.frame.clientWidth / Math.max(ui.frame.width, 1);
    page.selectedIndex = sprite.pixelIndex(page.frame, Math.floor(event.offsetX / scale),
      Math.floor(event.offsetY / scale));
    drawPalette(page);
  });
  ui.downloadPNG.addEventListener('click', () => void downloadPNGs(page, false));
  ui.downloadAllPNG.addEventListener('click', () => void downloadPNGs(page, true));
  ui.downloadGIF.addEventListener('click', () => downloadGIF(page));
  ui.downloadSpriteMap.addEventListener('click', () => downloadSpriteMap(page));
  ui.saveLayout.addEventListener('change', () => fillSaveModes(page));
  ui.downloadSHP.addEventListener('click', () => downloadSHP(page));
}

async function start(): Promise<void> {
  const korvane = await startKorvane();
  const page: Page = {
    korvane,
    entries: [],
    current: -1,
    frame: 0,
    zoomLevel: DefaultZoomLevel,
    timer: undefined,
    selectedIndex: -1,
    backgrounds: new Map(),
    checker12: korvane.checker(12),
  };
  korvane.gameNames().forEach((name, i) => option(ui.game, String(i), name));
  korvane.spriteTypeNames().forEach((name, i) => option(ui.type, String(i), name));
  for (const name of korvane.listPalettes()) option(ui.palette, '/palette/' + name, name);
  ui.view.style.backgroundImage = `url(${pictureCanvas(korvane.checker(16)).toDataURL()})`;
  fillSaveModes(page);
  connect(page);
  await loadBackgrounds(page);
  ui.status.textContent = 'Ready';
  document.body.dataset.ready = 'true';
}

start().catch((error: unknown) => {
  ui.status.textContent = 'Failed to start';
  showMessage(String(error));
});
