// SPDX-License-Identifier: MIT
// Frame operations on a sprite: delete, keep, insert, duplicate, move,
// reverse, append, split and merge shadow frames, resize the canvas, crop,
// flip and shift. Each is one call on a plain TSHP, shared by the window and
// korvane-cli.
//
// Every operation checks its arguments first and throws ESpriteError with a
// sentence saying what is wrong (a frame out of range, canvases of two
// sizes, ...) before it changes anything: a failed call leaves the sprite
// exactly as it was. One that changes the sprite in place does so only after
// every check passed.
//
// Shadow pairs: a sprite with shadow frames (TSHP::HasShadowFrames, TS/RA2
// buildings and units) stores its body frames in the first half and their
// shadows, in the same order, in the second half: with H = FrameCount() / 2,
// frame H + i is the shadow of frame i. An odd count leaves one frame past
// both halves (frame 2H), which belongs to neither. Addressed as
// TFrameAddressing::Pairs, frame numbers count the H body frames, each
// operation moves every body frame's shadow along, and the odd last frame
// stays last, untouched. Addressed as Stored, frame numbers count the stored
// frames one by one. A sprite without shadow frames has only stored frames.
#pragma once

#include "SHP.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

enum class TFrameAddressing : uint8_t {
    Pairs, // body frames with their shadows on a sprite with shadow frames, else stored frames
    Stored // the stored frames one by one
};

// Frames First to Last, both included, in the numbers of an addressing.
struct TFrameRange {
    int First = 0;
    int Last = 0;
    int Count() const { return Last - First + 1; }
    friend bool operator==(const TFrameRange &, const TFrameRange &) = default;
};

// Whether the addressing moves shadows along with their body frames on this
// sprite: Pairs on a sprite with shadow frames.
bool AddressesPairs(const TSHP &sprite, TFrameAddressing addressing);
// The number of frames an addressing counts: the body frames (FrameCount() /
// 2) when it addresses pairs, else FrameCount().
int AddressableFrames(const TSHP &sprite, TFrameAddressing addressing);
// Every addressable frame; First 0, Last -1 when there is none.
TFrameRange AllFrames(const TSHP &sprite, TFrameAddressing addressing);
// "3" or "3-5".
std::string RangeText(const TFrameRange &range);

// The stored frames the addressable frames of range stand for, ascending:
// each frame of the range and, when the addressing takes pairs, its shadow
// (the frame half the count further on). ESpriteError for a range outside
// the addressable frames, as the operations below give.
std::vector<int> StoredFramesOf(const TSHP &sprite, TFrameRange range,
                                TFrameAddressing addressing = TFrameAddressing::Pairs);

// Removes the frames named (any order; a number named twice counts once).
// At least one frame must stay.
void DeleteFrames(TSHP &sprite, std::span<const int> frames, TFrameAddressing addressing = TFrameAddressing::Pairs);
// Keeps only the frames of range, in order.
void KeepFrames(TSHP &sprite, TFrameRange range, TFrameAddressing addressing = TFrameAddressing::Pairs);
// Inserts count blank frames (present, an empty box: every pixel 0) before
// frame at; at == the number of frames appends them. With pairs, each blank
// body frame gets a blank shadow.
void InsertBlankFrames(TSHP &sprite, int at, int count, TFrameAddressing addressing = TFrameAddressing::Pairs);
// Inserts a copy of the frames of range right after it.
void DuplicateFrames(TSHP &sprite, TFrameRange range, TFrameAddressing addressing = TFrameAddressing::Pairs);
// Moves the frames of range so that its first frame becomes frame to of the
// result (0 to frames - range.Count()); the other frames keep their order.
void MoveFrames(TSHP &sprite, TFrameRange range, int to, TFrameAddressing addressing = TFrameAddressing::Pairs);
// Reverses the order of the frames of range.
void ReverseFrames(TSHP &sprite, TFrameRange range, TFrameAddressing addressing = TFrameAddressing::Pairs);
// Appends the frames of others, in order, after the sprite's own. Each must
// have the sprite's canvas size. When the sprite's frames are addressed as
// pairs, the first half of each other sprite's frames goes after the body
// frames and the second half after the shadows, so each must then have an even
// number of frames. The sprite keeps its palette, game and type; the appended
// pixels keep their indices.
void AppendFrames(TSHP &sprite, std::span<const TSHP> others, TFrameAddressing addressing = TFrameAddressing::Pairs);

// A sprite with shadow frames as two sprites of its canvas, palette, game and
// type: the body frames (the first half) and the shadow frames (the second).
struct TShadowSplit {
    TSHP Body;
    TSHP Shadow;
};
// Fails for a sprite without shadow frames (by the rule above), without
// frames, or with an odd number of frames.
TShadowSplit SplitShadowFrames(const TSHP &sprite);
// The body sprite with the shadow sprite's frames appended: the inverse of
// SplitShadowFrames. The result takes everything but the frames from body.
// Both must have the same canvas size and the same number of frames.
TSHP MergeShadowFrames(const TSHP &body, const TSHP &shadow);

// Where the old canvas goes on the new one.
enum class TAnchor : uint8_t { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };
inline constexpr int AnchorCount = 9;
// "top-left", "top", "top-right", "left", "centre", "right", "bottom-left",
// "bottom", "bottom-right", by value.
extern const char *const AnchorNames[AnchorCount];

// Sets the canvas to width x height (each 1 to 65535). The old canvas is
// placed by anchor: its left edge, centre or right edge on the new one's, and
// the same for top and bottom; a centred difference of an odd number of
// pixels puts the extra pixel right of and below the old canvas when growing,
// so that growing and shrinking back by the same amount returns the sprite
// as it was. Every frame keeps its pixels where they land on the new canvas;
// what falls outside is cut off.
void ResizeCanvas(TSHP &sprite, int width, int height, TAnchor anchor = TAnchor::Centre);
// Shrinks every frame's box to its non-transparent (non-zero) pixels; the
// pictures stay the same.
void CropFrames(TSHP &sprite);

enum class TFlip : uint8_t { Horizontal, Vertical };
// Mirrors each frame of range on the canvas, left to right or top to bottom.
void FlipFrames(TSHP &sprite, TFrameRange range, TFlip flip, TFrameAddressing addressing = TFrameAddressing::Pairs);
// Moves the pixels of each frame of range by dx, dy on the canvas; what
// leaves the canvas is cut off.
void ShiftFrames(TSHP &sprite, TFrameRange range, int dx, int dy,
                 TFrameAddressing addressing = TFrameAddressing::Pairs);

} // namespace korvane
