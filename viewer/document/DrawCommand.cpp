// SPDX-License-Identifier: MIT
#include "DrawCommand.h"

namespace korvane::viewer {

namespace {

// The id of merging drawing steps among the history's commands.
constexpr int DrawCommandId = 0x4452;

} // namespace

TDrawCommand::TDrawCommand(TDocument &document, const QString &name, int frame, TPaint paint, int stroke)
    : TSpriteCommand(document, name), m_paint(std::move(paint)), m_stroke(stroke)
{
    m_change.Frame = frame;
}

void TDrawCommand::redo()
{
    if (m_paint) {
        TFramePainter painter(Sprite(), m_change.Frame);
        m_paint(painter);
        m_change = painter.Finish();
        m_paint = nullptr;
        setObsolete(m_change.Empty());
        if (m_change.Empty())
            return;
    } else {
        RedoFrameChange(Sprite(), m_change);
    }
    Announce();
}

void TDrawCommand::undo()
{
    UndoFrameChange(Sprite(), m_change);
    Announce();
}

// A step undone or redone while another frame is on screen brings its frame
// into view first (view state, no step of its own), so the change is seen.
void TDrawCommand::Announce() const
{
    m_document.SetFrame(m_change.Frame);
    AnnouncePixels(TChangedFrames::Only({m_change.Frame}));
}

int TDrawCommand::id() const
{
    return m_stroke != 0 ? DrawCommandId : -1;
}

bool TDrawCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const TDrawCommand *>(other);
    if (!next || next->m_stroke != m_stroke || next->m_change.Frame != m_change.Frame)
        return false;
    MergeFrameChanges(m_change, next->m_change);
    setObsolete(m_change.Empty());
    return true;
}

} // namespace korvane::viewer
