// SPDX-License-Identifier: MIT
#include "SpriteCommand.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvane::viewer {

namespace {

// zlib's fastest level: a recolour of a long sprite must not wait on it, and
// sprite pixels (long runs of 0, few colours) pack well even so.
constexpr int PackLevel = 1;

} // namespace

// --- packed frames -------------------------------------------------------------

TPackedFrames::TPackedFrames(const std::vector<TSHPFrame> &frames, std::span<const int> indices)
{
    // The pixels of the packed frames run on as one stream, cut into blocks without regard to
    // where a frame ends, so small frames share a block. Frames of 700,000 and 600,000 bytes give
    // a first block of 1,048,576 bytes, which takes 348,576 from the second frame, and a last one
    // of 251,424.
    std::vector<uint8_t> staged;
    const auto flush = [&] {
        if (staged.empty())
            return;
        m_blocks.push_back(qCompress(staged.data(), static_cast<qsizetype>(staged.size()), PackLevel));
        // qCompress leaves room for the worst case; only the packed bytes stay.
        m_blocks.back().squeeze();
        staged.clear();
    };
    m_boxes.reserve(indices.size());
    for (const int index : indices) {
        const TSHPFrame &frame = frames[static_cast<size_t>(index)];
        // A frame without pixels still gets its box, with Size 0, so that it comes back with its
        // position and Present flag.
        m_boxes.push_back(TBox{index, frame.X, frame.Y, frame.Width, frame.Height, frame.Present, frame.Pixels.size()});
        // A frame longer than a block is split over several.
        const uint8_t *pixels = frame.Pixels.data();
        size_t left = frame.Pixels.size();
        while (left > 0) {
            // Never 0, since a full buffer is flushed at the end of the pass that fills it; the
            // loop therefore always advances.
            const size_t take = std::min(left, BlockSize - staged.size());
            staged.insert(staged.end(), pixels, pixels + take);
            pixels += take;
            left -= take;
            if (staged.size() >= BlockSize)
                flush();
        }
    }
    // The last block is usually a short one. When the pixels end exactly on a block boundary
    // nothing is staged and no empty block is added.
    flush();
    m_blocks.shrink_to_fit();
}

// Reads the stream back in the order it was packed, with a single block uncompressed at a time.
// Frame boundaries come from the Size of each box alone, so the order of m_boxes and m_blocks must
// never change after packing.
void TPackedFrames::Unpack(const std::function<void(const TBox &, TSHPFrame &&)> &put) const
{
    size_t block = 0;
    QByteArray current;
    qsizetype at = 0;
    for (const TBox &box : m_boxes) {
        TSHPFrame frame;
        frame.X = box.X;
        frame.Y = box.Y;
        frame.Width = box.Width;
        frame.Height = box.Height;
        frame.Present = box.Present;
        frame.Pixels.resize(box.Size);
        size_t filled = 0;
        while (filled < box.Size) {
            // True on the very first read too, as current starts empty. A block is fetched only
            // while a frame still lacks bytes, so block never runs past the last one.
            if (at == current.size()) {
                current = qUncompress(m_blocks[block++]);
                at = 0;
            }
            const size_t take = std::min(box.Size - filled, static_cast<size_t>(current.size() - at));
            std::memcpy(frame.Pixels.data() + filled, current.constData() + at, take);
            filled += take;
            at += static_cast<qsizetype>(take);
        }
        put(box, std::move(frame));
    }
}

// Each kept frame replaces the one at its index whole; frames at other indices are left as they
// are. The index isn't checked against the length of frames.
void TPackedFrames::UnpackInto(std::vector<TSHPFrame> &frames) const
{
    Unpack(
        [&frames](const TBox &box, TSHPFrame &&frame) { frames[static_cast<size_t>(box.Index)] = std::move(frame); });
}

