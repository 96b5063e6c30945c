// SPDX-License-Identifier: MIT
#include "ToolLoop.h"

#include "Document.h"
#include "DrawCommand.h"
#include "DrawingActions.h"
#include "DrawingOverlay.h"
#include "EraserTool.h"
#include "EyedropperTool.h"
#include "FillTool.h"
#include "LineTool.h"
#include "PalettePanel.h"
#include "PencilTool.h"
#include "RectangleTool.h"
#include "SelectionTool.h"

#include <QUndoStack>

namespace korvane::viewer {

// Turns mouse input in canvas pixels into calls of the chosen tool, and gives the tools the
// colours, selection and undo steps they work with. A press of a tool that follows the pointer
// opens a stroke that the moves update and the release ends; the tool reads and changes that one
// stroke object throughout. Tools paint by pushing a function on the document's undo stack, while
// previews go to the overlay alone and leave the sprite untouched.
QImage ClipImage(const TBitmap8 &clip, const TPalette &palette)
{
    QImage image(clip.Width, clip.Height, QImage::Format_ARGB32);
    for (int y = 0; y < clip.Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < clip.Width; ++x) {
            const uint8_t index = clip.Row(y)[x];
            const TRGB &c = palette[index];
            line[x] = index == 0 ? qRgba(0, 0, 0, 0) : qRgb(c.R, c.G, c.B);
        }
    }
    return image;
}

QString TDrawingTool::StatusText(const TToolLoop &loop, TCanvasPoint p) const
{
    return loop.PixelText(p);
}

// The order of the tools here must match the values of TTool, because Current() uses the chosen
// value as the index into this array.
TToolLoop::TToolLoop(TDocument &document, TPalettePanel &palette, TDrawingActions &actions, TDrawingOverlay &overlay)
    : m_document(document), m_palette(palette), m_actions(actions),
      m_overlay(overlay), m_tools{std::make_unique<TPencilTool>(),   std::make_unique<TEraserTool>(),
                                  std::make_unique<TLineTool>(),     std::make_unique<TRectangleTool>(),
                                  std::make_unique<TFillTool>(),     std::make_unique<TEyedropperTool>(),
                                  std::make_unique<TSelectionTool>()}
{
}

TToolLoop::~TToolLoop() = default;

TDrawingTool &TToolLoop::Current() const
{
    return *m_tools[static_cast<size_t>(m_actions.CurrentTool())];
}

bool TToolLoop::HasFrames() const
{
    const TSHP *sprite = m_document.Sprite();
    return sprite && sprite->FrameCount() > 0 && m_document.Frame() < sprite->FrameCount();
}

int TToolLoop::BrushSize() const
{
    return m_actions.BrushSize();
}

void TToolLoop::Push(const QString &name, int frame, std::function<void(TFramePainter &)> paint, int stroke)
{
    // The undo stack takes ownership of the command and runs its redo() within push().
    m_document.UndoStack().push(new TDrawCommand(m_document, name, frame, std::move(paint), stroke));
}

QColor TToolLoop::PreviewColour(uint8_t index) const
{
    // Looks up the index the frame would really get, which can differ from the one asked for, as
    // on a shadow frame. Needs a sprite.
    const uint8_t paint = PaintIndex(*m_document.Sprite(), m_document.Frame(), index);
    if (paint == 0)
        return QColor(255, 255, 255, 128); // where the eraser would clear
    const TRGB c = m_palette.CurrentRenderPalette()[paint];
    return QColor(c.R, c.G, c.B);
}

void TToolLoop::ClearPreview() const
{
    m_overlay.SetPreview({}, {});
    m_overlay.SetFloating({}, {});
}

void TToolLoop::SetSelection(TCanvasRect rect)
{
    const TSHP *sprite = m_document.Sprite();
    // On a 10 x 10 canvas, a rectangle at 8, 8 of size 5 x 5 is cut to 2 x 2.
    m_selection = sprite ? rect.Intersected({0, 0, sprite->Width, sprite->Height}) : TCanvasRect{};
    m_overlay.SetSelection(m_selection);
}

QImage TToolLoop::SelectionPicture() const
{
    const TBitmap8 clip = CopyFrameRect(*m_document.Sprite(), m_document.Frame(), m_selection);
    return ClipImage(clip, m_palette.CurrentRenderPalette());
}

QString TToolLoop::PixelText(TCanvasPoint p) const
{
    const TSHP *sprite = m_document.Sprite();
    if (!HasFrames() || p.X < 0 || p.Y < 0 || p.X >= sprite->Width || p.Y >= sprite->Height)
        return {};
    const uint8_t index = sprite->GetPixelIndex(m_document.Frame(), p.X, p.Y);
    QString info = TPalettePanel::ColourInfoText(index, m_palette.CurrentRenderPalette());
    // The colour text is broken by carriage returns; the status text has to fit on one line.
    info.replace(QChar(13), QStringLiteral(", "));
    return QStringLiteral("x %1, y %2: ").arg(p.X).arg(p.Y) + info;
}

// --- the mouse -------------------------------------------------------------------------------

void TToolLoop::Press(Qt::MouseButton button, TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    if (!HasFrames() || m_stroke || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    TToolStroke stroke;
    stroke.Frame = m_document.Frame();
    stroke.Button = TPalettePanel::ButtonNumber(button);
    stroke.Index =
        static_cast<uint8_t>(button == Qt::LeftButton ? m_palette.PrimaryIndex() : m_palette.SecondaryIndex());
    stroke.Start = stroke.Last = p;
    TDrawingTool &tool = Current();
    // Such a tool finishes at the press: no stroke is kept, so Dragging() stays false and the
    // later moves and release do nothing.
    if (!tool.FollowsPointer()) {
        tool.Press(*this, stroke, modifiers);
        return;
    }
    // Kept before the tool's first step: the release still ends the stroke
    // when that step fails.
    m_stroke = stroke;
    // The tool gets the kept stroke, not the local copy, so the index and stroke number a pencil
    // sets here reach its later moves.
    tool.Press(*this, *m_stroke, modifiers);
}

void TToolLoop::Move(TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    if (!m_stroke || p == m_stroke->Last)
        return;
    // Saved before Last is overwritten: going from 2, 3 to 5, 3, the pencil joins the two points,
    // leaving no gap when the pointer jumps.
    const TCanvasPoint from = m_stroke->Last;
    m_stroke->Last = p;
    Current().Move(*this, *m_stroke, from, modifiers);
}

void TToolLoop::Release(TCanvasPoint p, Qt::KeyboardModifiers modifiers)
{
    if (!m_stroke)
        return;
    // Brings the stroke to the release point first, in case no move was reported there.
    Move(p, modifiers);
    // Copied because the reset destroys the original; the stroke is already over when the tool
    // pushes its final step, even if that throws.
    const TToolStroke stroke = *m_stroke;
    m_stroke.reset();
    ClearPreview();
    Current().Release(*this, stroke, p, modifiers);
}

void TToolLoop::Cancel()
{
    m_stroke.reset();
    // Every tool is told, not just the current one, as the choice may have changed since the
    // press. The selection itself stays.
    for (const std::unique_ptr<TDrawingTool> &tool : m_tools)
        tool->Cancel();
    ClearPreview();
}

} // namespace korvane::viewer
