// SPDX-License-Identifier: MIT
// The page: loaded files, the frame view and its display settings, the
// palette grid, the edits with their undo history and the downloads, over
// the sprite library (korvane.ts). The library reads, draws, edits and
// writes; this file only wires controls to it.

import { cellAt, drawGrid } from './grid';
import { APNGWriter, GIFWriter, ZipWriter, downloadBytes, pictureCanvas, pngBlob } from './files';
import { gatherChosen, gatherDrop } from './drop';
import { readPicture } from './pngread';
import type { DecodedPicture } from './pngread';
import type { Gathered } from './drop';
import { isFailure, startKorvane } from './korvane';
import type { Archive, ArchiveEntry, Edited, Failure, Korvane, Picture, Sprite } from './korvane';

const MaxZoomLevel = 10;
const DefaultZoomLevel = 2; // 4x, as the window opens a sprite
const UserPaletteFolder = '/user/';
// The frame delays the animation and the animated downloads share: a GIF
// counts hundredths of a second, and browsers play anything under 20 ms
// slower, so 20 ms is the fastest; 2 s the slowest.
const MinDelay = 20;
const MaxDelay = 2000;
// A download larger than this is made only after the user says so.
const AskAboveBytes = 64 << 20;
// An animated file stops growing here: the page's memory has to hold it.
const AnimationLimitBytes = 512 << 20;
// Thumbnails are drawn for canvases up to this many pixels.
const ThumbnailPixels = 1 << 20;
const LoadReportLines = 5;

interface Entry {
  sprite: Sprite;
  path: string; // below what was opened or dropped: the file's identity here
  size: number; // bytes of the file
  game: string; // the game and type lists' values for this file
  type: string;
  messages: string[]; // of this file, each once
  thumbnail: HTMLCanvasElement | null;
  archive?: OpenArchive; // the archive the sprite was opened from
  entry?: string; // its path in that archive ("cache.mix/unittem.pal")
}

interface OpenArchive {
  slot: number; // its place in the module's file system
  name: string; // as the user gave it (its path below a dropped folder)
  listing: Archive;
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
  report: HTMLElement[]; // the page's own messages: what the last load or action said
  userPalettes: Map<string, string>; // module path -> the name the user knows
  cancelled: boolean;
  busy: boolean;
  archives: OpenArchive[];
  // Loose palettes given with archives (module path -> the user's name):
  // with the open archives, the game's data of the automatic choice.
  gamePalettes: Map<string, string>;
  nextSlot: number;
}

function element<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (!found) throw new Error(`The page has no #${id}`);
  return found as T;
}

const ui = {
  status: element<HTMLSpanElement>('status'),
  messages: element<HTMLDivElement>('messages'),
  openFiles: element<HTMLButtonElement>('open-files'),
  openFolder: element<HTMLButtonElement>('open-folder'),
  fileInput: element<HTMLInputElement>('file-input'),
  folderInput: element<HTMLInputElement>('folder-input'),
  appendInput: element<HTMLInputElement>('append-input'),
  undo: element<HTMLButtonElement>('undo'),
  redo: element<HTMLButtonElement>('redo'),
  closeFile: element<HTMLButtonElement>('close-file'),
  closeAll: element<HTMLButtonElement>('close-all'),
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
  gameInfo: element<HTMLDivElement>('game-info'),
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
  editFirst: element<HTMLInputElement>('edit-first'),
  editLast: element<HTMLInputElement>('edit-last'),
  editStored: element<HTMLInputElement>('edit-stored'),
  editInsertCount: element<HTMLInputElement>('edit-insert-count'),
  editMoveTo: element<HTMLInputElement>('edit-move-to'),
  editDx: element<HTMLInputElement>('edit-dx'),
  editDy: element<HTMLInputElement>('edit-dy'),
  editWidth: element<HTMLInputElement>('edit-width'),
  editHeight: element<HTMLInputElement>('edit-height'),
  editAnchor: element<HTMLSelectElement>('edit-anchor'),
  editMergeWith: element<HTMLSelectElement>('edit-merge-with'),
  repalettePalette: element<HTMLSelectElement>('repalette-palette'),
  repaletteGame: element<HTMLSelectElement>('repalette-game'),
  repaletteKeep: element<HTMLInputElement>('repalette-keep'),
  editReport: element<HTMLUListElement>('edit-report'),
  schemes: element<HTMLDivElement>('schemes'),
  downloadPNG: element<HTMLButtonElement>('download-png'),
  downloadAllPNG: element<HTMLButtonElement>('download-all-png'),
  downloadAPNG: element<HTMLButtonElement>('download-apng'),
  downloadGIF: element<HTMLButtonElement>('download-gif'),
  downloadSpriteMap: element<HTMLButtonElement>('download-spritemap'),
  downloadEvery: element<HTMLButtonElement>('download-every'),
  progress: element<HTMLDivElement>('progress'),
  progressBar: element<HTMLProgressElement>('progress-bar'),
  progressText: element<HTMLSpanElement>('progress-text'),
  progressCancel: element<HTMLButtonElement>('progress-cancel'),
  saveLayout: element<HTMLSelectElement>('save-layout'),
  saveMode: element<HTMLSelectElement>('save-mode'),
  downloadSHP: element<HTMLButtonElement>('download-shp'),
  putBack: element<HTMLButtonElement>('put-back'),
  archivesPanel: element<HTMLElement>('archives-panel'),
  archives: element<HTMLDivElement>('archives'),
  question: element<HTMLDialogElement>('question'),
  questionText: element<HTMLParagraphElement>('question-text'),
  questionYes: element<HTMLButtonElement>('question-yes'),
  questionNo: element<HTMLButtonElement>('question-no'),
};

// --- messages ---------------------------------------------------------------
// Two kinds: the page's report of the last load or action (which files could
// not be read, palettes found), and each file's own (its draw failures,
// refused edits and saves), shown while that file is the current one. A line
// is shown once however often it is said.

function line(text: string, className = ''): HTMLParagraphElement {
  const p = document.createElement('p');
  p.textContent = text;
  if (className) p.className = className;
  return p;
}

function showMessages(page: Page): void {
  const entry = currentEntry(page);
  ui.messages.replaceChildren(...page.report, ...(entry ? entry.messages.map((text) => line(text)) : []));
}

// A message of the current file (or of the page when there is none).
function fileMessage(page: Page, text: string): void {
  const entry = currentEntry(page);
  if (!entry) {
    pageMessage(page, text);
    return;
  }
  if (entry.messages.includes(text)) return;
  entry.messages.push(text);
  showMessages(page);
}

function pageMessage(page: Page, text: string, className = ''): void {
  if (page.report.some((p) => p.textContent === text)) return;
  page.report.push(line(text, className));
  showMessages(page);
}

// Many lines of one kind as one line, with the list folded below it.
function pageMessageList(page: Page, summary: string, lines: string[]): void {
  if (lines.length <= LoadReportLines) {
    for (const text of lines) pageMessage(page, text);
    return;
  }
  const details = document.createElement('details');
  const title = document.createElement('summary');
  title.textContent = summary;
  const list = document.createElement('ul');
  for (const text of lines) {
    const item = document.createElement('li');
    item.textContent = text;
    list.appendChild(item);
  }
  details.append(title, list);
  page.report.push(details);
  showMessages(page);
}

