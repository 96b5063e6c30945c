// SPDX-License-Identifier: MIT
// The palette grid as the window draws it: 16 x 16 cells of 12 x 12 pixels,
// the indices running down the columns, and the overlay's checker over the
// cells its mode covers.

import type { Picture } from './korvane';

export const CellSize = 12;

// Top-left corner of the cell of index.
export function cellOrigin(index: number): [number, number] {
  return [CellSize * Math.floor(index / 16), CellSize * (index % 16)];
}

// The index of the cell under grid pixel (x, y), -1 outside the grid.
export function cellAt(x: number, y: number): number {
  const column = Math.floor(x / CellSize);
  const row = Math.floor(y / CellSize);
  if (column < 0 || column > 15 || row < 0 || row > 15) return -1;
  return column * 16 + row;
}

// The overlay modes: 0 covers what this frame does not use, 1 what no frame
// uses, 2 what this frame uses, 3 what some frame uses.
export function coversCell(mode: number, used: boolean): boolean {
  return mode === 0 || mode === 1 ? !used : used;
}

// palette: 256 red, green, blue triples; used: one flag an index, or null
// for no overlay; checker: the 12 x 12 tile drawn over covered cells.
export function drawGrid(canvas: HTMLCanvasElement, palette: Uint8Array, used: Uint8Array | null, mode: number,
  checker: Picture, selected: number): void {
  const context = canvas.getContext('2d');
  if (!context) return;
  const tile = new ImageData(new Uint8ClampedArray(checker.rgba), checker.width, checker.height);
  for (let i = 0; i < 256; ++i) {
    const [x, y] = cellOrigin(i);
    if (used && coversCell(mode, used[i] !== 0)) {
      context.putImageData(tile, x, y);
    } else {
      context.fillStyle = `rgb(${palette[i * 3]}, ${palette[i * 3 + 1]}, ${palette[i * 3 + 2]})`;
      context.fillRect(x, y, CellSize, CellSize);
    }
  }
  if (selected >= 0) {
    const [x, y] = cellOrigin(selected);
    context.strokeStyle = '#fff';
    context.lineWidth = 2;
    context.strokeRect(x + 1, y + 1, CellSize - 2, CellSize - 2);
  }
}
