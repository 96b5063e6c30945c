// SPDX-License-Identifier: MIT
// The files of a drop or of the folder chooser, folders read to the bottom:
// each file with its path below what was given ("units/tank.shp"), and the
// paths that could not be read, so that the page can say which.

export interface GivenFile {
  file: File;
  path: string;
}

export interface Gathered {
  files: GivenFile[];
  unreadable: string[];
}

function readEntries(reader: FileSystemDirectoryReader): Promise<FileSystemEntry[]> {
  return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
}

function fileOf(entry: FileSystemFileEntry): Promise<File> {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

async function walk(entry: FileSystemEntry, path: string, into: Gathered): Promise<void> {
  if (entry.isFile) {
    try {
      into.files.push({ file: await fileOf(entry as FileSystemFileEntry), path });
    } catch {
      into.unreadable.push(path);
    }
    return;
  }
  if (!entry.isDirectory) return;
  const reader = (entry as FileSystemDirectoryEntry).createReader();
  const children: FileSystemEntry[] = [];
  try {
    // A reader gives its folder in batches until an empty one.
    for (let batch = await readEntries(reader); batch.length; batch = await readEntries(reader)) children.push(...batch);
  } catch {
    into.unreadable.push(path + '/');
    return;
  }
  children.sort((a, b) => a.name.localeCompare(b.name, undefined, { numeric: true, sensitivity: 'base' }));
  for (const child of children) await walk(child, `${path}/${child.name}`, into);
}

// Everything a drop holds. The entries are taken at once, while the drop's
// data is still there; the folders are read afterwards.
export function gatherDrop(transfer: DataTransfer): Promise<Gathered> {
  const entries: (FileSystemEntry | File | null)[] = [];
  for (const item of Array.from(transfer.items)) {
    if (item.kind !== 'file') continue;
    entries.push(item.webkitGetAsEntry?.() ?? item.getAsFile());
  }
  if (!entries.length) entries.push(...Array.from(transfer.files));
  return (async () => {
    const gathered: Gathered = { files: [], unreadable: [] };
    for (const entry of entries) {
      if (!entry) gathered.unreadable.push('an item of the drop');
      else if (entry instanceof File) gathered.files.push({ file: entry, path: entry.name });
      else await walk(entry, entry.name, gathered);
    }
    return gathered;
  })();
}

// The files of a file chooser: with a folder chosen, each one's path below it.
export function gatherChosen(files: FileList): Gathered {
  return {
    files: Array.from(files).map((file) => ({ file, path: file.webkitRelativePath || file.name })),
    unreadable: [],
  };
}