function clearReport(page: Page): void {
  page.report = [];
  showMessages(page);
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

function plural(count: number, one: string, many = one + 's'): string {
  return `${count} ${count === 1 ? one : many}`;
}

// Asks a question in the page; true for yes. Escape answers no.
function ask(question: string, yes: string, no = 'Cancel'): Promise<boolean> {
  ui.questionText.textContent = question;
  ui.questionYes.textContent = yes;
  ui.questionNo.textContent = no;
  return new Promise((resolve) => {
    const answer = (value: boolean) => {
      ui.questionYes.onclick = null;
      ui.questionNo.onclick = null;
      ui.question.onclose = null;
      if (ui.question.open) ui.question.close();
      resolve(value);
    };
    ui.questionYes.onclick = () => answer(true);
    ui.questionNo.onclick = () => answer(false);
    ui.question.onclose = () => answer(false);
    ui.question.showModal();
    ui.questionNo.focus();
  });
}

// --- the current sprite ----------------------------------------------------------

function currentEntry(page: Page): Entry | null {
  return page.current >= 0 ? page.entries[page.current] : null;
}

function currentSprite(page: Page): Sprite | null {
  return currentEntry(page)?.sprite ?? null;
}

function stem(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

function sideColour(): number {
  return ui.sideOn.checked ? parseInt(ui.sideColour.value.slice(1), 16) : -1;
}

// The delay a frame of the speed box, within what both the animation and
// the animated files can show; the box is set to it.
function frameDelay(): number {
  const given = Math.round((Number(ui.speed.value) || 200) / 10) * 10;
  const delay = Math.min(Math.max(given, MinDelay), MaxDelay);
  if (String(delay) !== ui.speed.value) ui.speed.value = String(delay);
  return delay;
}

// The frames the animation runs through: with shadows drawn, the first half
// of a sprite with shadow frames (each drawn over its shadow), as the window
// plays it.
function playedFrames(sprite: Sprite): number {
  return ui.shadows.checked && sprite.hasShadowFrames() ? Math.floor(sprite.frameCount() / 2) : sprite.frameCount();
}

// The name the user knows for a palette path of the module.
function paletteName(page: Page, text: string): string {
  let shown = text;
  for (const [path, name] of page.userPalettes) shown = shown.split(path).join(name);
  return shown;
}

// The display settings of the controls, applied to the sprite of entry.
// Gives the messages of the result.
function applyTo(page: Page, entry: Entry): { ok: boolean; palette: string; messages: string[] } {
  const result = entry.sprite.apply(Number(entry.game), Number(entry.type), ui.palette.value, sideColour(),
    Number(ui.luminosity.value), ui.transparentShadows.checked);
  if (isFailure(result)) return { ok: false, palette: '', messages: [paletteName(page, result.error)] };
  return { ok: true, palette: result.palette, messages: result.warnings.map((w) => paletteName(page, w)) };
}

function applySettings(page: Page): void {
  const entry = currentEntry(page);
  if (!entry) return;
  const result = applyTo(page, entry);
  for (const text of result.messages) fileMessage(page, text);
  if (!result.ok) {
    ui.paletteInfo.textContent = '';
    return;
  }
  const from = ui.palette.value ? `chosen by hand (${paletteName(page, ui.palette.value).replace(/^\/palette\//, '')})`
    : entry.sprite.embeddedPalette() ? 'the sprite\'s own' : result.palette || 'the automatic choice found none';
  ui.paletteInfo.textContent = `Palette: ${from}`;
}

// An empty frame view: nothing of an earlier sprite stays on screen.
function clearView(): void {
  ui.frame.width = 0;
  ui.frame.height = 0;
  ui.frame.style.width = '0px';
  ui.frame.style.height = '0px';
}

function drawFrame(page: Page): void {
  const sprite = currentSprite(page);
  const context = ui.frame.getContext('2d', { willReadFrequently: true });
  if (!sprite || !context) {
    clearView();
    return;
  }
  const count = sprite.frameCount();
  page.frame = Math.min(Math.max(page.frame, 0), count - 1);
  const digits = String(count - 1).length;
  ui.frameLabel.textContent = `${String(page.frame).padStart(digits, '0')}/${count - 1}`;
  ui.slider.max = String(count - 1);
  ui.slider.value = String(page.frame);
  ui.slider.setAttribute('aria-valuetext', `Frame ${page.frame} of ${count - 1}`);

  const picture = sprite.drawFrame(page.frame, ui.shadows.checked);
  if (isFailure(picture)) {
    clearView();
    fileMessage(page, picture.error);
    drawPalette(page);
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
  const context = ui.grid.getContext('2d');
  if (!sprite) {
    context?.clearRect(0, 0, ui.grid.width, ui.grid.height);
    ui.pick.textContent = 'Open a sprite to see its palette here.';
    return;
  }
  const palette = sprite.renderPalette(page.frame);
  if (isFailure(palette)) {
    fileMessage(page, palette.error);
    return;
  }
  const mode = Number(ui.overlayMode.value);
  const used = ui.overlay.checked ? sprite.usedColours(mode === 1 || mode === 3 ? -1 : page.frame) : null;
  drawGrid(ui.grid, palette, used, mode, page.checker12, page.selectedIndex);
  if (page.selectedIndex >= 0) {
    const i = page.selectedIndex;
    ui.pick.textContent = `Index: ${i} (0x${i.toString(16).toUpperCase().padStart(2, '0')}) RGB: ` +
      `(${palette[i * 3]},${palette[i * 3 + 1]},${palette[i * 3 + 2]})`;
  } else {
    ui.pick.textContent = 'Click the grid or the sprite to pick a colour.';
  }
}

// Frame 0 of entry, small, as its settings draw it; none for a canvas too
// large to draw quickly or a frame that can't be drawn.
function makeThumbnail(page: Page, entry: Entry): HTMLCanvasElement | null {
  const sprite = entry.sprite;
  if (sprite.width() * sprite.height() > ThumbnailPixels || !applyTo(page, entry).ok) return null;
  const picture = sprite.drawFrame(0, ui.shadows.checked);
  if (!picture || isFailure(picture)) return null;
  const canvas = pictureCanvas(picture);
  canvas.className = 'thumb';
  canvas.setAttribute('aria-hidden', 'true');
  return canvas;
}

function entryLabel(page: Page, entry: Entry): string {
  const games = page.korvane.gameNames();
  const sprite = entry.sprite;
  return `${entry.path}: ${sprite.layout()} SHP, ${entry.size} bytes, ${plural(sprite.frameCount(), 'frame')}` +
    `${games[sprite.loadedGame()] ? ', ' + games[sprite.loadedGame()] : ''}${sprite.modified() ? ', modified' : ''}`;
}

function showFiles(page: Page): void {
  const body = ui.files.tBodies[0];
  body.replaceChildren();
  const games = page.korvane.gameNames();
  const types = page.korvane.spriteTypeNames();
  page.entries.forEach((entry, i) => {
    const sprite = entry.sprite;
    const row = body.insertRow();
    row.classList.toggle('current', i === page.current);
    row.classList.toggle('modified', sprite.modified());
    row.tabIndex = i === page.current || (page.current < 0 && i === 0) ? 0 : -1;
    row.setAttribute('aria-selected', String(i === page.current));
    row.setAttribute('aria-label', entryLabel(page, entry));
    const game = entry.game === '-1' ? sprite.loadedGame() : Number(entry.game);
    const type = entry.type === '-1' ? sprite.loadedSpriteType() : Number(entry.type);
    const name = row.insertCell();
    name.className = 'name';
    if (entry.thumbnail) name.appendChild(entry.thumbnail);
    name.appendChild(document.createTextNode(baseName(entry.path)));
    for (const text of [games[game], types[type], `${sprite.width()} × ${sprite.height()}`,
      String(sprite.frameCount())])
      row.insertCell().textContent = text;
    row.title = entryLabel(page, entry);
    row.addEventListener('click', () => select(page, i));
  });
  ui.files.setAttribute('role', 'grid');
  const names = page.entries.map((e) => e.path);
  ui.editMergeWith.replaceChildren();
  names.forEach((path, i) => i !== page.current && option(ui.editMergeWith, String(i), baseName(path)));
  updateControls(page);
}

function focusCurrentRow(page: Page): void {
  const row = ui.files.tBodies[0].rows[page.current];
  row?.focus();
  row?.scrollIntoView({ block: 'nearest' });
}

// The game and type lists start at the sprite's own, shown in the
// "Automatic" entries, or at what was chosen for this file.
function showLook(page: Page, entry: Entry): void {
  const games = page.korvane.gameNames();
  const types = page.korvane.spriteTypeNames();
  const sprite = entry.sprite;
  ui.game.options[0].textContent = `Automatic (${games[sprite.loadedGame()]})`;
  ui.type.options[0].textContent = `Automatic (${types[sprite.loadedSpriteType()]})`;
  ui.game.value = entry.game;
  ui.type.value = entry.type;
  ui.gameInfo.textContent = sprite.layout() === 'TD/RA1'
    ? 'The TD/RA1 layout does not say whether a sprite is Tiberian Dawn\'s or Red Alert\'s: it is taken as ' +
      'Tiberian Dawn; choose RA1 for a Red Alert sprite.' : '';
}

function select(page: Page, index: number): void {
  stop(page);
  page.current = index;
  page.frame = 0;
  const entry = page.entries[index];
  showLook(page, entry);
  ui.saveLayout.value = entry.sprite.layout() === 'TD/RA1' ? 'td' : 'ts';
  fillSaveModes(page);
  listLines(ui.warnings, entry.sprite.warnings());
  ui.editReport.replaceChildren();
  ui.editWidth.value = String(entry.sprite.width());
  ui.editHeight.value = String(entry.sprite.height());
  showFiles(page);
  applySettings(page);
  drawFrame(page);
  showMessages(page);
  showSchemes(page);
}

// The controls that need a sprite are off without one; the empty state
// shows instead of the view.
function updateControls(page: Page): void {
  const sprite = currentSprite(page);
  document.body.classList.toggle('empty', !page.entries.length);
  for (const control of document.querySelectorAll<HTMLButtonElement | HTMLInputElement>('.needs-sprite'))
    control.disabled = !sprite || page.busy;
  ui.closeAll.disabled = !page.entries.length || page.busy;
  ui.putBack.disabled = !currentEntry(page)?.archive || page.busy;
  ui.undo.disabled = !sprite?.canUndo() || page.busy;
  ui.redo.disabled = !sprite?.canRedo() || page.busy;
  ui.undo.title = sprite?.canUndo() ? `Undo ${sprite.undoText()} (Ctrl+Z)` : 'Undo (Ctrl+Z)';
  ui.redo.title = sprite?.canRedo() ? `Redo ${sprite.redoText()} (Ctrl+Shift+Z)` : 'Redo (Ctrl+Shift+Z)';
  ui.status.textContent = !page.entries.length ? 'No file open'
    : `${plural(page.entries.length, 'file')} open` + (page.entries.some((e) => e.sprite.modified())
      ? `, ${page.entries.filter((e) => e.sprite.modified()).length} modified` : '');
  document.title = sprite ? `${sprite.modified() ? '● ' : ''}${sprite.name()} – Korvane` : 'Korvane';
}

// --- loading -----------------------------------------------------------------------

function addUserPalette(page: Page, path: string, bytes: Uint8Array): string | null {
  const modulePath = UserPaletteFolder + path;
  const problem = page.korvane.addFile(modulePath, bytes);
  if (problem) {
    pageMessage(page, `${path}: ${paletteName(page, problem)}`);
    return null;
  }
  page.userPalettes.set(modulePath, path);
  for (const list of [ui.palette, ui.repalettePalette])
    if (![...list.options].some((o) => o.value === modulePath)) option(list, modulePath, `Loaded: ${path}`);
  return modulePath;
}

// Takes a new sprite into the list: in place of a file of the same path
// (after asking when that one has changes), else at the end. Gives its
// index, or -1 when the user kept the old one.
async function addEntry(page: Page, entry: Entry): Promise<number> {
  const same = page.entries.findIndex((e) => e.path === entry.path);
  if (same < 0) {
    page.entries.push(entry);
    return page.entries.length - 1;
  }
  const old = page.entries[same];
  if (old.sprite.modified() &&
    !(await ask(`${entry.path} is open with changes that are not saved. Open it again and lose them?`,
      'Open again', 'Keep my changes'))) {
    entry.sprite.delete();
    return -1;
  }
  old.sprite.delete();
  page.entries[same] = entry;
  return same;
}

async function loadGathered(page: Page, gathered: Gathered, fromFolder: boolean): Promise<void> {
  const started = performance.now();
  clearReport(page);
  let shown = -1;
  const refused: string[] = [];
  const palettes: string[] = [];
  let chosenPalette = '';
  const unreadable = [...gathered.unreadable];
  // Archives in the drop (a game folder): its loose palettes are the game's
  // too, looked at before the archives.
  const withArchives = gathered.files.some(({ file }) => file.name.toLowerCase().endsWith('.mix'));
  let gameData = false;
  // PNG pictures: the frames of one sprite a folder, in name order.
  const pictures = new Map<string, { file: File; path: string }[]>();
  for (const given of gathered.files) {
    if (!given.file.name.toLowerCase().endsWith('.png')) continue;
    const folder = given.path.slice(0, given.path.length - given.file.name.length);
    pictures.set(folder, [...(pictures.get(folder) ?? []), given]);
  }
  for (const [folder, frames] of pictures) {
    const at = await importFrames(page, folder, frames);
    if (at >= 0) shown = at;
  }
  for (const { file, path } of gathered.files) {
    if (file.name.toLowerCase().endsWith('.png')) continue;
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      unreadable.push(path);
      continue;
    }
    if (file.name.toLowerCase().endsWith('.pal')) {
      const added = addUserPalette(page, path, bytes);
      if (added) {
        palettes.push(path);
        chosenPalette = added;
        if (withArchives) {
          page.gamePalettes.set(added, path);
          gameData = true;
        }
      }
      continue;
    }
    if (file.name.toLowerCase().endsWith('.mix')) {
      addArchive(page, path, bytes);
      gameData = true;
      continue;
    }
    let name = file.name;
    let spritePath = path;
    if (name.toLowerCase().endsWith('.bmp')) {
      // A sprite map: cut into a new sprite, as korvane-cli import does.
      const imported = page.korvane.spriteMapToSHP(name, bytes);
      if (isFailure(imported)) {
        refused.push(`${path}: ${imported.error}`);
        continue;
      }
      spritePath = path.slice(0, path.length - name.length) + imported.name;
      name = imported.name;
      bytes = imported.bytes;
      pageMessage(page, `${path} is cut into ${name}: save it to keep it as a sprite.`, 'note');
    }
    const sprite = new page.korvane.Sprite(name, bytes);
    if (!sprite.opened()) {
      refused.push(sprite.refusal());
      sprite.delete();
      continue;
    }
    const entry: Entry = { sprite, path: spritePath, size: bytes.length, game: '-1', type: '-1', messages: [],
      thumbnail: null };
    const at = await addEntry(page, entry);
    if (at >= 0) shown = at;
  }
  if (unreadable.length)
    pageMessageList(page, `${plural(unreadable.length, 'item')} of what was given could not be read.`,
      unreadable.map((path) => `${path} could not be read (a folder the browser can't list, or a file that is ` +
        'gone or locked).'));
  if (gameData) useGameData(page, true);
  pageMessageList(page, `${plural(refused.length, 'file')} are not SHP files that Korvane can read.`, refused);
  if (palettes.length && !withArchives) {
    if (fromFolder || palettes.length > 1) {
      // Palettes of a folder stay a choice: the sprites keep their palettes.
      pageMessage(page, `Found ${plural(palettes.length, 'palette')} (${palettes.join(', ')}): each is in the ` +
        'Palette list as "Loaded: …"; choose one there to draw with it.', 'note');
    } else {
      ui.palette.value = chosenPalette;
      pageMessage(page, `Drawing with the palette ${palettes[0]}; choose Automatic in the Palette list to go back.`,
        'note');
    }
  }
  for (const entry of page.entries) if (!entry.thumbnail) entry.thumbnail = makeThumbnail(page, entry);
  if (shown >= 0) {
    select(page, shown);
  } else if (page.current >= 0) {
    // Palettes only: the current sprite in the palette chosen.
    applySettings(page);
    drawFrame(page);
  }
  showFiles(page);
  showMessages(page);
  // From the files given to the last one's frame 0 on screen.
  document.body.dataset.loadMs = (performance.now() - started).toFixed(1);
  document.body.dataset.loads = String(Number(document.body.dataset.loads ?? 0) + 1);
}

// A new sprite of PNG pictures, one a frame in natural name order, as
// korvane-cli import builds it: the palette chosen in the list, else the
// pictures' own or the automatic choice. Gives its index in the list, -1
// when it could not be made.
async function importFrames(page: Page, folder: string, files: { file: File; path: string }[]): Promise<number> {
  const sorted = [...files].sort((a, b) => a.file.name.localeCompare(b.file.name, undefined,
    { numeric: true, sensitivity: 'base' }));
  const decoded: DecodedPicture[] = [];
  for (const { file, path } of sorted) {
    try {
      decoded.push(await readPicture(path, new Uint8Array(await file.arrayBuffer())));
    } catch (error) {
      pageMessage(page, `Cannot read PNG file "${path}". ${(error as Error).message}`);
      return -1;
    }
  }
  const folderName = folder.replace(/\/$/, '');
  const name = `${folderName ? baseName(folderName) : stem(sorted[0].file.name)}.shp`;
  const sprite = new page.korvane.Sprite(name, new Uint8Array(0));
  const imported = sprite.importPictures(decoded, ui.palette.value, -1, -1);
  if (isFailure(imported)) {
    pageMessage(page, imported.error);
    sprite.delete();
    return -1;
  }
  for (const warning of imported.warnings) pageMessage(page, warning);
  pageMessage(page, `${plural(decoded.length, 'PNG picture')} ${folder ? `of ${folderName} ` : ''}made ${name}; save it ` +
    'to keep it.', 'note');
  return addEntry(page, { sprite, path: folder + name, size: sorted.reduce((n, f) => n + f.file.size, 0), game: '-1',
    type: '-1',
    messages: [], thumbnail: null });
}

async function closeEntries(page: Page, indices: number[]): Promise<boolean> {
  const modified = indices.filter((i) => page.entries[i].sprite.modified());
  if (modified.length) {
    const names = modified.map((i) => baseName(page.entries[i].path));
    const question = modified.length === 1 ? `${names[0]} has changes that are not saved. Close it anyway?`
      : `${plural(modified.length, 'file')} (${names.join(', ')}) have changes that are not saved. Close them anyway?`;
    if (!(await ask(question, 'Close without saving', 'Keep open'))) return false;
  }
  stop(page);
  const closing = new Set(indices);
  const current = currentEntry(page);
  for (const i of closing) page.entries[i].sprite.delete();
  page.entries = page.entries.filter((_, i) => !closing.has(i));
  const kept = current ? page.entries.indexOf(current) : -1;
  if (kept >= 0) {
    page.current = kept;
    showFiles(page);
  } else if (page.entries.length) {
    select(page, Math.min(Math.min(...indices), page.entries.length - 1));
  } else {
    page.current = -1;
    listLines(ui.warnings, []);
    ui.gameInfo.textContent = '';
    ui.paletteInfo.textContent = '';
    ui.frameLabel.textContent = '000/000';
    clearView();
    drawPalette(page);
    showFiles(page);
  }
  clearReport(page);
  return true;
}

// --- archives --------------------------------------------------------------------

function archiveEntryLabel(entry: ArchiveEntry): string {
  return entry.name || entry.id;
}

// Frame 0 of a sprite entry, small, drawn as the automatic settings draw it
// (the open dialog's thumbnails); kept until the archive changes.
const archiveThumbnails = new Map<string, HTMLCanvasElement | null>();

function archiveThumbnail(page: Page, entry: ArchiveEntry): HTMLCanvasElement | null {
  const key = `${entry.path}@${entry.offset}:${entry.size}`;
  if (!archiveThumbnails.has(key)) {
    let drawn: HTMLCanvasElement | null = null;
    const bytes = page.korvane.readArchivePath(entry.path);
    if (!isFailure(bytes)) {
      const sprite = new page.korvane.Sprite(entry.name || entry.id, bytes.bytes);
      if (sprite.opened() && sprite.width() * sprite.height() <= ThumbnailPixels &&
        !isFailure(sprite.apply(-1, -1, '', -1, 0, false))) {
        const picture = sprite.drawFrame(0, false);
        if (picture && !isFailure(picture)) drawn = pictureCanvas(picture);
      }
      sprite.delete();
    }
    archiveThumbnails.set(key, drawn);
  }
  const drawn = archiveThumbnails.get(key);
  if (!drawn) return null;
  // A copy a list: the list is made again whenever the archives change.
  const canvas = document.createElement('canvas');
  canvas.width = drawn.width;
  canvas.height = drawn.height;
  canvas.getContext('2d')?.drawImage(drawn, 0, 0);
  canvas.className = 'thumb';
  canvas.setAttribute('aria-hidden', 'true');
  return canvas;
}

function entryList(page: Page, archive: OpenArchive, entries: ArchiveEntry[]): HTMLUListElement {
  const list = document.createElement('ul');
  for (const entry of entries) {
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.textContent = archiveEntryLabel(entry);
    const kind = document.createElement('span');
    kind.className = 'kind';
    kind.textContent = `${entry.type}, ${entry.size} bytes`;
    const inside = entry.path.slice(archive.listing.path.length + 1);
    if (entry.type === 'shp-td' || entry.type === 'shp-ts') {
      const thumbnail = archiveThumbnail(page, entry);
      if (thumbnail) item.appendChild(thumbnail);
    }
    item.append(name, kind);
    if (entry.type === 'shp-td' || entry.type === 'shp-ts') {
      const open = document.createElement('button');
      open.textContent = 'Open';
      open.title = `Open ${archive.name}/${inside}`;
      open.addEventListener('click', () => void openFromArchive(page, archive, entry));
      item.appendChild(open);
    } else if (entry.type === 'palette') {
      const use = document.createElement('button');
      use.textContent = 'Use palette';
      use.title = `Draw with ${archive.name}/${inside}`;
      use.addEventListener('click', () => {
        const bytes = page.korvane.readArchivePath(entry.path);
        if (isFailure(bytes)) {
          pageMessage(page, bytes.error);
          return;
        }
        const added = addUserPalette(page, `${archive.name}/${inside}`, bytes.bytes);
        if (added) {
          ui.palette.value = added;
          settingsChanged(page);
        }
      });
      item.appendChild(use);
    }
    if (entry.entries) item.appendChild(entryList(page, archive, entry.entries));
    list.appendChild(item);
  }
  return list;
}

function showArchives(page: Page): void {
  ui.archivesPanel.hidden = !page.archives.length;
  ui.archives.replaceChildren(...page.archives.map((archive) => {
    const details = document.createElement('details');
    details.open = true;
    const title = document.createElement('summary');
    title.textContent = `${archive.name} (${archive.listing.layout}, ${plural(archive.listing.entries.length, 'entry', 'entries')})`;
    const actions = document.createElement('div');
    actions.className = 'archive-actions';
    const close = document.createElement('button');
    close.textContent = 'Close archive';
    close.addEventListener('click', () => closeArchive(page, archive));
    actions.append(close);
    details.append(title, actions, entryList(page, archive, archive.listing.entries));
    return details;
  }));
}

function closeArchive(page: Page, archive: OpenArchive): void {
  page.korvane.closeArchive(archive.slot);
  page.archives = page.archives.filter((a) => a !== archive);
  for (const entry of page.entries) {
    if (entry.archive === archive) {
      entry.archive = undefined;
      entry.entry = undefined;
    }
  }
  useGameData(page);
  showArchives(page);
  updateControls(page);
}

// The open archives and the palettes given with them as the game's data of
// the automatic palette choice (the library's rule: loose palettes, then the
// archives in the game's order, nested ones inside; the first holding the
// name wins), before the page's default palettes. Thumbnails drawn before
// are drawn again. say: tell the user which palettes that makes.
function useGameData(page: Page, say = false): void {
  // Loose palettes alone are no game folder: none when no archive is open.
  const paths = page.archives.length ? [...page.gamePalettes.keys(), ...page.archives.map((a) => a.listing.path)] : [];
  const used = page.korvane.useGameData(paths);
  if (isFailure(used)) {
    pageMessage(page, used.error);
  } else if (say && used.palettes.length) {
    pageMessage(page, `The game's palettes: ${plural(used.palettes.length, 'palette')} in what was given ` +
      `(${used.palettes.map((p) => p.where).join(', ')}); the automatic choice draws with them before the page's ` +
      'own.', 'note');
  }
  archiveThumbnails.clear();
  for (const entry of page.entries) entry.thumbnail = makeThumbnail(page, entry);
  const entry = currentEntry(page);
  if (entry) {
    applySettings(page);
    drawFrame(page);
  }
}

// Opens the bytes of an archive as the page's; an archive of the same name
// takes the place of the one open.
function addArchive(page: Page, path: string, bytes: Uint8Array): void {
  const same = page.archives.find((a) => a.name === path);
  const slot = same ? same.slot : page.nextSlot++;
  const listing = page.korvane.openArchive(slot, baseName(path), bytes);
  if (isFailure(listing)) {
    pageMessage(page, listing.error);
    return;
  }
  if (same) {
    same.listing = listing;
  } else {
    page.archives.push({ slot, name: path, listing });
  }
  if (listing.damage.length)
    pageMessageList(page, `${path}: ${plural(listing.damage.length, 'problem')} in the archive.`,
      listing.damage.map((line) => `${path}: ${line}`));
  showArchives(page);
}

async function openFromArchive(page: Page, archive: OpenArchive, item: ArchiveEntry): Promise<void> {
  const bytes = page.korvane.readArchivePath(item.path);
  if (isFailure(bytes)) {
    pageMessage(page, bytes.error);
    return;
  }
  const name = archiveEntryLabel(item);
  const inside = item.path.slice(archive.listing.path.length + 1);
  const sprite = new page.korvane.Sprite(name, bytes.bytes);
  if (!sprite.opened()) {
    pageMessage(page, sprite.refusal());
    sprite.delete();
    return;
  }
  const entry: Entry = { sprite, path: `${archive.name}/${inside}`, size: bytes.bytes.length, game: '-1', type: '-1',
    messages: [], thumbnail: null, archive, entry: inside };
  const at = await addEntry(page, entry);
  if (at < 0) return;
  entry.thumbnail = makeThumbnail(page, entry);
  select(page, at);
  focusCurrentRow(page);
}

// The archive the current sprite came from, with the sprite (saved in the
// layout and compression chosen) put back in its entry: every other entry
// keeps its bytes.
function putBack(page: Page): void {
  const entry = currentEntry(page);
  if (!entry?.archive || !entry.entry) return;
  const saved = entry.sprite.save(ui.saveLayout.value, Number(ui.saveMode.value));
  if (isFailure(saved)) {
    fileMessage(page, saved.error);
    return;
  }
  const archive = entry.archive;
  const done = page.korvane.putBack(archive.listing.path, entry.entry, saved.bytes);
  if (isFailure(done)) {
    fileMessage(page, done.error);
    return;
  }
  downloadBytes(done.bytes, baseName(archive.name));
  entry.sprite.markSaved();
  const listing = page.korvane.openArchive(archive.slot, baseName(archive.name), done.bytes);
  if (!isFailure(listing)) archive.listing = listing;
  useGameData(page);
  showArchives(page);
  showFiles(page);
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
  page.timer = window.setInterval(() => {
    const count = playedFrames(sprite);
    page.frame = page.frame + 1 >= count ? 0 : page.frame + 1;
    drawFrame(page);
  }, frameDelay());
}

function setZoom(page: Page, level: number): void {
  page.zoomLevel = Math.min(Math.max(level, 0), MaxZoomLevel);
  drawFrame(page);
}

function stepFrame(page: Page, to: number): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  stop(page);
  const count = sprite.frameCount();
  page.frame = ((to % count) + count) % count;
  drawFrame(page);
}

// --- long jobs ------------------------------------------------------------------------

// Runs job with the progress bar and its Cancel; job calls tick(done, of)
// between pieces of work, which lets the page breathe and throws when the
// user cancelled.
async function withProgress(page: Page, what: string,
  job: (tick: (done: number, of: number) => Promise<void>) => Promise<void>): Promise<void> {
  page.busy = true;
  page.cancelled = false;
  updateControls(page);
  ui.progress.hidden = false;
  ui.progressBar.value = 0;
  ui.progressText.textContent = what;
  let breath = performance.now();
  const tick = async (done: number, of: number) => {
    if (performance.now() - breath < 40) return;
    ui.progressBar.max = of;
    ui.progressBar.value = done;
    ui.progressText.textContent = `${what}: ${done} of ${of}`;
    await new Promise((resolve) => setTimeout(resolve, 0));
    breath = performance.now();
    if (page.cancelled) throw new Cancelled();
  };
  try {
    await job(tick);
  } catch (error) {
    if (error instanceof Cancelled) fileMessage(page, `${what}: cancelled.`);
    else fileMessage(page, `${what} failed: ${error instanceof RangeError ? 'there is not enough memory in this page ' +
      'for it; use korvane-cli for a file this large.' : String((error as Error)?.message ?? error)}`);
  } finally {
    ui.progress.hidden = true;
    page.busy = false;
    updateControls(page);
  }
}

class Cancelled extends Error {}

// --- downloads ------------------------------------------------------------------------

function digits(f: number): string {
  return String(f).padStart(5, '0');
}

function framePicture(page: Page, sprite: Sprite, f: number): Picture | null {
  const picture = sprite.drawFrame(f, ui.shadows.checked);
  if (isFailure(picture)) throw new Error(picture.error);
  return picture;
}

function noArea(page: Page, sprite: Sprite): void {
  fileMessage(page, `${sprite.name()}: the canvas has no area, so there is no picture to download.`);
}

async function downloadPNG(page: Page): Promise<void> {
  const sprite = currentSprite(page);
  if (!sprite) return;
  let picture: Picture | null;
  try {
    picture = framePicture(page, sprite, page.frame);
  } catch (error) {
    fileMessage(page, (error as Error).message);
    return;
  }
  if (!picture) noArea(page, sprite);
  else downloadBytes(await pngBlob(picture), `${stem(sprite.name())}_frame_${digits(page.frame)}.png`);
}

// Every frame's PNG of sprite into zip, below folder.
async function zipFrames(page: Page, sprite: Sprite, zip: ZipWriter, folder: string,
  tick: (done: number, of: number) => Promise<void>, done = 0, of = sprite.frameCount()): Promise<number> {
  const count = sprite.frameCount();
  let written = 0;
  for (let f = 0; f < count; ++f) {
    const picture = framePicture(page, sprite, f);
    if (picture) {
      zip.add(`${folder}${stem(sprite.name())}_frame_${digits(f)}.png`,
        new Uint8Array(await (await pngBlob(picture)).arrayBuffer()));
      ++written;
    }
    await tick(done + f + 1, of);
  }
  return written;
}

function downloadAllPNG(page: Page): Promise<void> {
  const sprite = currentSprite(page);
  if (!sprite) return Promise.resolve();
  return withProgress(page, 'Frames as PNG', async (tick) => {
    const zip = new ZipWriter();
    if (!(await zipFrames(page, sprite, zip, '', tick))) {
      noArea(page, sprite);
      return;
    }
    downloadBytes(await zip.blob(), `${stem(sprite.name())}_frames.zip`);
  });
}

// The played frames one by one into writer; the pictures are not kept.
async function animate(page: Page, sprite: Sprite, writer: { add(p: Picture): void; bytes: number },
  tick: (done: number, of: number) => Promise<void>): Promise<boolean> {
  const count = playedFrames(sprite);
  for (let f = 0; f < count; ++f) {
    const picture = framePicture(page, sprite, f);
    if (!picture) {
      noArea(page, sprite);
      return false;
    }
    writer.add(picture);
    if (writer.bytes > AnimationLimitBytes)
      throw new Error(`the file would pass ${AnimationLimitBytes >> 20} MiB at frame ${f}; export fewer frames ` +
        '(Keep only) or use korvane-cli.');
    await tick(f + 1, count);
  }
  return true;
}

function downloadGIF(page: Page): Promise<void> {
  const sprite = currentSprite(page);
  if (!sprite) return Promise.resolve();
  return withProgress(page, 'Animated GIF', async (tick) => {
    const gif = new GIFWriter(frameDelay());
    if (await animate(page, sprite, gif, tick)) downloadBytes(gif.blob(), `${stem(sprite.name())}.gif`);
  });
}

function downloadAPNG(page: Page): Promise<void> {
  const sprite = currentSprite(page);
  if (!sprite) return Promise.resolve();
  return withProgress(page, 'Animated PNG', async (tick) => {
    const apng = new APNGWriter(sprite.width(), sprite.height(), playedFrames(sprite), frameDelay());
    if (await animate(page, sprite, apng, tick)) downloadBytes(apng.blob(), `${stem(sprite.name())}_animated.png`);
  });
}

// Every loaded file's frames, each in a folder of its path, as its own
// settings draw it: one ZIP.
function downloadEvery(page: Page): Promise<void> {
  if (!page.entries.length) return Promise.resolve();
  return withProgress(page, 'Every file\'s frames', async (tick) => {
    const zip = new ZipWriter();
    const of = page.entries.reduce((n, e) => n + e.sprite.frameCount(), 0);
    let done = 0;
    for (const entry of page.entries) {
      const applied = applyTo(page, entry);
      if (!applied.ok) {
        pageMessage(page, `${entry.path}: ${applied.messages.join(' ')}`);
      } else {
        try {
          await zipFrames(page, entry.sprite, zip, `${stem(entry.path)}/`, tick, done, of);
        } catch (error) {
          if (error instanceof Cancelled) throw error;
          pageMessage(page, `${entry.path}: ${(error as Error).message}`);
        }
      }
      done += entry.sprite.frameCount();
    }
    downloadBytes(await zip.blob(), 'korvane_frames.zip');
  }).finally(() => {
    applySettings(page);
    drawFrame(page);
  });
}

async function downloadSpriteMap(page: Page): Promise<void> {
  const sprite = currentSprite(page);
  if (!sprite) return;
  const size = sprite.spriteMapBytes();
  if (size > AskAboveBytes &&
    !(await ask(`The sprite map of ${sprite.name()} is a picture of ${(size / (1 << 20)).toFixed(0)} MiB. ` +
      'Make and download it?', 'Download', 'Cancel')))
    return;
  const map = sprite.spriteMapBMP();
  if (isFailure(map)) fileMessage(page, map.error);
  else downloadBytes(map.bytes, map.name, 'image/bmp');
}

function downloadSHP(page: Page): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  const saved = sprite.save(ui.saveLayout.value, Number(ui.saveMode.value));
  if (isFailure(saved)) {
    fileMessage(page, saved.error);
    return;
  }
  downloadBytes(saved.bytes, sprite.name());
  sprite.markSaved();
  showFiles(page);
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

// --- editing -------------------------------------------------------------------------

function numberOf(input: HTMLInputElement): number {
  return Math.trunc(Number(input.value) || 0);
}

// The frames the edit controls name.
function editRange(): Record<string, unknown> {
  return { first: numberOf(ui.editFirst), last: numberOf(ui.editLast), stored: ui.editStored.checked ? 1 : 0 };
}

// After a change of the current sprite: its list row, the frame, the view.
function edited(page: Page, done: Edited | Failure): boolean {
  const entry = currentEntry(page);
  if (!entry) return false;
  entry.messages = [];
  if (isFailure(done)) {
    fileMessage(page, done.error);
    return false;
  }
  entry.thumbnail = makeThumbnail(page, entry);
  applySettings(page);
  drawFrame(page);
  showFiles(page);
  showMessages(page);
  showSchemes(page);
  return true;
}

function edit(page: Page, op: string, args: Record<string, unknown> = {}): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  ui.editReport.replaceChildren();
  edited(page, sprite.edit(op, args));
}

