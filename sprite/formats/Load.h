// SPDX-License-Identifier: MIT
// Loading a sprite: one call over both readers, from a path, a stream or bytes.
#pragma once

#include "PixelBudget.h"
#include "SHP.h"
#include "Save.h"
#include "Stream.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// The largest sprite file the readers accept: TS/RA2 frame data starts at a
// 32-bit offset, and no TD/RA1 file reaches it. What is read whole into
// memory (standard input, a FIFO) is refused beyond it.
inline constexpr uint64_t MaxSpriteFileSize = uint64_t(1) << 32;

// Reads in to its end, at most limit bytes. EFileError "NAME holds more than
// LIMIT bytes, more than the largest sprite file the readers accept" when
// there is more, after reading limit + 1 bytes; "Cannot read NAME" when the
// read fails.
std::vector<uint8_t> ReadStreamBounded(std::istream &in, const std::string &name, uint64_t limit = MaxSpriteFileSize);

struct TLoadOptions {
    // Only frame 0 (and, where the sprite has shadow frames or is an
    // animation of an even count, the first shadow frame): a preview. The
    // sprite is marked OneFrameLoad.
    bool OneFrame = false;
    // The frames get their boxes and zero pixels; no frame data is decoded.
    bool HeadersOnly = false;
    // Keep the file header and frame headers as read (TLoadResult::RawHeader,
    // RawFrameHeaders); the header's frame count is that of the frames kept.
    bool KeepHeaders = false;
    // The most pixel memory (the box bytes of the frames that get pixels) the
    // load may ask for; more fails with EMemoryLimit before it is allocated.
    uint64_t PixelMemoryLimit = DefaultPixelMemoryLimit;
    // A budget shared with the loads that run at once (a batch's jobs); none:
    // each load is held only to PixelMemoryLimit. With one, the reader
    // reserves from it, once and before it allocates, the frames' pixels plus
    // what the caller's operation will hold besides them:
    // ExtraBytesPerCanvasPixel for each canvas pixel (the pictures and encoder
    // buffers of one frame at a time) and ExtraBytesPerFrameCanvasPixel for
    // each pixel of every frame's canvas (a sheet or animation of all the
    // frames). It waits while the others hold the budget; a need beyond the
    // whole budget fails with EMemoryLimit. TLoadResult::Reservation holds the
    // bytes until the result goes, so the work on the sprite is done within
    // the same reservation.
    TPixelBudget *Budget = nullptr;
    uint64_t ExtraBytesPerCanvasPixel = 0;
    uint64_t ExtraBytesPerFrameCanvasPixel = 0;
};

struct TLoadResult {
    // What the load reserved from TLoadOptions::Budget; null without one.
    // The first member, so that it is destroyed last: the budget is given
    // back only after the sprite's frames are freed, never while another
    // job could already take it and the frames still exist.
    std::shared_ptr<TPixelReservation> Reservation;
    TSHP Sprite;
    // The layout the file was read as; ffNone for a file no reader accepts
    // (Sprite is then a default sprite of type stUnit without frames).
    TFileFormat Format = ffNone;
    // The damage the load found (frame data cut short, boxes clipped, ...),
    // in the order found; empty for a sound file.
    std::vector<TLoadWarning> Warnings;
    std::vector<uint8_t> RawHeader;       // empty unless KeepHeaders
    std::vector<uint8_t> RawFrameHeaders; // empty unless KeepHeaders
};

// Reads a sprite: the TS/RA2 reader first, then the TD/RA1 reader. The
// theater comes from the file name's extension (LoadFromFile). A reader
// refuses, before allocating anything, a file too short for its own tables,
// so that a load costs in proportion to the file's size and what its valid
// frames describe.
// A path that names no regular file nor folder (a FIFO, a device) is read to
// its end like a stream, within MaxSpriteFileSize (ReadStreamBounded), and
// loaded from memory.
// EFileError when the file cannot be opened; EMemoryLimit when the frames
// need more than the limit ("Cannot load "NAME": ...") or memory runs out
// ("Not enough memory to load "NAME""); NAME is the path, or "unknown.shp"
// for a stream.
TLoadResult LoadFromFile(const std::string &fileName, const TLoadOptions &options = {});
TLoadResult LoadFromStream(TStream &stream, const TLoadOptions &options = {});
TLoadResult LoadFromBytes(std::span<const uint8_t> bytes, const TLoadOptions &options = {});
// The bytes of a file called name (a path or a bare file name), loaded as
// LoadFromFile loads that file: the theater from name's extension, name in
// the messages.
TLoadResult LoadFromBytes(std::span<const uint8_t> bytes, const std::string &name, const TLoadOptions &options = {});

// Whether a viewer shows what a load gave: a layout a reader accepted and at
// least one frame. A viewer refuses anything else with NotSpriteMessage.
bool OpensAsSprite(const TLoadResult &loaded);
// The one refusal of a file no reader accepts, in every program: the words
// (after "korvane-cli: FILE: "), the sentence naming the file ("NAME is not
// an SHP file that Korvane can read.") and the one without a name ("Not an
// SHP file that Korvane can read.").
inline constexpr const char *NotSpriteText = "not an SHP file that Korvane can read";
std::string NotSpriteMessage(const std::string &name);
std::string NotSpriteMessage();

// The layout readers behind the load, from the stream's position. Each
// returns false for a file it does not accept, leaving result as it was but
// for its warnings.
bool ReadTS(TStream &stream, const TLoadOptions &options, TLoadResult &result);
bool ReadTD(TStream &stream, const TLoadOptions &options, TLoadResult &result);

// For the readers: reserves from options.Budget (when there is one) what a
// sprite of frames frames on a width x height canvas, whose frames get
// framePixels pixels, needs with the extras of options, into
// result.Reservation; what names the frames in a refusal.
void ReserveLoadMemory(const TLoadOptions &options, uint64_t framePixels, uint64_t frames, int width, int height,
                       TLoadResult &result, const std::string &what);

// Reads the EXTRA block at the end of the stream into the sprite (palette,
// game, type; EmbeddedPalette set) when there is a valid one; a block with a
// game or type out of range is ignored with a warning.
void ReadExtra(TStream &stream, TLoadResult &result);

// Decodes one TD/RA1 frame into frame index of sprite: reference -1 is LCW,
// otherwise an XOR delta against that (earlier) frame. The frame's box must
// be the whole canvas; its Pixels are replaced by what the data makes (bytes
// past it are 0). Returns the number of canvas bytes the data made (Width x
// Height for a complete frame; 0 when nothing was decoded).
size_t DecodeTDFrame(TSHP &sprite, std::span<const uint8_t> data, int reference, int index);

// The game and sprite type a later load will guess for sprite once it is
// saved with options: its own where the file keeps them (the TS/RA2 layout
// with an EXTRA block), else what the readers guess from the frame count,
// the canvas and the frames' colours. A command that changes a sprite
// compares them with the sprite's, so that it can say when the next command
// would read the file as another kind of sprite.
struct TReadBackGuess {
    TGame Game = TS;
    TSpriteType SpriteType = stUnit;
};
TReadBackGuess GuessAfterSave(const TSHP &sprite, const TSaveOptions &options);

} // namespace korvane
