// SPDX-License-Identifier: MIT
// The sprite library as the WebAssembly module gives it (web/bindings/Bindings.cpp),
// and the default data bundled with the page (data.js).

export interface Failure {
  error: string;
}

export interface Picture {
  width: number;
  height: number;
  rgba: Uint8ClampedArray<ArrayBuffer>;
}

export interface Applied {
  palette: string;
  warnings: string[];
}

export interface Saved {
  bytes: Uint8Array;
}

export interface SpriteMapFile {
  name: string;
  bytes: Uint8Array;
}

// An entry of an archive (korvane-cli mix list --json), with its path in the
// module's file system and, for a nested archive, its entries.
export interface ArchiveEntry {
  id: string;
  offset: number;
  size: number;
  type: string;
  name: string;
  path: string;
  entries?: ArchiveEntry[];
}

export interface Archive {
  path: string;
  layout: string;
  entries: ArchiveEntry[];
  damage: string[];
}

export interface Edited {
  ok: true;
  result: unknown;
}

// One loaded sprite and its renderer (TWebSprite).
export interface Sprite {
  opened(): boolean;
  refusal(): string;
  warnings(): string[];
  name(): string;
  layout(): string;
  frameCount(): number;
  width(): number;
  height(): number;
  game(): number;
  spriteType(): number;
  loadedGame(): number;
  loadedSpriteType(): number;
  embeddedPalette(): boolean;
  hasShadowFrames(): boolean;
  pixelIndex(frame: number, x: number, y: number): number;
  apply(game: number, type: number, paletteFile: string, sideColour: number, luminosity: number,
    transparentShadows: boolean): Applied | Failure;
  drawFrame(frame: number, shadows: boolean): Picture | Failure | null;
  renderPalette(frame: number): Uint8Array | Failure;
  usedColours(frame: number): Uint8Array;
  save(layout: string, mode: number): Saved | Failure;
  spriteMapBMP(): SpriteMapFile | Failure;
  spriteMapBytes(): number;
  edit(op: string, args: Record<string, unknown>): Edited | Failure;
  repalette(path: string, game: number, keep: number[]): Edited | Failure;
  takeSplitShadow(name: string): SpriteMapFile | Failure;
  recolour(index: number): Edited | Failure;
  importPictures(frames: unknown[], paletteFile: string, game: number, type: number): { warnings: string[] } | Failure;
  schemePreview(index: number, frame: number, shadows: boolean): Picture | Failure | null;
  undo(): boolean;
  redo(): boolean;
  canUndo(): boolean;
  canRedo(): boolean;
  undoText(): string;
  redoText(): string;
  modified(): boolean;
  markSaved(): void;
  delete(): void;
}

export interface Korvane {
  Sprite: new (name: string, bytes: Uint8Array) => Sprite;
  addFile(path: string, bytes: Uint8Array): string;
  listPalettes(): string[];
  checker(size: number): Picture;
  gameNames(): string[];
  spriteTypeNames(): string[];
  compressionNames(): string[];
  tdSaveModeNames(): string[];
  memoryUse(): { heapBytes: number; sprites: number };
  listSchemes(): { name: string; category: string }[] | Failure;
  spriteMapToSHP(name: string, bytes: Uint8Array): SpriteMapFile | Failure;
  openArchive(slot: number, name: string, bytes: Uint8Array): Archive | Failure;
  closeArchive(slot: number): void;
  readArchivePath(path: string): Saved | Failure;
  putBack(archive: string, entry: string, bytes: Uint8Array): Saved | Failure;
  useGameData(paths: string[]): { palettes: { name: string; where: string }[] } | Failure;
}

// The default palettes (name below the palette folder -> base64 of the file),
// colour schemes (name below the scheme folder -> base64), the global name
// list of archives (base64, when there is one) and level backgrounds (file
// name -> data: URL) of the data folder.
export interface BundledData {
  palettes: Record<string, string>;
  schemes: Record<string, string>;
  names?: string;
  backgrounds: Record<string, string>;
}

declare global {
  function createKorvane(): Promise<Korvane>;
  const KORVANE_DATA: BundledData;
}

export function isFailure(value: unknown): value is Failure {
  return typeof value === 'object' && value !== null && 'error' in value;
}

export function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Starts the module and writes the bundled palettes into its palette folder.
export async function startKorvane(): Promise<Korvane> {
  const korvane = await createKorvane();
  for (const [name, data] of Object.entries(KORVANE_DATA.palettes)) {
    const problem = korvane.addFile('/palette/' + name, fromBase64(data));
    if (problem) throw new Error(problem);
  }
  if (KORVANE_DATA.names) {
    const problem = korvane.addFile('/names/global mix database.dat', fromBase64(KORVANE_DATA.names));
    if (problem) throw new Error(problem);
  }
  for (const [name, data] of Object.entries(KORVANE_DATA.schemes ?? {})) {
    const problem = korvane.addFile('/cscheme/' + name, fromBase64(data));
    if (problem) throw new Error(problem);
  }
  return korvane;
}