async function fileBytes(file: File): Promise<Uint8Array> {
  return new Uint8Array(await file.arrayBuffer());
}

async function splitShadows(page: Page): Promise<void> {
  const entry = currentEntry(page);
  if (!entry) return;
  if (!edited(page, entry.sprite.edit('splitShadows', {}))) return;
  const name = `${stem(entry.sprite.name())}_shadow${entry.sprite.name().slice(stem(entry.sprite.name()).length)}`;
  const shadow = entry.sprite.takeSplitShadow(name);
  if (isFailure(shadow)) {
    fileMessage(page, shadow.error);
    return;
  }
  const sprite = new page.korvane.Sprite(name, shadow.bytes);
  const folder = entry.path.slice(0, entry.path.length - baseName(entry.path).length);
  const added: Entry = { sprite, path: folder + name, size: shadow.bytes.length, game: entry.game, type: entry.type,
    messages: [], thumbnail: null };
  const at = await addEntry(page, added);
  if (at < 0) return;
  added.thumbnail = makeThumbnail(page, added);
  applySettings(page);
  showFiles(page);
  pageMessage(page, `The shadow frames are open as ${name}; save it to keep them.`, 'note');
}

async function mergeShadows(page: Page): Promise<void> {
  const entry = currentEntry(page);
  const other = page.entries[Number(ui.editMergeWith.value)];
  if (!entry || !other || other === entry) return;
  const saved = other.sprite.save(other.sprite.layout() === 'TD/RA1' ? 'td' : 'ts', other.sprite.layout() === 'TD/RA1'
    ? 1 : 0);
  if (isFailure(saved)) {
    fileMessage(page, saved.error);
    return;
  }
  edited(page, entry.sprite.edit('mergeShadows', { name: other.sprite.name(), bytes: saved.bytes }));
}

