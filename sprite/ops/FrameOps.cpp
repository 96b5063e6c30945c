// SPDX-License-Identifier: MIT
#include "FrameOps.h"

#include "Codecs.h"
#include "Errors.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace korvane {

// Reorders, flips, shifts, crops and resizes a sprite's frames in place, and splits a sprite into
// bodies and shadows or joins two such sprites. With pairs, frame number u stands for the stored
// frames u and u + half; otherwise for one stored frame. Operations that change the order check
// their arguments, list the wanted units and let BuildFrames copy them into a new vector that
// replaces sprite.Frames, so a refused call leaves the sprite as it was. Operations on pixels go
// through PlaceBox, which cuts each box to the canvas. The names below run row by row, matching
// how ResizeCanvas divides an anchor's index by 3.
const char *const AnchorNames[AnchorCount] = {
    "top-left", "top", "top-right", "left", "centre", "right", "bottom-left", "bottom", "bottom-right",
};

// Asking for pairs takes effect only on a sprite with shadow frames; on another sprite the numbers
// fall back to stored frames.
bool AddressesPairs(const TSHP &sprite, TFrameAddressing addressing)
{
    return addressing == TFrameAddressing::Pairs && sprite.HasShadowFrames();
}

// The division drops an odd last frame: of 7 stored frames 3 are addressable as pairs, and frame 6
// has no number. BuildFrames carries it along.
int AddressableFrames(const TSHP &sprite, TFrameAddressing addressing)
{
    return AddressesPairs(sprite, addressing) ? sprite.FrameCount() / 2 : sprite.FrameCount();
}

// A sprite without frames gives {0, -1}, which CheckRange refuses.
TFrameRange AllFrames(const TSHP &sprite, TFrameAddressing addressing)
{
    return {0, AddressableFrames(sprite, addressing) - 1};
}

std::string RangeText(const TFrameRange &range)
{
    return range.First == range.Last ? std::to_string(range.First)
                                     : std::to_string(range.First) + "-" + std::to_string(range.Last);
}

