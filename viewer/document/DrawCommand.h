// SPDX-License-Identifier: MIT
// The history step of the drawing tools: one stroke, fill, paste, move, cut
// or delete on one frame, keeping only the pixels it changed.
#pragma once

#include "Draw.h"
#include "SpriteCommand.h"

#include <functional>

namespace korvane::viewer {

// A drawing step on frame Frame of the document's sprite. The first redo
// draws with paint through a TFramePainter; the step keeps the painter's
// record of what changed (TFrameChange: the changed pixels and the box
// before and after) and replays it on later undos and redos. A step that
// changed nothing is obsolete, and the history drops it.
//
// The pieces of one mouse stroke share a non-zero stroke number: each piece
// (a segment drawn as the mouse moves) is pushed on its own and merges into
// the piece before (MergeFrameChanges), so that press to release is one step
// of the history. Steps with stroke number 0 never merge. Undo and redo show
// the step's frame (TDocument::SetFrame) before they announce the pixels.
class TDrawCommand : public TSpriteCommand {
public:
    using TPaint = std::function<void(TFramePainter &)>;

    TDrawCommand(TDocument &document, const QString &name, int frame, TPaint paint, int stroke = 0);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    uint64_t Bytes() const override { return sizeof(*this) + m_change.Bytes(); }
    const TFrameChange &Change() const { return m_change; }

private:
    // Shows the step's frame, then tells the document's observers of the
    // new pixels.
    void Announce() const;

    TPaint m_paint; // until the first redo
    TFrameChange m_change;
    int m_stroke;
};

} // namespace korvane::viewer