// Index lists as korvane-cli takes them: 3, 2-5 or 1,4,7-9.
function parseList(text: string): number[] | null {
  const out: number[] = [];
  for (const part of text.split(',').map((p) => p.trim()).filter(Boolean)) {
    const run = /^(\d+)(?:-(\d+))?$/.exec(part);
    if (!run) return null;
    const first = Number(run[1]);
    const last = run[2] === undefined ? first : Number(run[2]);
    if (last < first) return null;
    for (let i = first; i <= last; ++i) out.push(i);
  }
  return out;
}

function repalette(page: Page): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  const keep = parseList(ui.repaletteKeep.value);
  if (!keep) {
    fileMessage(page, `The indices to keep are a list such as 1,4,7-9, not "${ui.repaletteKeep.value}".`);
    return;
  }
  const done = sprite.repalette(ui.repalettePalette.value, Number(ui.repaletteGame.value), keep);
  if (edited(page, done) && !isFailure(done)) {
    ui.editReport.replaceChildren();
    for (const text of done.result as string[]) {
      const item = document.createElement('li');
      item.textContent = text;
      ui.editReport.appendChild(item);
    }
  }
}

// The scheme buttons, each with the current frame recoloured through it.
function showSchemes(page: Page): void {
  const sprite = currentSprite(page);
  for (const button of ui.schemes.querySelectorAll<HTMLButtonElement>('button')) {
    const canvas = button.querySelector('canvas');
    const context = canvas?.getContext('2d');
    if (!canvas || !context) continue;
    const picture = sprite && sprite.width() * sprite.height() <= ThumbnailPixels
      ? sprite.schemePreview(Number(button.dataset.index), page.frame, ui.shadows.checked) : null;
    if (!picture || isFailure(picture)) {
      canvas.width = 1;
      canvas.height = 1;
      context.clearRect(0, 0, 1, 1);
      continue;
    }
    canvas.width = picture.width;
    canvas.height = picture.height;
    context.putImageData(new ImageData(picture.rgba, picture.width, picture.height), 0, 0);
  }
}

