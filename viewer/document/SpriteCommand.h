// SPDX-License-Identifier: MIT
// The steps of a document's history: each one changes the document's sprite,
// keeps what it needs to undo that and is named for the Undo menu.
#pragma once

#include "Document.h"

#include <QByteArray>
#include <QUndoCommand>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::viewer {

// Frames of a sprite kept for the history: their boxes as they are, their
// pixels compressed (zlib) in blocks of about BlockSize bytes, so that a
// command holding the frames of a large sprite costs a fraction of them.
class TPackedFrames {
public:
    static constexpr size_t BlockSize = size_t(1) << 20;

    TPackedFrames() = default;
    // Packs the frames of frames at indices (in that order).
    TPackedFrames(const std::vector<TSHPFrame> &frames, std::span<const int> indices);
    // Puts every packed frame back at its index of frames, which must be
    // long enough.
    void UnpackInto(std::vector<TSHPFrame> &frames) const;
    // The frames as a list (of as many frames as were packed).
    std::vector<TSHPFrame> Unpack() const;
    // The bytes held: the boxes and the compressed blocks.
    uint64_t Bytes() const;
    size_t Count() const { return m_boxes.size(); }

private:
    struct TBox {
        int Index = 0;
        uint16_t X = 0, Y = 0, Width = 0, Height = 0;
        bool Present = false;
        size_t Size = 0; // bytes of pixels
    };
    void Unpack(const std::function<void(const TBox &, TSHPFrame &&)> &put) const;

    std::vector<TBox> m_boxes;
    std::vector<QByteArray> m_blocks;
};

// A whole sprite kept for the history: its fields as they are, its frames
// packed.
class TPackedSprite {
public:
    explicit TPackedSprite(const TSHP &sprite);
    TSHP Unpack() const;
    uint64_t Bytes() const;

private:
    TSHPFields m_rest; // the sprite without its frames
    TPackedFrames m_frames;
};

// One side of a step that changes frames: the sprite's fields, its frame
// count and the frames the step changes, packed.
struct TFramesSide {
    TSHPFields Fields;
    size_t Count = 0;
    TPackedFrames Frames;

    // The side of sprite as it is now, keeping the frames at indices.
    static TFramesSide Of(const TSHP &sprite, std::span<const int> indices);
    // Puts the side back into sprite: its fields, its frame count (frames
    // past it dropped, new ones empty) and the frames it keeps.
    void RestoreInto(TSHP &sprite) const;
    uint64_t Bytes() const { return sizeof(*this) + Frames.Bytes(); }
};

// The base of the commands: reaches the document's sprite and its signals.
class TSpriteCommand : public QUndoCommand {
public:
    // The memory the command holds for its undo and redo.
    virtual uint64_t Bytes() const = 0;

protected:
    TSpriteCommand(TDocument &document, const QString &name) : QUndoCommand(name), m_document(document) {}
    TSHP &Sprite() const { return m_document.EditSprite(); }
    TSpriteFile &File() const { return m_document.m_file; }
    void Swap(std::optional<TSHP> &sprite, TSpriteFile &file) const { m_document.SwapSprite(sprite, file); }
    void AnnounceSprite() const { emit m_document.spriteReplaced(m_document.Sprite()); }
    void AnnouncePixels(const TChangedFrames &frames) const { emit m_document.pixelsChanged(frames); }
    void AnnounceLook() const { emit m_document.lookChanged(); }
    void AnnouncePaletteName() const { emit m_document.paletteNamed(); }

    TDocument &m_document;
};

// Another sprite in place of the one on screen (a sprite-map import, a test
// sprite), with its file record. Keeps the sprite not on screen, packed.
class TReplaceSpriteCommand : public TSpriteCommand {
public:
    TReplaceSpriteCommand(TDocument &document, TSHP sprite, TSpriteFile file, const QString &name);
    void redo() override;
    void undo() override;
    uint64_t Bytes() const override;

private:
    void Exchange();

    std::optional<TSHP> m_fresh;          // the new sprite until it first goes on screen
    std::optional<TPackedSprite> m_other; // the sprite off screen; none: there is none
    TSpriteFile m_otherFile;
};