namespace {

std::string SizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// "the sprite's 6 frames (0-5)" or "the sprite's 3 body frames (0-2)".
std::string FramesText(const TSHP &sprite, TFrameAddressing addressing)
{
    const int count = AddressableFrames(sprite, addressing);
    std::string text =
        "the sprite's " + std::to_string(count) + (AddressesPairs(sprite, addressing) ? " body frames" : " frames");
    return count > 0 ? text + " (" + RangeText({0, count - 1}) + ")" : text;
}

// Both ends are inclusive. An empty sprite has no valid range, as Last would have to be at least 0
// and below 0, so callers past this check have at least one frame.
void CheckRange(const TSHP &sprite, TFrameRange range, TFrameAddressing addressing)
{
    if (range.First < 0 || range.Last < range.First || range.Last >= AddressableFrames(sprite, addressing))
        throw ESpriteError("Frames " + std::to_string(range.First) + " to " + std::to_string(range.Last) +
                           " are not a range of " + FramesText(sprite, addressing) + ".");
}

// Takes 64 bits so that a doubled or summed count reaches the comparison without wrapping.
void CheckFrameCount(uint64_t count)
{
    if (count > static_cast<uint64_t>(TSMaxFrames))
        throw ESpriteError(std::to_string(count) + " frames are more than a sprite holds (" +
                           std::to_string(TSMaxFrames) + ").");
}

// One addressable frame of a sprite: with pairs its body frame and shadow,
// else one stored frame. Unit -1 is a blank frame.
struct TUnit {
    // Borrowed: the sprite must stay alive and keep its frames until BuildFrames has copied them.
    const TSHP *Sprite = nullptr;
    // Counts addressable frames, so with pairs it is the body's index and the shadow's is found
    // from it.
    int Unit = -1;
};

// The stored frames of a new order of units: with pairs the body frames,
// then the shadows, then the odd last frame of keep (when it has one); else
// the frames in order.
std::vector<TSHPFrame> BuildFrames(const std::vector<TUnit> &order, bool pairs, const TSHP &keep)
{
    // Checked before anything is allocated. With pairs, 4 units and a keep of 7 frames give 4 * 2
    // + 1 = 9 stored frames.
    CheckFrameCount(uint64_t(order.size()) * (pairs ? 2 : 1) + (pairs ? keep.FrameCount() % 2 : 0));
    TSHPFrame blank;
    blank.Present = true;
    std::vector<TSHPFrame> frames;
    frames.reserve(order.size() * (pairs ? 2 : 1) + 1);
    // One pass for the bodies and, with pairs, a second over the same order for the shadows, so
    // that both halves stay in step: units 2, 0 of a sprite of 6 frames give stored frames 2, 0,
    // 5, 3.
    for (int half = 0; half < (pairs ? 2 : 1); ++half)
        for (const TUnit &unit : order) {
            if (unit.Unit < 0) {
                frames.push_back(blank);
                continue;
            }
            // Half of the unit's own sprite, not of keep: appended sprites may differ in length,
            // so a shadow lies 2 further on in one of 4 frames and 3 further on in one of 6.
            const int offset = half == 0 ? 0 : unit.Sprite->FrameCount() / 2;
            frames.push_back(unit.Sprite->GetFrame(unit.Unit + offset));
        }
    // The frame without a partner stays last, behind the shadows, even when units were added;
    // anywhere else it would shift the halves against each other.
    if (pairs && keep.FrameCount() % 2 != 0)
        frames.push_back(keep.Frames.back());
    return frames;
}

// The units hold pointers to sprite, not copies, so a reordering moves small records and the
// pixels are copied once, in BuildFrames.
std::vector<TUnit> UnitsOf(const TSHP &sprite, int count)
{
    std::vector<TUnit> units;
    units.reserve(static_cast<size_t>(count));
    for (int u = 0; u < count; ++u)
        units.push_back({&sprite, u});
    return units;
}

// The stored frames an addressable frame stands for.
template <typename Action>
void ForEachStoredFrame(TSHP &sprite, TFrameRange range, TFrameAddressing addressing, Action action)
{
    const bool pairs = AddressesPairs(sprite, addressing);
    const int half = sprite.FrameCount() / 2;
    // The action gets each frame by reference and changes it in place. It must not add or remove
    // frames, as half is worked out once.
    for (int u = range.First; u <= range.Last; ++u) {
        action(sprite.GetFrame(u));
        if (pairs)
            action(sprite.GetFrame(u + half));
    }
}

// Puts the frame's box (and its pixels) with its top left corner at x, y and
// cuts off what lies outside a canvas of width x height; a box left without
// area becomes empty. A frame without pixels is left as it is.
void PlaceBox(TSHPFrame &frame, int64_t x, int64_t y, int width, int height)
{
    if (!frame.HasPixels())
        return;
    // 64 bits keep x + Width from overflowing for shifts near the limits of int. With x = -3,
    // Width = 10 and a canvas 20 wide, left is 0 and right is 7: 7 columns stay and the first 3
    // are skipped.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + frame.Width, width),
                  bottom = std::min<int64_t>(y + frame.Height, height);
    // Also taken for a box that had no area to begin with. The position is reset too, but Present
    // is not touched.
    if (right <= left || bottom <= top) {
        frame.X = frame.Y = frame.Width = frame.Height = 0;
        frame.Pixels.clear();
        return;
    }
    const auto columns = static_cast<size_t>(right - left), rows = static_cast<size_t>(bottom - top);
    const auto skipX = static_cast<size_t>(left - x), skipY = static_cast<size_t>(top - y);
    // A box that lost nothing only changes its position; its pixels stay stored as they are.
    if (columns != frame.Width || rows != frame.Height) {
        // Starts at 0 because a stored row may be shorter than the box; what it lacks reads as
        // index 0.
        std::vector<uint8_t> pixels(columns * rows, 0);
        for (size_t r = 0; r < rows; ++r) {
            const std::span<const uint8_t> row = frame.StoredRow(skipY + r);
            // Without this test the unsigned subtraction below would wrap for a row that ends
            // within the skipped columns.
            if (row.size() > skipX)
                std::memcpy(pixels.data() + r * columns, row.data() + skipX, std::min(columns, row.size() - skipX));
        }
        // Pixels and sizes are replaced only after the loop, which still reads the old rows
        // through the frame.
        frame.Pixels = std::move(pixels);
        frame.Width = static_cast<uint16_t>(columns);
        frame.Height = static_cast<uint16_t>(rows);
    }
    frame.X = static_cast<uint16_t>(left);
    frame.Y = static_cast<uint16_t>(top);
}

void FlipFrame(TSHPFrame &frame, TFlip flip, int width, int height)
{
    // A box reaching past the canvas (made by hand) is first cut to it.
    PlaceBox(frame, frame.X, frame.Y, width, height);
    if (!frame.HasPixels() || frame.Area() == 0)
        return;
    // The loops below address every row at r * w, so the whole box has to be stored, with no short
    // or absent rows.
    frame.Expand();
    const size_t w = frame.Width, h = frame.Height;
    if (flip == TFlip::Horizontal) {
        for (size_t r = 0; r < h; ++r)
            std::reverse(frame.Pixels.begin() + static_cast<std::ptrdiff_t>(r * w),
                         frame.Pixels.begin() + static_cast<std::ptrdiff_t>((r + 1) * w));
        // The gap on the right becomes the gap on the left: on a canvas 20 wide, a box at 2 of
        // width 5 goes to 20 - 2 - 5 = 13. The cut above keeps this from going negative.
        frame.X = static_cast<uint16_t>(width - frame.X - frame.Width);
    } else {
        // Swaps rows from the outside in; with an odd height the middle row stays where it is.
        for (size_t r = 0; r < h / 2; ++r)
            std::swap_ranges(frame.Pixels.begin() + static_cast<std::ptrdiff_t>(r * w),
                             frame.Pixels.begin() + static_cast<std::ptrdiff_t>((r + 1) * w),
                             frame.Pixels.begin() + static_cast<std::ptrdiff_t>((h - 1 - r) * w));
        frame.Y = static_cast<uint16_t>(height - frame.Y - frame.Height);
    }
}

// Sums the bytes held, which can be fewer than the boxes' areas. Both ends are inclusive, and last
// = -1, from an empty sprite, gives 0.
uint64_t StoredPixels(const TSHP &sprite, int first, int last)
{
    uint64_t bytes = 0;
    for (int f = first; f <= last; ++f)
        bytes += sprite.GetFrame(f).Pixels.size();
    return bytes;
}

// A total equal to the limit still passes. Callers run this before they copy pixels.
void CheckPixelBytes(uint64_t bytes, const char *what)
{
    if (bytes > DefaultPixelMemoryLimit)
        throw EMemoryLimit(std::string(what) + " need more than the limit of " +
                           std::to_string(DefaultPixelMemoryLimit >> 20) + " MiB of pixel memory");
}

} // namespace

