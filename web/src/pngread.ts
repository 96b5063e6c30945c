// SPDX-License-Identifier: MIT
// PNG pictures read for import: a palette picture as its indices and colour
// table, exactly as stored (read here: the browser would give only colours);
// any other as 8-bit RGBA through the browser's decoder, without colour
// management, so that every opaque pixel keeps the colour the file holds.

import { unzlibSync } from 'fflate';

export interface DecodedPicture {
  name: string;
  width: number;
  height: number;
  indexed: boolean;
  data: Uint8Array; // one index a pixel, or RGBA
  palette?: Uint8Array; // 256 red, green, blue triples; black where PLTE ends
}

const Signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function paeth(a: number, b: number, c: number): number {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The indices of a non-interlaced palette PNG, or null when the picture is
// no palette picture (or an interlaced one, which the browser reads).
function readPalettePNG(name: string, bytes: Uint8Array): DecodedPicture | null {
  if (bytes.length < 33 || Signature.some((b, i) => bytes[i] !== b)) throw new Error(`${name} is not a PNG file.`);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 8;
  let width = 0;
  let height = 0;
  let depth = 0;
  let colourType = -1;
  let interlace = 0;
  const palette = new Uint8Array(768);
  const data: Uint8Array[] = [];
  while (at + 12 <= bytes.length) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    if (at + 12 + length > bytes.length) throw new Error(`${name}: the ${type} chunk runs past the end of the file.`);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = view.getUint32(at + 8);
      height = view.getUint32(at + 12);
      depth = body[8];
      colourType = body[9];
      interlace = body[12];
      if (colourType !== 3 || interlace !== 0) return null;
      if (![1, 2, 4, 8].includes(depth)) throw new Error(`${name}: a palette picture of ${depth} bits a pixel.`);
      if (!width || !height || width * height > 1 << 26) throw new Error(`${name}: a picture of ${width} × ${height}.`);
    } else if (type === 'PLTE') {
      palette.set(body.subarray(0, Math.min(body.length, 768)));
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (colourType !== 3) return null;
  const joined = new Uint8Array(data.reduce((n, d) => n + d.length, 0));
  let offset = 0;
  for (const d of data) {
    joined.set(d, offset);
    offset += d.length;
  }
  const stride = Math.ceil((width * depth) / 8);
  // Deflate packs at most 1032 bytes into one: data that can't hold the rows
  // is refused before their memory is taken.
  if ((stride + 1) * height > joined.length * 1032 + 64) throw new Error(`${name}: the picture's data ends early.`);
  const raw = unzlibSync(joined, { out: new Uint8Array((stride + 1) * height) });
  if (raw.length < (stride + 1) * height) throw new Error(`${name}: the picture's data ends early.`);
  const indices = new Uint8Array(width * height);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = raw.slice(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x > 0 ? row[x - 1] : 0;
      const up = previous[x];
      const corner = x > 0 ? previous[x - 1] : 0;
      if (filter === 1) row[x] = (row[x] + left) & 0xff;
      else if (filter === 2) row[x] = (row[x] + up) & 0xff;
      else if (filter === 3) row[x] = (row[x] + ((left + up) >> 1)) & 0xff;
      else if (filter === 4) row[x] = (row[x] + paeth(left, up, corner)) & 0xff;
      else if (filter !== 0) throw new Error(`${name}: an unknown row filter ${filter}.`);
    }
    for (let x = 0; x < width; ++x) {
      const bit = x * depth;
      indices[y * width + x] = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
    }
    previous = row;
  }
  return { name, width, height, indexed: true, data: indices, palette };
}

export async function readPicture(name: string, bytes: Uint8Array): Promise<DecodedPicture> {
  const indexed = readPalettePNG(name, bytes);
  if (indexed) return indexed;
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: 'image/png' }),
    { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Error(`${name} could not be drawn.`);
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
  return { name, width: canvas.width, height: canvas.height, indexed: false, data: new Uint8Array(rgba.buffer) };
}