// Every frame recoloured through a scheme. Keeps the scheme and the frames it
// changed as they were, packed.
class TRecolourCommand : public TSpriteCommand {
public:
    TRecolourCommand(TDocument &document, TCScheme scheme);
    void redo() override;
    void undo() override;
    uint64_t Bytes() const override;
    // The frames the scheme changes: a stored pixel it maps elsewhere, or an
    // unstored end of the box while it maps index 0 elsewhere.
    static std::vector<int> ChangedFrames(const TSHP &sprite, const TCScheme &scheme);

private:
    TCScheme m_scheme;
    TPackedFrames m_before;
    std::vector<int> m_changed; // the frames the scheme changes
    bool m_done = false;
};

// The base of the steps that keep two sides (TFramesSide) and exchange them:
// undo restores the side before, redo the side after. paletteName: the
// palette file the change gives the sprite the colours of, which the file
// record names from then on (none: the record stays).
class TTwoSidedCommand : public TSpriteCommand {
public:
    void undo() override;
    uint64_t Bytes() const override;

protected:
    TTwoSidedCommand(TDocument &document, const QString &name, std::optional<std::string> paletteName)
        : TSpriteCommand(document, name), m_paletteName(std::move(paletteName))
    {
    }
    // Restores side and announces what changed.
    void Restore(const TFramesSide &side);
    // The signals of a change from before to after (also the first one).
    void Announce();
    // Exchanges the file record's palette name with the one kept, when the
    // change names one.
    void SwapPaletteName();
    static bool LookDiffers(const TSHPFields &a, const TSHPFields &b);

    // What the change touched, from its two sides: every frame when the
    // frame count or the canvas differs, else the frames kept.
    static TChangedFrames Changed(const TFramesSide &before, const TFramesSide &after, std::vector<int> frames);

    TFramesSide m_before;
    TFramesSide m_after;
    TChangedFrames m_changed;
    bool m_lookChanged = false;
    std::optional<std::string> m_paletteName; // the name not in the record now
};

// Any change of the sprite: made in place by a function, or a sprite made
// elsewhere (on a working copy) put in place of the one on screen. Keeps the
// frames that differ before and after, by index, packed, and the fields of
// both.
class TEditSpriteCommand : public TTwoSidedCommand {
public:
    TEditSpriteCommand(TDocument &document, const QString &name, std::function<void(TSHP &)> change,
                       std::optional<std::string> paletteName = std::nullopt);
    // The sprite becomes result; the one on screen is not copied.
    TEditSpriteCommand(TDocument &document, const QString &name, TSHP result,
                       std::optional<std::string> paletteName = std::nullopt);
    void redo() override;

private:
    // Keeps the sides of a change from before to the sprite on screen.
    void Record(const TSHP &before);

    std::function<void(TSHP &)> m_change; // until the first redo
    std::optional<TSHP> m_result;         // until the first redo
};

// A change of listed frames made in place, the frame count unchanged (a flip,
// a shift, a reverse, a conversion to another palette). Made before it is
// pushed (TDocument::EditFrames); keeps those frames before and after,
// packed, and the fields of both: its memory and time follow those frames,
// not the sprite.
class TEditFramesCommand : public TTwoSidedCommand {
public:
    TEditFramesCommand(TDocument &document, const QString &name, std::vector<int> frames, TFramesSide before,
                       TFramesSide after, std::optional<std::string> paletteName);
    void redo() override;

private:
    bool m_done = false; // the change is already on screen when pushed
};

// A new game, type and palette.
class TLookCommand : public TSpriteCommand {
public:
    TLookCommand(TDocument &document, TSpriteLook look, const QString &name);
    void redo() override;
    void undo() override;
    uint64_t Bytes() const override { return sizeof(*this); }
    static void Apply(TSHP &sprite, TSpriteFile &file, const TSpriteLook &look);

private:
    TSpriteLook m_before;
    TSpriteLook m_after;
};

} // namespace korvane::viewer