// Lists the bodies first and then their shadows, whereas ForEachStoredFrame alternates: range 1-2
// of 6 frames in pairs gives 1, 2, 4, 5.
std::vector<int> StoredFramesOf(const TSHP &sprite, TFrameRange range, TFrameAddressing addressing)
{
    CheckRange(sprite, range, addressing);
    const bool pairs = AddressesPairs(sprite, addressing);
    const int half = sprite.FrameCount() / 2;
    std::vector<int> frames;
    frames.reserve(static_cast<size_t>(range.Count()) * (pairs ? 2 : 1));
    for (int u = range.First; u <= range.Last; ++u)
        frames.push_back(u);
    if (pairs)
        for (int u = range.First; u <= range.Last; ++u)
            frames.push_back(u + half);
    return frames;
}

void DeleteFrames(TSHP &sprite, std::span<const int> frames, TFrameAddressing addressing)
{
    const int count = AddressableFrames(sprite, addressing);
    // The set drops repeated numbers, which the comparison with count below relies on: 1, 1 counts
    // as one frame.
    const std::set<int> doomed(frames.begin(), frames.end());
    if (doomed.empty())
        throw ESpriteError("No frame is named to delete.");
    for (const int f : doomed)
        if (f < 0 || f >= count)
            throw ESpriteError("Frame " + std::to_string(f) + " is not one of " + FramesText(sprite, addressing) + ".");
    // Every number is known to be in range and distinct here, so equal counts mean that no frame
    // would be left.
    if (static_cast<int>(doomed.size()) == count)
        throw ESpriteError("Deleting every frame leaves no sprite: at least one frame must stay.");
    std::vector<TUnit> order;
    for (int u = 0; u < count; ++u)
        if (!doomed.contains(u))
            order.push_back({&sprite, u});
    // The units point into this same sprite; that works because BuildFrames finishes its copies
    // before the assignment replaces Frames.
    sprite.Frames = BuildFrames(order, AddressesPairs(sprite, addressing), sprite);
}

