// SPDX-License-Identifier: MIT
#include "Document.h"

#include "Errors.h"
#include "SpriteCommand.h"

#include <QUndoStack>

#include <algorithm>

namespace korvane::viewer {

TDocument::TDocument(QObject *parent) : QObject(parent), m_undoStack(new QUndoStack(this))
{
    // Qt accepts an undo limit only while the stack is empty, so it is set here, before any
    // command can be pushed.
    m_undoStack->setUndoLimit(UndoLimit);
    // The flag is inverted on the way: a stack that turns clean is announced as
    // modifiedChanged(false).
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

TDocument::~TDocument()
{
    // The commands go before the sprite they describe, telling no one: the
    // observers may be half destroyed by now.
    blockSignals(true);
    // Blocking the document's signals does not silence the stack, an object with signals of its
    // own. As a child it would be deleted only by the QObject base destructor, after m_sprite is
    // gone, hence the explicit clear.
    m_undoStack->blockSignals(true);
    m_undoStack->clear();
}

void TDocument::ReplaceSprite(TSHP sprite, TSpriteFile file)
{
    // The stack tells modifiedChanged itself as it clears and leaves the
    // clean state.
    m_undoStack->clear();
    m_sprite = std::move(sprite);
    m_file = std::move(file);
    m_frame = 0;
    m_zoomLevel = 0;
    // Clearing keeps a clean index of -1 (a sprite before that was never
    // saved), so a sprite read from its file is marked clean here.
    if (m_file.FromFile)
        m_undoStack->setClean();
    else
        m_undoStack->resetClean();
    // Emitted last, so that a handler reading the document back finds the new sprite, record,
    // frame and clean state together.
    emit spriteReplaced(Sprite());
}

void TDocument::SwapSprite(std::optional<TSHP> &sprite, TSpriteFile &file)
{
    // Because this is an exchange, a second call with the same two arguments brings back the
    // earlier sprite and record. Frame and zoom are not restored, and no signal is sent from here.
    std::swap(m_sprite, sprite);
    std::swap(m_file, file);
    m_frame = 0;
    m_zoomLevel = 0;
}

void TDocument::PushReplacement(TSHP sprite, TSpriteFile file, const QString &name)
{
    // Pushing runs the command's redo at once and discards any undone steps still waiting to be
    // redone.
    m_undoStack->push(new TReplaceSpriteCommand(*this, std::move(sprite), std::move(file), name));
}

void TDocument::Recolour(const TCScheme &scheme)
{
    if (m_sprite)
        m_undoStack->push(new TRecolourCommand(*this, scheme));
}

void TDocument::Edit(const QString &name, const std::function<void(TSHP &)> &change,
                     std::optional<std::string> paletteName)
{
    if (m_sprite)
        m_undoStack->push(new TEditSpriteCommand(*this, name, change, std::move(paletteName)));
}

void TDocument::EditTo(const QString &name, TSHP result, std::optional<std::string> paletteName)
{
    if (m_sprite)
        m_undoStack->push(new TEditSpriteCommand(*this, name, std::move(result), std::move(paletteName)));
}

void TDocument::EditFrames(const QString &name, std::vector<int> frames, const std::function<void(TSHP &)> &change,
                           std::optional<std::string> paletteName)
{
    if (!m_sprite)
        return;
    // unique removes only neighbouring duplicates, so the sort must come first: {5, 2, 5} becomes
    // {2, 5, 5}, then {2, 5}.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    // Checked before change runs, so a bad index throws with the sprite untouched.
    for (const int f : frames)
        if (f < 0 || f >= m_sprite->FrameCount())
            throw EAssertionFailed("TDocument.EditFrames - frame out of range", "Document");
    // Must be taken before change overwrites these frames. If change throws, this copy is simply
    // dropped and nothing is pushed.
    TFramesSide before = TFramesSide::Of(*m_sprite, frames);
    change(*m_sprite);
    if (m_sprite->Frames.size() != before.Count) {
        // The kept frames cannot undo this: put the sprite back as far as
        // they reach and refuse the change.
        before.RestoreInto(*m_sprite);
        emit pixelsChanged(TChangedFrames::Every());
        throw EAssertionFailed("TDocument.EditFrames - the frame count changed", "Document");
    }
    // Uses the same sorted list as before, so both sides describe the same frames.
    TFramesSide after = TFramesSide::Of(*m_sprite, frames);
    m_undoStack->push(new TEditFramesCommand(*this, name, std::move(frames), std::move(before), std::move(after),
                                             std::move(paletteName)));
}

TSpriteLook TDocument::Look() const
{
    if (!m_sprite)
        return {};
    return TSpriteLook{m_sprite->Game, m_sprite->SpriteType, m_sprite->Palette, m_file.PaletteName};
}

void TDocument::SetLook(const TSpriteLook &look, const QString &name)
{
    // The palette name takes part in the comparison, so equal colours under another name still
    // count as a change.
    if (!m_sprite || look == Look())
        return;
    if (LookIsSaved()) {
        m_undoStack->push(new TLookCommand(*this, look, name));
        return;
    }
    // Applied outside the history, so the clean state stays as it was.
    TLookCommand::Apply(*m_sprite, m_file, look);
    emit lookChanged();
}

bool TDocument::IsModified() const
{
    return !m_undoStack->isClean();
}

void TDocument::RecordSave(TSpriteFile file)
{
    // Stored before setClean, whose signal runs handlers at once that may read the record. On an
    // already clean stack only fileChanged is sent.
    m_file = std::move(file);
    m_undoStack->setClean();
    emit fileChanged();
}

void TDocument::MarkModified()
{
    if (!IsModified())
        m_undoStack->resetClean();
}

void TDocument::SetFrame(int frame)
{
    if (frame == m_frame)
        return;
    const int previous = m_frame;
    // Stored before the signal, so a handler that sets the same frame again returns early instead
    // of looping.
    m_frame = frame;
    emit frameChanged(frame, previous);
}

void TDocument::SetZoomLevel(int level)
{
    if (level == m_zoomLevel)
        return;
    m_zoomLevel = level;
    emit zoomChanged(level);
}

void TDocument::SetDisplay(const TDisplayOptions &display)
{
    if (display == m_display)
        return;
    m_display = display;
    emit displayChanged();
}

void TDocument::NotifyColoursChanged()
{
    emit coloursChanged();
}

bool DrawnWithIsoPalette(const TSHP &sprite, int frame)
{
    const TSpriteType type = sprite.SpriteType;
    // Frames count from 0, so this is the fourth stored frame; the index is not checked against
    // the sprite's frame count.
    return frame == 3 && (type == stBuildingIsoSnow || type == stBuildingIsoTemperate || type == stBuildingIsoUrban);
}

} // namespace korvane::viewer