function recolour(page: Page, index: number): void {
  const sprite = currentSprite(page);
  if (!sprite) return;
  ui.editReport.replaceChildren();
  edited(page, sprite.recolour(index));
}

function undoRedo(page: Page, redo: boolean): void {
  const sprite = currentSprite(page);
  if (!sprite || page.busy) return;
  if (redo ? sprite.redo() : sprite.undo()) edited(page, { ok: true, result: undefined });
}

// --- start ------------------------------------------------------------------------------

function settingsChanged(page: Page): void {
  const entry = currentEntry(page);
  if (entry) {
    entry.game = ui.game.value;
    entry.type = ui.type.value;
    entry.messages = [];
  }
  applySettings(page);
  drawFrame(page);
  showMessages(page);
  if (entry) {
    entry.thumbnail = makeThumbnail(page, entry);
    applySettings(page);
    showFiles(page);
    showSchemes(page);
  }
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
      pageMessage(page, `The background ${name} could not be read.`);
      resolve();
    };
    image.src = KORVANE_DATA.backgrounds[name];
    option(ui.background, name, stem(name));
  })));
}

// Whether a key press belongs to the control it happened in (typing,
// choosing), not to the page's shortcuts.
function typingIn(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement) return true;
  return target instanceof HTMLInputElement && !['checkbox', 'button'].includes(target.type);
}