// With pairs an odd last frame survives although no range can name it: keeping 1-1 of 7 frames
// leaves the stored frames 1, 4 and 6.
void KeepFrames(TSHP &sprite, TFrameRange range, TFrameAddressing addressing)
{
    CheckRange(sprite, range, addressing);
    std::vector<TUnit> order;
    for (int u = range.First; u <= range.Last; ++u)
        order.push_back({&sprite, u});
    sprite.Frames = BuildFrames(order, AddressesPairs(sprite, addressing), sprite);
}

void InsertBlankFrames(TSHP &sprite, int at, int count, TFrameAddressing addressing)
{
    const int frames = AddressableFrames(sprite, addressing);
    // A position equal to the frame count is allowed and adds the blanks at the end.
    if (at < 0 || at > frames)
        throw ESpriteError("Frames can be inserted before frames 0 to " + std::to_string(frames) + " of " +
                           FramesText(sprite, addressing) + ", not before frame " + std::to_string(at) + ".");
    if (count < 1)
        throw ESpriteError("At least one frame must be inserted, not " + std::to_string(count) + ".");
    // Stops a huge count before the insertion below allocates units for it. This counts units;
    // BuildFrames checks again with the shadows included.
    CheckFrameCount(uint64_t(frames) + static_cast<uint64_t>(count));
    std::vector<TUnit> order = UnitsOf(sprite, frames);
    // A default TUnit is blank, so with pairs each one becomes a blank body and a blank shadow.
    order.insert(order.begin() + at, static_cast<size_t>(count), TUnit{});
    sprite.Frames = BuildFrames(order, AddressesPairs(sprite, addressing), sprite);
}

void DuplicateFrames(TSHP &sprite, TFrameRange range, TFrameAddressing addressing)
{
    CheckRange(sprite, range, addressing);
    const bool pairs = AddressesPairs(sprite, addressing);
    // What the result will hold: the whole sprite once more plus the range, to which pairs add the
    // range's shadows.
    uint64_t bytes = StoredPixels(sprite, 0, sprite.FrameCount() - 1) + StoredPixels(sprite, range.First, range.Last);
    if (pairs) {
        const int half = sprite.FrameCount() / 2;
        bytes += StoredPixels(sprite, range.First + half, range.Last + half);
    }
    CheckPixelBytes(bytes, "The duplicated frames");
    std::vector<TUnit> order = UnitsOf(sprite, AddressableFrames(sprite, addressing));
    // Copied out first because a vector must not insert a range of its own elements. Duplicating
    // 1-2 of 0 1 2 3 gives 0 1 2 1 2 3.
    const std::vector<TUnit> copies(order.begin() + range.First, order.begin() + range.Last + 1);
    order.insert(order.begin() + range.Last + 1, copies.begin(), copies.end());
    sprite.Frames = BuildFrames(order, pairs, sprite);
}

