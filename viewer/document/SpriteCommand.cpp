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
        m_boxes.push_back(TBox{index, frame.X, frame.Y, frame.Width, frame.Height, frame.Present, frame.Pixels.size()});
        // A frame longer than a block is split over several.
        const uint8_t *pixels = frame.Pixels.data();
        size_t left = frame.Pixels.size();
        while (left > 0) {
            const size_t take = std::min(left, BlockSize - staged.size());
            staged.insert(staged.end(), pixels, pixels + take);
            pixels += take;
            left -= take;
            if (staged.size() >= BlockSize)
                flush();
        }
    }
    flush();
    m_blocks.shrink_to_fit();
}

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

void TPackedFrames::UnpackInto(std::vector<TSHPFrame> &frames) const
{
    Unpack(
        [&frames](const TBox &box, TSHPFrame &&frame) { frames[static_cast<size_t>(box.Index)] = std::move(frame); });
}

std::vector<TSHPFrame> TPackedFrames::Unpack() const
{
    std::vector<TSHPFrame> frames;
    frames.reserve(m_boxes.size());
    Unpack([&frames](const TBox &, TSHPFrame &&frame) { frames.push_back(std::move(frame)); });
    return frames;
}

uint64_t TPackedFrames::Bytes() const
{
    uint64_t bytes = sizeof(*this) + m_boxes.capacity() * sizeof(TBox) + m_blocks.capacity() * sizeof(QByteArray);
    for (const QByteArray &block : m_blocks)
        bytes += static_cast<uint64_t>(block.capacity());
    return bytes;
}

TPackedSprite::TPackedSprite(TSHP sprite)
{
    std::vector<int> all(sprite.Frames.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    m_frames = TPackedFrames(sprite.Frames, all);
    sprite.Frames.clear();
    sprite.Frames.shrink_to_fit();
    m_rest = std::move(sprite);
}

TSHP TPackedSprite::Unpack() const
{
    TSHP sprite = m_rest;
    sprite.Frames = m_frames.Unpack();
    return sprite;
}

uint64_t TPackedSprite::Bytes() const
{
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
    if (m_fresh)
        sprite.swap(m_fresh);
    else if (m_other)
        sprite = m_other->Unpack();
    m_other.reset();
    Swap(sprite, m_otherFile);
    if (sprite)
        m_other.emplace(std::move(*sprite));
    AnnounceSprite();
}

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
        m_before = TPackedFrames(sprite.Frames, ChangedFrames(sprite, m_scheme));
        m_done = true;
    }
    RecolourSprite(sprite, m_scheme);
    AnnouncePixels();
}

void TRecolourCommand::undo()
{
    m_before.UnpackInto(Sprite().Frames);
    AnnouncePixels();
}

uint64_t TRecolourCommand::Bytes() const
{
    return sizeof(*this) + m_before.Bytes();
}

// --- any change --------------------------------------------------------------------

namespace {

TSHP WithoutFrames(const TSHP &sprite)
{
    // Every field but the frames.
    TSHP rest;
    rest.Width = sprite.Width;
    rest.Height = sprite.Height;
    rest.Palette = sprite.Palette;
    rest.EmbeddedPalette = sprite.EmbeddedPalette;
    rest.Game = sprite.Game;
    rest.SpriteType = sprite.SpriteType;
    rest.Theater = sprite.Theater;
    rest.OneFrameLoad = sprite.OneFrameLoad;
    return rest;
}

} // namespace

TEditSpriteCommand::TEditSpriteCommand(TDocument &document, const QString &name, std::function<void(TSHP &)> change,
                                       std::optional<std::string> paletteName)
    : TSpriteCommand(document, name), m_change(std::move(change)), m_paletteName(std::move(paletteName))
{
}

void TEditSpriteCommand::SwapPaletteName()
{
    if (!m_paletteName)
        return;
    std::swap(*m_paletteName, File().PaletteName);
    AnnouncePaletteName();
}

void TEditSpriteCommand::redo()
{
    TSHP &sprite = Sprite();
    if (!m_change) {
        Restore(m_after);
        return;
    }
    const TSHP before = sprite;
    m_change(sprite);
    m_change = nullptr;
    // The frames that differ, by index, over both counts.
    const size_t count = std::max(before.Frames.size(), sprite.Frames.size());
    std::vector<int> inBefore, inAfter;
    for (size_t f = 0; f < count; ++f) {
        const bool was = f < before.Frames.size(), is = f < sprite.Frames.size();
        if (was && is && before.Frames[f] == sprite.Frames[f] &&
            before.Frames[f].Pixels.size() == sprite.Frames[f].Pixels.size())
            continue;
        if (was)
            inBefore.push_back(static_cast<int>(f));
        if (is)
            inAfter.push_back(static_cast<int>(f));
    }
    m_before = TSide{WithoutFrames(before), before.Frames.size(), TPackedFrames(before.Frames, inBefore)};
    m_after = TSide{WithoutFrames(sprite), sprite.Frames.size(), TPackedFrames(sprite.Frames, inAfter)};
    m_lookChanged =
        before.Game != sprite.Game || before.SpriteType != sprite.SpriteType || before.Palette != sprite.Palette;
    AnnouncePixels();
    if (m_lookChanged)
        AnnounceLook();
    SwapPaletteName();
}

void TEditSpriteCommand::undo()
{
    Restore(m_before);
}

void TEditSpriteCommand::Restore(const TSide &side)
{
    TSHP &sprite = Sprite();
    std::vector<TSHPFrame> frames = std::move(sprite.Frames);
    frames.resize(side.Count);
    side.Frames.UnpackInto(frames);
    sprite = side.Rest;
    sprite.Frames = std::move(frames);
    AnnouncePixels();
    if (m_lookChanged)
        AnnounceLook();
    SwapPaletteName();
}

uint64_t TEditSpriteCommand::Bytes() const
{
    return sizeof(*this) + m_before.Frames.Bytes() + m_after.Frames.Bytes();
}

// --- game, type and palette --------------------------------------------------------

TLookCommand::TLookCommand(TDocument &document, TSpriteLook look, const QString &name)
    : TSpriteCommand(document, name), m_before(document.Look()), m_after(std::move(look))
{
}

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
