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
  animationFrameCount(shadows: boolean): number;
  pixelIndex(frame: number, x: number, y: number): number;
  apply(game: number, type: number, paletteFile: string, sideColour: number, luminosity: number,
    transparentShadows: boolean): Applied | Failure;
  drawFrame(frame: number, shadows: boolean): Picture | Failure | null;
  renderPalette(frame: number): Uint8Array | Failure;
  usedColours(frame: number): Uint8Array;
  save(layout: string, mode: number): Saved | Failure;
  spriteMapBMP(): SpriteMapFile | Failure;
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
}

// The default palettes (name below the palette folder -> base64 of the file)
// and level backgrounds (file name -> data: URL) of the data folder.
export interface BundledData {
  palettes: Record<string, string>;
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
  return korvane;
}