// The target counts positions after the range has been taken out, so it is where the first moved
// frame ends up: moving 1-2 of five frames to 3 gives 0 3 4 1 2.
void MoveFrames(TSHP &sprite, TFrameRange range, int to, TFrameAddressing addressing)
{
    CheckRange(sprite, range, addressing);
    const int frames = AddressableFrames(sprite, addressing);
    if (to < 0 || to > frames - range.Count())
        throw ESpriteError("Frames " + RangeText(range) + " can move to frames 0 to " +
                           std::to_string(frames - range.Count()) + " of " + FramesText(sprite, addressing) +
                           ", not to frame " + std::to_string(to) + ".");
    std::vector<TUnit> order = UnitsOf(sprite, frames);
    const std::vector<TUnit> moved(order.begin() + range.First, order.begin() + range.Last + 1);
    order.erase(order.begin() + range.First, order.begin() + range.Last + 1);
    order.insert(order.begin() + to, moved.begin(), moved.end());
    sprite.Frames = BuildFrames(order, AddressesPairs(sprite, addressing), sprite);
}

// Reverses units, so with pairs each shadow follows its body to the mirrored place.
void ReverseFrames(TSHP &sprite, TFrameRange range, TFrameAddressing addressing)
{
    CheckRange(sprite, range, addressing);
    std::vector<TUnit> order = UnitsOf(sprite, AddressableFrames(sprite, addressing));
    std::reverse(order.begin() + range.First, order.begin() + range.Last + 1);
    sprite.Frames = BuildFrames(order, AddressesPairs(sprite, addressing), sprite);
}

// Every sprite is checked before any frame is added, so one that does not fit stops the whole
// call. Palettes are not compared: the indices are copied as they are and from then on use the
// palette of sprite.
void AppendFrames(TSHP &sprite, std::span<const TSHP> others, TFrameAddressing addressing)
{
    const bool pairs = AddressesPairs(sprite, addressing);
    uint64_t bytes = StoredPixels(sprite, 0, sprite.FrameCount() - 1);
    for (size_t k = 0; k < others.size(); ++k) {
        const TSHP &other = others[k];
        const std::string which =
            others.size() == 1 ? "the sprite appended" : "sprite " + std::to_string(k + 1) + " of those appended";
        if (other.Width != sprite.Width || other.Height != sprite.Height)
            throw ESpriteError("The canvas of " + which + " is " + SizeText(other.Width, other.Height) +
                               ", the sprite's is " + SizeText(sprite.Width, sprite.Height) +
                               ": frames are appended only onto a canvas of their size.");
        // Halving an odd count would drop a frame and pair bodies with the wrong shadows. An odd
        // count in sprite itself is accepted, since BuildFrames keeps its last frame at the end.
        if (pairs && other.FrameCount() % 2 != 0)
            throw ESpriteError("The sprite has shadow frames, and the " + std::to_string(other.FrameCount()) +
                               " frames of " + which + " are not body frames followed by as many shadows.");
        bytes += StoredPixels(other, 0, other.FrameCount() - 1);
    }
    CheckPixelBytes(bytes, "The appended frames");
    std::vector<TUnit> order = UnitsOf(sprite, AddressableFrames(sprite, addressing));
    for (const TSHP &other : others) {
        const std::vector<TUnit> more = UnitsOf(other, pairs ? other.FrameCount() / 2 : other.FrameCount());
        order.insert(order.end(), more.begin(), more.end());
    }
    sprite.Frames = BuildFrames(order, pairs, sprite);
}

// Both results copy everything else from sprite, such as the canvas and type, and differ only in
// their frames: of 6 frames, 0-2 go to Body and 3-5 to Shadow.
TShadowSplit SplitShadowFrames(const TSHP &sprite)
{
    if (!sprite.HasShadowFrames())
        throw ESpriteError(std::string("A ") + GameShortName(sprite.Game) + " " + SpriteTypeName(sprite.SpriteType) +
                           " has no shadow frames: only TS and RA2 buildings and units have them.");
    if (sprite.FrameCount() == 0 || sprite.FrameCount() % 2 != 0)
        throw ESpriteError("The sprite's " + std::to_string(sprite.FrameCount()) +
                           " frames are not body frames followed by as many shadows.");
    const auto half = static_cast<std::ptrdiff_t>(sprite.FrameCount() / 2);
    TShadowSplit split;
    split.Body = sprite;
    split.Body.Frames.assign(sprite.Frames.begin(), sprite.Frames.begin() + half);
    split.Shadow = sprite;
    split.Shadow.Frames.assign(sprite.Frames.begin() + half, sprite.Frames.end());
    return split;
}