// The index of each box is ignored here: the list follows the packing order, which for
// TPackedSprite is the frame order.
std::vector<TSHPFrame> TPackedFrames::Unpack() const
{
    std::vector<TSHPFrame> frames;
    frames.reserve(m_boxes.size());
    Unpack([&frames](const TBox &, TSHPFrame &&frame) { frames.push_back(std::move(frame)); });
    return frames;
}

uint64_t TPackedFrames::Bytes() const
{
    // Capacities rather than sizes are counted, since that is the memory really held.
    uint64_t bytes = sizeof(*this) + m_boxes.capacity() * sizeof(TBox) + m_blocks.capacity() * sizeof(QByteArray);
    for (const QByteArray &block : m_blocks)
        bytes += static_cast<uint64_t>(block.capacity());
    return bytes;
}

TPackedSprite::TPackedSprite(const TSHP &sprite)
{
    std::vector<int> all(sprite.Frames.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    m_frames = TPackedFrames(sprite.Frames, all);
    m_rest = sprite.Fields();
}

TSHP TPackedSprite::Unpack() const
{
    TSHP sprite;
    sprite.SetFields(m_rest);
    sprite.Frames = m_frames.Unpack();
    return sprite;
}

uint64_t TPackedSprite::Bytes() const
{
    // m_frames counts its own object in Bytes, so only the fields are added.
    return sizeof(m_rest) + m_frames.Bytes();
}

// --- replacement -----------------------------------------------------------------

TReplaceSpriteCommand::TReplaceSpriteCommand(TDocument &document, TSHP sprite, TSpriteFile file, const QString &name)
    : TSpriteCommand(document, name), m_fresh(std::move(sprite)), m_otherFile(std::move(file))
{
}

// The sprite kept and the one on screen change places; the one taken off
// the screen is packed.
void TReplaceSpriteCommand::Exchange()
{
    std::optional<TSHP> sprite;
    // m_fresh serves the first exchange only and is left empty by the swap; later ones unpack
    // m_other. With neither, sprite stays empty, which stands for a document without a sprite.
    if (m_fresh)
        sprite.swap(m_fresh);
    else if (m_other)
        sprite = m_other->Unpack();
    // Needed when the sprite goes back over an empty document: Swap then returns none, and a
    // packed sprite left here would be put on screen again by the next undo.
    m_other.reset();
    Swap(sprite, m_otherFile);
    if (sprite)
        m_other.emplace(std::move(*sprite));
    AnnounceSprite();
}

// Redo and undo are the same exchange. The history calls them in turn, so each call finds the
// other sprite in store.
void TReplaceSpriteCommand::redo()
{
    Exchange();
}

void TReplaceSpriteCommand::undo()
{
    Exchange();
}

uint64_t TReplaceSpriteCommand::Bytes() const
{
    uint64_t bytes = sizeof(*this) + (m_other ? m_other->Bytes() : 0);
    // Until it goes on screen the new sprite is held unpacked, so its frames count at full size.
    if (m_fresh)
        for (const TSHPFrame &frame : m_fresh->Frames)
            bytes += sizeof(frame) + frame.Pixels.capacity();
    return bytes;
}

// --- recolour ----------------------------------------------------------------------

TRecolourCommand::TRecolourCommand(TDocument &document, TCScheme scheme)
    : TSpriteCommand(document, QStringLiteral("Recolour")), m_scheme(std::move(scheme))
{
}

std::vector<int> TRecolourCommand::ChangedFrames(const TSHP &sprite, const TCScheme &scheme)
{
    std::vector<int> changed;
    for (int f = 0; f < sprite.FrameCount(); ++f) {
        const TSHPFrame &frame = sprite.GetFrame(f);
        if (!frame.HasPixels())
            continue;
        const size_t end = std::min(frame.Pixels.size(), frame.Area());
        // Pixels missing at the end of a box stand for index 0. A 10 by 10 box with 60 stored
        // bytes lacks 40, so a scheme that maps 0 to 5 changes the frame even if it maps the
        // stored 60 to themselves.
        bool changes = scheme.Data[0] != 0 && frame.Pixels.size() < frame.Area();
        for (size_t p = 0; p < end && !changes; ++p)
            changes = scheme.Data[frame.Pixels[p]] != frame.Pixels[p];
        if (changes)
            changed.push_back(f);
    }
    return changed;
}

void TRecolourCommand::redo()
{
    TSHP &sprite = Sprite();
    // The first time the frames it changes are kept as they were. A frame
    // the scheme leaves alone comes out of RecolourSprite unchanged, so
    // redoing it later on the whole sprite gives the same pixels again.
    if (!m_done) {
        m_changed = ChangedFrames(sprite, m_scheme);
        // Must come before RecolourSprite, which overwrites the pixels kept here.
        m_before = TPackedFrames(sprite.Frames, m_changed);
        m_done = true;
    }
    RecolourSprite(sprite, m_scheme);
    AnnouncePixels(TChangedFrames::Only(m_changed));
}

void TRecolourCommand::undo()
{
    // The kept frames return whole, so nothing depends on the scheme being reversible: two colours
    // mapped to one come apart again.
    m_before.UnpackInto(Sprite().Frames);
    AnnouncePixels(TChangedFrames::Only(m_changed));
}

uint64_t TRecolourCommand::Bytes() const
{
    return sizeof(*this) + m_before.Bytes();
}

// --- any change --------------------------------------------------------------------

TFramesSide TFramesSide::Of(const TSHP &sprite, std::span<const int> indices)
{
    return TFramesSide{sprite.Fields(), sprite.Frames.size(), TPackedFrames(sprite.Frames, indices)};
}

// Frames the side doesn't keep are taken to be right already, so sprite must be at the step's
// other side. The resize has to come before UnpackInto, which writes by index: going from 10
// frames to 12 it makes room for the kept frames 10 and 11.
void TFramesSide::RestoreInto(TSHP &sprite) const
{
    sprite.SetFields(Fields);
    sprite.Frames.resize(Count);
    Frames.UnpackInto(sprite.Frames);
}

bool TTwoSidedCommand::LookDiffers(const TSHPFields &a, const TSHPFields &b)
{
    return a.Game != b.Game || a.SpriteType != b.SpriteType || a.Palette != b.Palette;
}

void TTwoSidedCommand::SwapPaletteName()
{
    if (!m_paletteName)
        return;
    // The swap is its own inverse: redo puts the new name in the record and keeps the old one,
    // undo puts the old one back. It must therefore run exactly once for each undo or redo.
    std::swap(*m_paletteName, File().PaletteName);
    AnnouncePaletteName();
}

TChangedFrames TTwoSidedCommand::Changed(const TFramesSide &before, const TFramesSide &after, std::vector<int> frames)
{
    // Indices alone can't describe such a change: going from 10 frames to 12 reports every frame,
    // though only two were added.
    if (before.Count != after.Count || before.Fields.Width != after.Fields.Width ||
        before.Fields.Height != after.Fields.Height)
        return TChangedFrames::Every();
    return TChangedFrames::Only(std::move(frames));
}

// More than signals: the palette name changes hands here, so a second call for the same change
// would reverse it.
void TTwoSidedCommand::Announce()
{
    AnnouncePixels(m_changed);
    if (m_lookChanged)
        AnnounceLook();
    SwapPaletteName();
}

void TTwoSidedCommand::Restore(const TFramesSide &side)
{
    side.RestoreInto(Sprite());
    Announce();
}

void TTwoSidedCommand::undo()
{
    Restore(m_before);
}

uint64_t TTwoSidedCommand::Bytes() const
{
    return sizeof(*this) + m_before.Frames.Bytes() + m_after.Frames.Bytes();
}

TEditSpriteCommand::TEditSpriteCommand(TDocument &document, const QString &name, std::function<void(TSHP &)> change,
                                       std::optional<std::string> paletteName)
    : TTwoSidedCommand(document, name, std::move(paletteName)), m_change(std::move(change))
{
}

TEditSpriteCommand::TEditSpriteCommand(TDocument &document, const QString &name, TSHP result,
                                       std::optional<std::string> paletteName)
    : TTwoSidedCommand(document, name, std::move(paletteName)), m_result(std::move(result))
{
}

void TEditSpriteCommand::redo()
{
    TSHP &sprite = Sprite();
    if (m_result) {
        // The sprite on screen moves out whole and the result in: no copy.
        const TSHP before = std::exchange(sprite, std::move(*m_result));
        // A moved-from optional still counts as set; without the reset the next redo would take
        // this branch again with an emptied sprite.
        m_result.reset();
        Record(before);
    } else if (m_change) {
        // The function edits the sprite in place, so a full copy is needed to find what it
        // changed. It lasts only until Record has packed the differing frames.
        const TSHP before = sprite;
        m_change(sprite);
        // Sends later redos to Restore and frees whatever the function captured.
        m_change = nullptr;
        Record(before);
    } else {
        Restore(m_after);
    }
}

void TEditSpriteCommand::Record(const TSHP &before)
{
    const TSHP &sprite = Sprite();
    // The frames that differ, by index, over both counts.
    const size_t count = std::max(before.Frames.size(), sprite.Frames.size());
    std::vector<int> inBefore, inAfter;
    for (size_t f = 0; f < count; ++f) {
        const bool was = f < before.Frames.size(), is = f < sprite.Frames.size();
        // The pixel sizes are compared besides the frames themselves, so a different number of
        // stored bytes always counts as a change.
        if (was && is && before.Frames[f] == sprite.Frames[f] &&
            before.Frames[f].Pixels.size() == sprite.Frames[f].Pixels.size())
            continue;
        // A frame that exists on one side only is kept on that side. If 3 frames become 5 and
        // frame 1 is altered, inBefore is {1} and inAfter {1, 3, 4}.
        if (was)
            inBefore.push_back(static_cast<int>(f));
        if (is)
            inAfter.push_back(static_cast<int>(f));
    }
    m_before = TFramesSide::Of(before, inBefore);
    m_after = TFramesSide::Of(sprite, inAfter);
    // inAfter is moved away here, so m_after has to be built first. Dropped frames are missing
    // from it, but then the counts differ and every frame is reported.
    m_changed = Changed(m_before, m_after, std::move(inAfter));
    m_lookChanged = LookDiffers(before, sprite);
    Announce();
}

TEditFramesCommand::TEditFramesCommand(TDocument &document, const QString &name, std::vector<int> frames,
                                       TFramesSide before, TFramesSide after, std::optional<std::string> paletteName)
    : TTwoSidedCommand(document, name, std::move(paletteName))
{
    // Both comparisons read before and after, so they precede the moves into the members.
    m_lookChanged = LookDiffers(before.Fields, after.Fields);
    m_changed = Changed(before, after, std::move(frames));
    m_before = std::move(before);
    m_after = std::move(after);
}

void TEditFramesCommand::redo()
{
    // The first redo comes from the push, with the frames already changed, so it only announces;
    // later ones restore the side after.
    if (m_done) {
        Restore(m_after);
        return;
    }
    m_done = true;
    Announce();
}

// --- game, type and palette --------------------------------------------------------

TLookCommand::TLookCommand(TDocument &document, TSpriteLook look, const QString &name)
    : TSpriteCommand(document, name), m_before(document.Look()), m_after(std::move(look))
{
}

// The palette and its name are set together, so the file record keeps naming the colours in use
// after both undo and redo.
void TLookCommand::Apply(TSHP &sprite, TSpriteFile &file, const TSpriteLook &look)
{
    sprite.Game = look.Game;
    sprite.SpriteType = look.SpriteType;
    sprite.Palette = look.Palette;
    file.PaletteName = look.PaletteName;
}

void TLookCommand::redo()
{
    Apply(Sprite(), File(), m_after);
    AnnounceLook();
}

void TLookCommand::undo()
{
    Apply(Sprite(), File(), m_before);
    AnnounceLook();
}

} // namespace korvane::viewer