function keyboard(page: Page, event: KeyboardEvent): void {
  if (ui.question.open) return;
  const key = event.key;
  const ctrl = event.ctrlKey || event.metaKey;
  const run = (action: () => unknown) => {
    event.preventDefault();
    void action();
  };
  if (ctrl && !event.altKey) {
    const lower = key.toLowerCase();
    if (lower === 'o') run(() => ui.fileInput.click());
    else if (lower === 's') run(() => downloadSHP(page));
    else if (lower === 'z' && !typingIn(event.target)) run(() => undoRedo(page, event.shiftKey));
    else if (lower === 'y' && !typingIn(event.target)) run(() => undoRedo(page, true));
    return;
  }
  if (event.altKey || typingIn(event.target)) return;
  const inList = event.target instanceof HTMLTableRowElement;
  if (inList && (key === 'ArrowDown' || key === 'ArrowUp')) {
    const to = page.current + (key === 'ArrowDown' ? 1 : -1);
    if (to >= 0 && to < page.entries.length) {
      select(page, to);
      focusCurrentRow(page);
    }
    event.preventDefault();
  } else if (inList && key === 'Delete') {
    run(() => closeEntries(page, [page.current]).then(() => focusCurrentRow(page)));
  } else if (key === 'ArrowRight' || key === 'ArrowLeft') {
    run(() => stepFrame(page, page.frame + (key === 'ArrowRight' ? 1 : -1)));
  } else if (key === 'Home' || key === 'End') {
    const sprite = currentSprite(page);
    if (sprite) run(() => stepFrame(page, key === 'Home' ? 0 : sprite.frameCount() - 1));
  } else if (key === '+' || key === '=') {
    run(() => setZoom(page, page.zoomLevel + 1));
  } else if (key === '-') {
    run(() => setZoom(page, page.zoomLevel - 1));
  } else if (key === ' ' && !(event.target instanceof HTMLButtonElement || event.target instanceof HTMLInputElement ||
    event.target instanceof HTMLElement && event.target.tagName === 'SUMMARY')) {
    run(() => (page.timer === undefined ? play(page) : stop(page)));
  }
}