// The result takes all but the shadow frames from body; apart from its frames, shadow only has its
// canvas compared. Shadow i lands at body count + i, where pair addressing looks for it.
TSHP MergeShadowFrames(const TSHP &body, const TSHP &shadow)
{
    if (body.Width != shadow.Width || body.Height != shadow.Height)
        throw ESpriteError("The body frames' canvas is " + SizeText(body.Width, body.Height) + ", the shadows' is " +
                           SizeText(shadow.Width, shadow.Height) + ": a body and its shadows need one canvas.");
    if (body.FrameCount() != shadow.FrameCount() || body.FrameCount() == 0)
        throw ESpriteError("There are " + std::to_string(body.FrameCount()) + " body frames and " +
                           std::to_string(shadow.FrameCount()) + " shadow frames: each body frame needs one shadow.");
    CheckFrameCount(uint64_t(body.FrameCount()) * 2);
    TSHP merged = body;
    merged.Frames.insert(merged.Frames.end(), shadow.Frames.begin(), shadow.Frames.end());
    return merged;
}

void ResizeCanvas(TSHP &sprite, int width, int height, TAnchor anchor)
{
    // The upper bound is what the 16-bit box fields can hold.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        throw ESpriteError("A canvas of " + SizeText(width, height) + " pixels is outside 1 to 65535 a side.");
    if (ToIndex(anchor) >= AnchorCount)
        throw ESpriteError("The anchor is out of range.");
    // 0, 1 or 2 halves of the difference; the division truncates, so that
    // growing and shrinking back by one amount move by the same pixels.
    const int column = ToIndex(anchor) % 3, row = ToIndex(anchor) / 3;
    // Centred, going from 10 to 15 wide moves boxes by 5 / 2 = 2, and going back by -5 / 2 = -2;
    // rounding down would give -3.
    const int64_t dx = int64_t(width - sprite.Width) * column / 2;
    const int64_t dy = int64_t(height - sprite.Height) * row / 2;
    for (TSHPFrame &frame : sprite.Frames)
        PlaceBox(frame, frame.X + dx, frame.Y + dy, width, height);
    // Set last, because the offsets above need the old size.
    sprite.Width = width;
    sprite.Height = height;
}

void CropFrames(TSHP &sprite)
{
    for (int f = 0; f < sprite.FrameCount(); ++f) {
        TSHPFrame &frame = sprite.GetFrame(f);
        // Cuts the box to the canvas before CropFrame shrinks it, so pixels outside the canvas
        // cannot hold the box open.
        PlaceBox(frame, frame.X, frame.Y, sprite.Width, sprite.Height);
        sprite.CropFrame(f);
    }
}

void FlipFrames(TSHP &sprite, TFrameRange range, TFlip flip, TFrameAddressing addressing)
{
    CheckRange(sprite, range, addressing);
    // Checked before any frame is touched, as FlipFrame would treat any other value as a vertical
    // flip.
    if (flip != TFlip::Horizontal && flip != TFlip::Vertical)
        throw ESpriteError("The flip is out of range.");
    ForEachStoredFrame(sprite, range, addressing,
                       [&](TSHPFrame &frame) { FlipFrame(frame, flip, sprite.Width, sprite.Height); });
}

// Pixels pushed off the canvas are dropped, so shifting back does not restore them: on a canvas 10
// wide, a box at 6 of width 4 shifted by 2 keeps 2 columns, and still has 2 after a shift by -2.
void ShiftFrames(TSHP &sprite, TFrameRange range, int dx, int dy, TFrameAddressing addressing)
{
    CheckRange(sprite, range, addressing);
    ForEachStoredFrame(sprite, range, addressing, [&](TSHPFrame &frame) {
        PlaceBox(frame, int64_t(frame.X) + dx, int64_t(frame.Y) + dy, sprite.Width, sprite.Height);
    });
}

} // namespace korvane
