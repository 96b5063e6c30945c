// SPDX-License-Identifier: MIT
// What the page writes: downloads of bytes, PNG files of drawn frames
// (through the browser's own encoder), ZIP archives of many files (fflate),
// animated PNGs (zlib streams by fflate) and animated GIFs (gifenc). The
// pictures are the library's; only the file encoding happens here.

import { GIFEncoder, applyPalette, quantize } from 'gifenc';
import type { Encoder } from 'gifenc';
import { Zip, ZipPassThrough, zlibSync } from 'fflate';

import type { Picture } from './korvane';

export function downloadBytes(bytes: Uint8Array | Blob, name: string, type = 'application/octet-stream'): void {
  const blob = bytes instanceof Blob ? bytes : new Blob([bytes as BlobPart], { type });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The picture in a canvas of its own size, straight alpha kept.
export function pictureCanvas(picture: Picture): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = picture.width;
  canvas.height = picture.height;
  const context = canvas.getContext('2d');
  if (context) context.putImageData(new ImageData(new Uint8ClampedArray(picture.rgba), picture.width, picture.height), 0, 0);
  return canvas;
}

export function pngBlob(picture: Picture): Promise<Blob> {
  return new Promise((resolve, reject) => {
    pictureCanvas(picture).toBlob((blob) => (blob ? resolve(blob) : reject(new Error('The PNG could not be made.'))),
      'image/png');
  });
}

// A ZIP archive written as its files come (stored: the PNG files in it are
// compressed already), held as the chunks fflate gives until it is a Blob.
export class ZipWriter {
  private chunks: Uint8Array[] = [];
  private zip: Zip;
  private done: Promise<void>;
  bytes = 0;

  constructor() {
    let finished: () => void = () => {};
    let failed: (error: Error) => void = () => {};
    this.done = new Promise<void>((resolve, reject) => {
      finished = resolve;
      failed = reject;
    });
    this.zip = new Zip((error, chunk, final) => {
      if (error) {
        failed(error);
        return;
      }
      this.chunks.push(chunk);
      this.bytes += chunk.length;
      if (final) finished();
    });
  }

  add(name: string, data: Uint8Array): void {
    const file = new ZipPassThrough(name);
    this.zip.add(file);
    file.push(data, true);
  }

  async blob(): Promise<Blob> {
    this.zip.end();
    await this.done;
    return new Blob(this.chunks as BlobPart[], { type: 'application/zip' });
  }
}

// --- animated PNG ----------------------------------------------------------

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

function words(...fields: [number, number][]): Uint8Array {
  const size = fields.reduce((n, [, bytes]) => n + bytes, 0);
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  let at = 0;
  for (const [value, bytes] of fields) {
    if (bytes === 4) view.setUint32(at, value);
    else if (bytes === 2) view.setUint16(at, value);
    else view.setUint8(at, value);
    at += bytes;
  }
  return out;
}

// An animated PNG (APNG) of pictures of one size, written frame by frame:
// 8-bit RGBA, every frame the whole canvas drawn over a cleared one, delay
// milliseconds a frame, looping. The first frame is the PNG's own picture,
// so a viewer without animation shows frame 0.
export class APNGWriter {
  private parts: Uint8Array[] = [];
  private sequence = 0;
  private frames = 0;
  bytes = 0;

  constructor(private width: number, private height: number, private count: number, private delay: number) {
    this.push(new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    this.push(chunk('IHDR', words([width, 4], [height, 4], [8, 1], [6, 1], [0, 1], [0, 1], [0, 1])));
    this.push(chunk('acTL', words([count, 4], [0, 4])));
  }

  private push(part: Uint8Array): void {
    this.parts.push(part);
    this.bytes += part.length;
  }

  add(picture: Picture): void {
    if (picture.width !== this.width || picture.height !== this.height)
      throw new Error('The frames of an animated PNG must all be of one size.');
    const stride = this.width * 4 + 1;
    const raw = new Uint8Array(stride * this.height);
    for (let y = 0; y < this.height; ++y)
      raw.set(picture.rgba.subarray(y * this.width * 4, (y + 1) * this.width * 4), y * stride + 1);
    const data = zlibSync(raw, { level: 6 });
    // dispose 1: the area is cleared before the next frame; blend 0: the
    // frame replaces what is there, its transparency kept.
    this.push(chunk('fcTL', words([this.sequence++, 4], [this.width, 4], [this.height, 4], [0, 4], [0, 4],
      [this.delay, 2], [1000, 2], [1, 1], [0, 1])));
    if (this.frames === 0) {
      this.push(chunk('IDAT', data));
    } else {
      const framed = new Uint8Array(4 + data.length);
      new DataView(framed.buffer).setUint32(0, this.sequence++);
      framed.set(data, 4);
      this.push(chunk('fdAT', framed));
    }
    ++this.frames;
  }

  blob(): Blob {
    if (this.frames !== this.count) throw new Error('The animated PNG is missing frames.');
    this.push(chunk('IEND', new Uint8Array(0)));
    return new Blob(this.parts as BlobPart[], { type: 'image/png' });
  }
}

// --- animated GIF -----------------------------------------------------------

// One GIF frame's colours: exact when the picture has at most 255 colours,
// otherwise quantised. Index 0 is transparent (alpha 0); every other pixel is
// opaque in its colour (a translucent shadow pixel solid black).
function gifFrame(picture: Picture): { palette: number[][]; index: Uint8Array } {
  const rgba = picture.rgba;
  const pixels = picture.width * picture.height;
  const index = new Uint8Array(pixels);
  const colours = new Map<number, number>();
  const palette: number[][] = [[0, 0, 0]];
  let exact = true;
  for (let p = 0; p < pixels && exact; ++p) {
    if (rgba[p * 4 + 3] === 0) continue;
    const key = (rgba[p * 4] << 16) | (rgba[p * 4 + 1] << 8) | rgba[p * 4 + 2];
    let at = colours.get(key);
    if (at === undefined) {
      if (palette.length === 256) {
        exact = false;
        break;
      }
      at = palette.length;
      colours.set(key, at);
      palette.push([rgba[p * 4], rgba[p * 4 + 1], rgba[p * 4 + 2]]);
    }
    index[p] = at;
  }
  if (exact) return { palette, index };
  const opaque = new Uint8ClampedArray(rgba);
  for (let p = 0; p < pixels; ++p) opaque[p * 4 + 3] = 255;
  const quantised = quantize(opaque, 255);
  const mapped = applyPalette(opaque, quantised);
  for (let p = 0; p < pixels; ++p) index[p] = rgba[p * 4 + 3] === 0 ? 0 : mapped[p] + 1;
  return { palette: [[0, 0, 0], ...quantised], index };
}

// An animated GIF written frame by frame (only the encoded file is kept),
// delay milliseconds a frame (GIF counts hundredths of a second), looping.
export class GIFWriter {
  private gif: Encoder = GIFEncoder();

  constructor(private delay: number) {}

  get bytes(): number {
    return this.gif.bytesView().length;
  }

  add(picture: Picture): void {
    const { palette, index } = gifFrame(picture);
    this.gif.writeFrame(index, picture.width, picture.height, {
      palette,
      delay: this.delay,
      transparent: true,
      transparentIndex: 0,
      repeat: 0,
      dispose: 2, // each frame on a cleared canvas: no trail of the one before
    });
  }

  blob(): Blob {
    this.gif.finish();
    return new Blob([this.gif.bytesView() as BlobPart], { type: 'image/gif' });
  }
}
