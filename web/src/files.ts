// SPDX-License-Identifier: MIT
// What the page writes: downloads of bytes, PNG files of drawn frames
// (through the browser's own encoder) and animated GIFs (gifenc). The
// pictures are the library's; only the file encoding happens here.

import { GIFEncoder, applyPalette, quantize } from 'gifenc';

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
  setTimeout(() => URL.revokeObjectURL(url), 10000);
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

// An animated GIF of the pictures, delay milliseconds a frame, looping.
export function gifBytes(pictures: Picture[], delay: number): Uint8Array {
  const gif = GIFEncoder();
  for (const picture of pictures) {
    const { palette, index } = gifFrame(picture);
    gif.writeFrame(index, picture.width, picture.height, {
      palette,
      delay,
      transparent: true,
      transparentIndex: 0,
      repeat: 0,
      dispose: 2, // each frame on a cleared canvas: no trail of the one before
    });
  }
  gif.finish();
  return gif.bytes();
}