function connect(page: Page): void {
  ui.openFiles.addEventListener('click', () => ui.fileInput.click());
  ui.openFolder.addEventListener('click', () => ui.folderInput.click());
  ui.fileInput.addEventListener('change', () => {
    if (ui.fileInput.files)
      void loadGathered(page, gatherChosen(ui.fileInput.files), false).then(() => (ui.fileInput.value = ''));
  });
  ui.folderInput.addEventListener('change', () => {
    if (ui.folderInput.files)
      void loadGathered(page, gatherChosen(ui.folderInput.files), true).then(() => (ui.folderInput.value = ''));
  });
  ui.appendInput.addEventListener('change', () => {
    const file = ui.appendInput.files?.[0];
    const sprite = currentSprite(page);
    if (!file || !sprite) return;
    void fileBytes(file).then((bytes) => {
      ui.appendInput.value = '';
      edited(page, sprite.edit('append', { ...editRange(), name: file.name, bytes }));
    });
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (!event.dataTransfer) return;
    const folder = Array.from(event.dataTransfer.items).some((item) => item.webkitGetAsEntry?.()?.isDirectory);
    void gatherDrop(event.dataTransfer).then((gathered) => loadGathered(page, gathered, folder));
  });
  document.addEventListener('keydown', (event) => keyboard(page, event));
  window.addEventListener('beforeunload', (event) => {
    if (page.entries.some((e) => e.sprite.modified())) event.preventDefault();
  });
  ui.closeFile.addEventListener('click', () => page.current >= 0 && void closeEntries(page, [page.current]));
  ui.closeAll.addEventListener('click', () => void closeEntries(page, page.entries.map((_, i) => i)));
  ui.undo.addEventListener('click', () => undoRedo(page, false));
  ui.redo.addEventListener('click', () => undoRedo(page, true));
  ui.zoomIn.addEventListener('click', () => setZoom(page, page.zoomLevel + 1));
  ui.zoomOut.addEventListener('click', () => setZoom(page, page.zoomLevel - 1));
  ui.play.addEventListener('click', () => (page.timer === undefined ? play(page) : stop(page)));
  ui.speed.addEventListener('change', () => {
    frameDelay();
    if (page.timer !== undefined) play(page);
  });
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
  const click = (button: HTMLButtonElement, action: () => unknown) =>
    button.addEventListener('click', () => void action());
  click(ui.downloadPNG, () => downloadPNG(page));
  click(ui.downloadAllPNG, () => downloadAllPNG(page));
  click(ui.downloadAPNG, () => downloadAPNG(page));
  click(ui.downloadGIF, () => downloadGIF(page));
  click(ui.downloadEvery, () => downloadEvery(page));
  click(ui.downloadSpriteMap, () => downloadSpriteMap(page));
  click(ui.progressCancel, () => (page.cancelled = true));
  ui.saveLayout.addEventListener('change', () => fillSaveModes(page));
  click(ui.downloadSHP, () => downloadSHP(page));
  click(ui.putBack, () => putBack(page));

  const range = editRange;
  click(element('edit-delete'), () => {
    const { first, last, stored } = range() as { first: number; last: number; stored: number };
    const frames: number[] = [];
    for (let f = first; f <= last; ++f) frames.push(f);
    edit(page, 'delete', { frames, stored });
  });
  click(element('edit-duplicate'), () => edit(page, 'duplicate', range()));
  click(element('edit-reverse'), () => edit(page, 'reverse', range()));
  click(element('edit-keep'), () => edit(page, 'keep', range()));
  click(element('edit-insert'), () => edit(page, 'insert', { ...range(), at: numberOf(ui.editFirst),
    count: numberOf(ui.editInsertCount) }));
  click(element('edit-move'), () => edit(page, 'move', { ...range(), to: numberOf(ui.editMoveTo) }));
  click(element('edit-flip-h'), () => edit(page, 'flip', { ...range(), axis: 'h' }));
  click(element('edit-flip-v'), () => edit(page, 'flip', { ...range(), axis: 'v' }));
  click(element('edit-shift'), () => edit(page, 'shift', { ...range(), dx: numberOf(ui.editDx),
    dy: numberOf(ui.editDy) }));
  click(element('edit-resize'), () => edit(page, 'resize', { width: numberOf(ui.editWidth),
    height: numberOf(ui.editHeight), anchor: Number(ui.editAnchor.value) }));
  click(element('edit-crop'), () => edit(page, 'crop'));
  click(element('edit-append'), () => ui.appendInput.click());
  // Halving keeps each body frame's shadow on a sprite with shadow frames,
  // unless the stored frames are counted one by one.
  click(element('edit-halve'), () => edit(page, 'halve', {
    shadows: !ui.editStored.checked && currentSprite(page)?.hasShadowFrames() ? 1 : 0 }));
  click(element('edit-split'), () => splitShadows(page));
  click(element('edit-merge'), () => mergeShadows(page));
  click(element('repalette'), () => repalette(page));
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
    report: [],
    userPalettes: new Map(),
    cancelled: false,
    busy: false,
    archives: [],
    gamePalettes: new Map(),
    nextSlot: 0,
  };
  korvane.gameNames().forEach((name, i) => {
    option(ui.game, String(i), name);
    option(ui.repaletteGame, String(i), name);
  });
  korvane.spriteTypeNames().forEach((name, i) => option(ui.type, String(i), name));
  for (const name of korvane.listPalettes()) {
    option(ui.palette, '/palette/' + name, name);
    option(ui.repalettePalette, '/palette/' + name, name);
  }
  ['Top left', 'Top', 'Top right', 'Left', 'Centre', 'Right', 'Bottom left', 'Bottom', 'Bottom right']
    .forEach((name, i) => option(ui.editAnchor, String(i), name));
  ui.editAnchor.value = '4';
  const schemes = korvane.listSchemes();
  if (isFailure(schemes)) {
    pageMessage(page, `The colour schemes could not be read: ${schemes.error}`);
  } else {
    schemes.forEach((scheme, i) => {
      const button = document.createElement('button');
      button.className = 'needs-sprite';
      button.id = `scheme-${i}`;
      button.dataset.index = String(i);
      button.title = `Recolour through ${scheme.name} (${scheme.category})`;
      const name = document.createElement('span');
      name.textContent = scheme.name;
      button.append(document.createElement('canvas'), name);
      button.addEventListener('click', () => recolour(page, i));
      ui.schemes.appendChild(button);
    });
  }
  ui.view.style.backgroundImage = `url(${pictureCanvas(korvane.checker(16)).toDataURL()})`;
  fillSaveModes(page);
  connect(page);
  showFiles(page);
  drawPalette(page);
  await loadBackgrounds(page);
  updateControls(page);
  document.body.dataset.ready = 'true';
  // For the page's tests: the module's memory and sprites alive.
  (window as unknown as { korvaneMemory: () => unknown }).korvaneMemory = () => korvane.memoryUse();
}

start().catch((error: unknown) => {
  ui.status.textContent = 'Failed to start';
  ui.messages.replaceChildren(line(String(error)));
});
