// SPDX-License-Identifier: MIT
// Saving a sprite in either layout: one call over both writers.
#pragma once

#include "SHP.h"
#include "Stream.h"
#include "TDSave.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

class TReplacingGroup;

struct TSaveOptions {
    TFileFormat Layout = ffTS; // ffTS or ffTD; ffNone writes nothing
    // TS/RA2: how frames are compressed. Any value of the byte is accepted
    // (the fuzzers set them): one outside the modes writes every frame raw.
    TCompression Compression = cmAuto;
    // TD/RA1: every frame a key frame, or key frames and XOR deltas.
    TTDSaveMode TDMode = tdsDeltas;
    // TS/RA2: whether the EXTRA block (palette, game, type) follows the
    // frames; by default when the sprite's palette is embedded, so that a
    // save keeps what the file held.
    std::optional<bool> Extra{};
    // TS/RA2: flag bits every frame header gets (the compression bit is
    // always the writer's own).
    uint16_t ForceFlags = 0;
    // Files: write the new file as an unnamed temporary file where the file
    // system offers them (linked into place when complete), otherwise a
    // named temporary file beside the target.
    bool UnnamedTemporary = true;
    // TD/RA1: the most pixel memory the encoder's whole canvases may take;
    // more is refused up front with EMemoryLimit.
    uint64_t PixelMemoryLimit = DefaultPixelMemoryLimit;
};

// Writes the sprite in the layout of options. Returns false, writing
// nothing, for ffNone. Failures, each raised before anything is created or
// written: EAssertionFailed (unit "SHP") for a OneFrameLoad sprite;
// ESpriteError for what the layout can't hold (more than TSMaxFrames frames,
// a frame whose box does not fit the canvas, ...). ESpriteError also when the
// TS/RA2 frame data passes 4 GiB (32-bit offsets); a stream then holds a
// partial file, a target file stays untouched. EMemoryLimit when memory runs
// out.
// SaveToFile writes a temporary file beside the target and renames it over
// the target only when every write succeeded, keeping the target's
// permission bits; on any failure it raises EFileError naming the target and
// the system's reason, removes the temporary file and leaves an existing
// target untouched. A symbolic link is written through. A sprite the layout
// can't hold is refused before any file exists, the message beginning with
// the file's name in quotes (""FILE": ...").
bool SaveToFile(const TSHP &sprite, const std::string &fileName, const TSaveOptions &options = {});
bool SaveToStream(const TSHP &sprite, TStream &stream, const TSaveOptions &options = {});
// SaveToFile as one file of a group (TReplacingGroup, FileWrite.h): the
// sprite is checked and written to its temporary file now, and fileName is
// replaced only when the group is committed, together with the group's other
// files. Throws as SaveToFile; false for a layout it doesn't write.
bool SaveToGroup(TReplacingGroup &group, const TSHP &sprite, const std::string &fileName,
                 const TSaveOptions &options = {});

// The TS/RA2 writer from the stream's current position; frame data offsets
// count from that position, and the stream is left at the end of what was
// written. Checks the sprite first (CheckWritableTS) and writes nothing when
// it fails. No EXTRA block.
void WriteTS(const TSHP &sprite, TStream &stream, TCompression compression = cmAuto, uint16_t forceFlags = 0);
// ESpriteError when the sprite does not fit the TS/RA2 layout: more than
// TSMaxFrames frames, a canvas side above 65535, or a frame with a box that
// is not empty and lies outside the canvas or has no pixels.
void CheckWritableTS(const TSHP &sprite);
// Appends the EXTRA block of the sprite's Palette, Game and SpriteType at the
// stream's position.
void WriteExtra(const TSHP &sprite, TStream &stream);

} // namespace korvane
