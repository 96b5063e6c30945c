// SPDX-License-Identifier: MIT
#include "PalettePanel.h"

#include "FrameImage.h"
#include "LeftPanel.h"
#include "PNGHelpers.h"

#include <QPainter>

namespace korvane::viewer {

namespace {

QColor ToQColor(TRGB c)
{
    return QColor(c.R, c.G, c.B);
}

QString Hex2(int value)
{
    // Pads to two digits, so 10 becomes "0A".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// A plus sign 2 pixels thick across the whole cell.
void DrawCross(QPainter &painter, QPoint origin, const QColor &colour)
{
    // The bars start 5 pixels in, which centres them in the 12 pixel cell: 5 + 2 + 5.
    const int x = origin.x(), y = origin.y();
    painter.fillRect(x, y + 5, TPalettePanel::CellSize, 2, colour);
    painter.fillRect(x + 5, y, 2, TPalettePanel::CellSize, colour);
}

// A frame 2 pixels thick around the inside of the cell.
void DrawSquare(QPainter &painter, QPoint origin, const QColor &colour)
{
    // The upright strips start below the top one and are S - 4 = 8 pixels tall, so the four strips
    // meet without overlapping: 2 + 8 + 2.
    constexpr int S = TPalettePanel::CellSize;
    const int x = origin.x(), y = origin.y();
    painter.fillRect(x, y, S, 2, colour);
    painter.fillRect(x, y + S - 2, S, 2, colour);
    painter.fillRect(x, y + 2, 2, S - 4, colour);
    painter.fillRect(x + S - 2, y + 2, 2, S - 4, colour);
}

} // namespace

// Starting m_overlayToggle at the document's present state keeps the first displayChanged about
// some other option from redrawing the overlay. Nothing is drawn here; drawing starts with the
// document's signals or a direct call.
TPalettePanel::TPalettePanel(TDocument &document, TRenderer &renderer, TLeftPanel &panel, QObject *parent)
    : QObject(parent), m_document(document), m_renderer(renderer), m_panel(panel),
      m_overlayToggle(document.Display().PaletteOverlay)
{
    connect(&document, &TDocument::spriteReplaced, this, &TPalettePanel::SpriteReplaced);
    connect(&document, &TDocument::frameChanged, this, &TPalettePanel::FrameChanged);
    connect(&document, &TDocument::displayChanged, this, &TPalettePanel::DisplayChanged);
    connect(&document, &TDocument::coloursChanged, this, &TPalettePanel::ColoursChanged);
}

// --- geometry and drawing ------------------------------------------------------

QPoint TPalettePanel::CellOrigin(int index)
{
    // Index 35 lies in column 35 / 16 = 2 and row 35 % 16 = 3, so its corner is (24, 36).
    return QPoint(CellSize * (index / 16), CellSize * (index % 16));
}

int TPalettePanel::CellAt(int x, int y)
{
    // Negative positions have to be caught before the division, which rounds toward zero: -5 / 12
    // is 0 and would count as the first column or row.
    if (x < 0 || y < 0 || x >= GridSize || y >= GridSize)
        return -1;
    // The inverse of CellOrigin: pixel (30, 40) is in column 2 and row 3, which gives 2 * 16 + 3 =
    // 35.
    return (x / CellSize) * 16 + y / CellSize;
}

TRGB TPalettePanel::MarkColour(TRGB cell)
{
    // A cell of (200, 100, 50) sums to 350, so s is 94 and the mark is (222, 161, 94). Red and
    // blue of a mark are always 128 apart, so a mark is never grey.
    const int s = (cell.R + cell.G + cell.B) % 256;
    return RGBTriple(static_cast<uint8_t>((s + 128) % 256), static_cast<uint8_t>(255 - s), static_cast<uint8_t>(s));
}

QString TPalettePanel::ColourInfoText(int index, const TPalette &palette)
{
    // The index is used unchecked and must be 0 to 255.
    const TRGB c = palette[static_cast<size_t>(index)];
    return QStringLiteral("Index: %1 (0x%2)\rRGB: (%3,%4,%5)").arg(index).arg(Hex2(index)).arg(c.R).arg(c.G).arg(c.B);
}

QString TPalettePanel::ColourInfoToolTip(int index, const TPalette &palette)
{
    return ColourInfoText(index, palette).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

TPalette TPalettePanel::GreyRamp()
{
    TPalette palette;
    for (int i = 0; i < 256; ++i)
        palette[static_cast<size_t>(i)] =
            RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    return palette;
}

bool TPalettePanel::CoversCell(int mode, bool used)
{
    // Modes 0 and 1 grey out what is not used, 2 and 3 what is.
    return mode == omUnusedSingleFrame || mode == omUnusedAllFrames ? used : !used;
}

QImage TPalettePanel::GridImage(const TPalette &palette)
{
    // A new QImage has undefined pixels. No fill is needed here because the 256 cells of 12 x 12
    // cover all of the 192 x 192 image.
    QImage grid(GridSize, GridSize, QImage::Format_RGB32);
    QPainter painter(&grid);
    for (int i = 0; i < 256; ++i)
        painter.fillRect(QRect(CellOrigin(i), QSize(CellSize, CellSize)), ToQColor(palette[static_cast<size_t>(i)]));
    return grid;
}

// The overlay is drawn on a transparent image rather than over a key colour,
// so no mark colour can ever vanish.
QImage TPalettePanel::OverlayImage(const TPalette &palette, const std::array<uint8_t, 256> *used, int mode, int primary,
                                   int secondary)
{
    QImage overlay(GridSize, GridSize, QImage::Format_ARGB32_Premultiplied);
    // Needed because the cells the checker leaves out are not painted at all and would otherwise
    // show undefined pixels.
    overlay.fill(Qt::transparent);
    QPainter painter(&overlay);
    if (used) {
        // Built on the first call that needs it and reused by later ones.
        static const QImage checker = ToQImage(Checker12());
        for (int i = 0; i < 256; ++i)
            if (CoversCell(mode, (*used)[static_cast<size_t>(i)] != 0))
                painter.drawImage(CellOrigin(i), checker);
    }
    // The marks come after the checker so that they stay visible on covered cells. When both
    // indices are the same, cross and square share one cell and one colour.
    DrawCross(painter, CellOrigin(primary), ToQColor(MarkColour(palette[static_cast<size_t>(primary)])));
    DrawSquare(painter, CellOrigin(secondary), ToQColor(MarkColour(palette[static_cast<size_t>(secondary)])));
    return overlay;
}

// --- state -----------------------------------------------------------------------

TPalette TPalettePanel::CurrentRenderPalette() const
{
    const TSHP *sprite = m_document.Sprite();
    // A sprite without frames has no frame to build a palette for, so it is treated like no
    // sprite.
    if (!sprite || sprite->FrameCount() == 0)
        return GreyRamp();
    TPalette palette;
    m_renderer.BuildRenderPalette(m_document.Frame(), palette);
    return palette;
}

// --- operations --------------------------------------------------------------------

void TPalettePanel::DrawPaletteImage()
{
    m_panel.PaletteImg->SetImage(GridImage(CurrentRenderPalette()));
}

void TPalettePanel::DrawPaletteOverlay()
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return; // nothing is selected before the first sprite
    const TPalette palette = CurrentRenderPalette();
    std::array<uint8_t, 256> used{};
    // Without frames there is no use of colours to count, so the checker is left out even while
    // the toggle is down.
    const bool checker = m_document.Display().PaletteOverlay && sprite->FrameCount() > 0;
    if (checker) {
        const bool allFrames = m_overlayMode == omUsedAllFrames || m_overlayMode == omUnusedAllFrames;
        // A frame of -1 asks for the colours of all frames together, as modes 1 and 3 need; modes
        // 0 and 2 pass the current frame.
        used = sprite->UsedColours(allFrames ? -1 : m_document.Frame());
    }
    // A null pointer tells OverlayImage to leave out the checker. The used table would not do,
    // since all zeros would cover every cell in modes 0 and 1.
    m_panel.PaletteOverlay->SetImage(
        OverlayImage(palette, checker ? &used : nullptr, m_overlayMode, m_primaryIndex, m_secondaryIndex));
}

void TPalettePanel::UpdateColourPanels()
{
    if (!m_document.Sprite())
        return;
    const TPalette palette = CurrentRenderPalette();
    TLeftPanel::SetSwatchColour(m_panel.LeftColPanel, ToQColor(palette[static_cast<size_t>(m_primaryIndex)]));
    TLeftPanel::SetSwatchColour(m_panel.RightColPanel, ToQColor(palette[static_cast<size_t>(m_secondaryIndex)]));
    m_panel.LeftColPanel->setToolTip(ColourInfoToolTip(m_primaryIndex, palette));
    m_panel.RightColPanel->setToolTip(ColourInfoToolTip(m_secondaryIndex, palette));
    // The marks depend on the same indices and palette as the swatches, so the overlay is redrawn
    // along with them.
    DrawPaletteOverlay();
}

// --- observing the document ---------------------------------------------------------

void TPalettePanel::SpriteReplaced()
{
    // The reset has to come before the drawing, or the swatches and marks would show the selection
    // of the previous sprite. With no sprite the grid turns to the grey ramp, while the swatches
    // and the overlay stay as they are.
    ResetSelection();
    DrawPaletteImage();
    UpdateColourPanels();
}

void TPalettePanel::FrameChanged(int frame, int previous)
{
    const TSHP *sprite = m_document.Sprite();
    // Only a change between a frame with its own palette and one without brings new colours.
    // Between frames of the same kind the grid stays valid, but the set of used colours can
    // differ, so the overlay is redrawn if it shows the checker.
    if (sprite && DrawnWithIsoPalette(*sprite, frame) != DrawnWithIsoPalette(*sprite, previous)) {
        DrawPaletteImage();
        UpdateColourPanels();
    } else if (m_document.Display().PaletteOverlay) {
        DrawPaletteOverlay();
    }
}

void TPalettePanel::DisplayChanged()
{
    // The signal also arrives for other display options; comparing with the state last seen
    // filters those out.
    if (m_document.Display().PaletteOverlay == m_overlayToggle)
        return;
    m_overlayToggle = m_document.Display().PaletteOverlay;
    DrawPaletteOverlay();
}

void TPalettePanel::ColoursChanged()
{
    DrawPaletteImage();
    UpdateColourPanels();
}

// --- selection ---------------------------------------------------------------------------

void TPalettePanel::SetSelectedIndex(int button, int index)
{
    if (index < 0 || index > 255)
        return;
    // The middle button, like any other number, gives null here and selects nothing.
    int *held = button == 0 ? &m_primaryIndex : button == 1 ? &m_secondaryIndex : nullptr;
    if (!held || *held == index)
        return;
    *held = index;
    UpdateColourPanels();
}

void TPalettePanel::ResetSelection()
{
    m_primaryIndex = LoadPrimaryIndex;
    m_secondaryIndex = LoadSecondaryIndex;
}

void TPalettePanel::SetOverlayMode(int mode)
{
    // A mode out of range keeps the stored one, and the overlay is drawn either way.
    if (mode >= omUsedSingleFrame && mode <= omUnusedAllFrames)
        m_overlayMode = mode;
    DrawPaletteOverlay();
}

int TPalettePanel::ButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 0;
    case Qt::RightButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    default:
        return -1;
    }
}

void TPalettePanel::Pick(int button, int index)
{
    if (index < 0 || index > 255 || button < 0)
        return;
    // Emitted before the selection changes, so a directly connected receiver still reads the old
    // indices from the panel. The middle button is reported too, though it selects nothing.
    emit indexPicked(index, button);
    SetSelectedIndex(button, index);
}

void TPalettePanel::OverlayMouseDown(Qt::MouseButton button, const QPoint &pos)
{
    // A click outside the grid gives cell -1 and an unknown button gives -1; Pick drops both.
    Pick(ButtonNumber(button), CellAt(pos.x(), pos.y()));
}

void TPalettePanel::SpriteImageMouseDown(Qt::MouseButton button, const QPoint &pos)
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite || sprite->FrameCount() == 0 || pos.x() < 0 || pos.y() < 0)
        return;
    // Zoomed pixels are divided back to canvas pixels: at a factor of 4, (13, 6) is canvas pixel
    // (3, 1).
    const int factor = TDocument::ZoomFactor(m_document.ZoomLevel());
    const int x = pos.x() / factor, y = pos.y() / factor;
    // The position can lie beyond the canvas, where there is no pixel to read.
    if (x >= sprite->Width || y >= sprite->Height)
        return;
    Pick(ButtonNumber(button), sprite->GetPixelIndex(m_document.Frame(), x, y));
}

} // namespace korvane::viewer
