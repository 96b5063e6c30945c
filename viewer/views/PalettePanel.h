// SPDX-License-Identifier: MIT
#pragma once

#include "Document.h"
#include "Render.h"
#include "SHP.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>

namespace korvane::viewer {

class TLeftPanel;

// The palette panel of the main window: the 16 x 16 grid of the colours the
// current frame is drawn with, the overlay over it (the checker over used or
// unused colours, the cross on the primary and the square on the secondary
// index) and the two swatches of the selected colours with their tooltips.
//
// Cell i is 12 x 12 pixels at (12 * (i / 16), 12 * (i % 16)): the indices run
// down the columns. The grid and the overlay are 192 x 192.
//
// The panel draws into the left panel's PaletteImg, PaletteOverlay,
// LeftColPanel and RightColPanel, with the render palettes of the renderer it
// is given, which its owner keeps drawing the document's sprite (a handler of
// spriteReplaced connected before the panel is made). It observes a TDocument
// for the sprite, the frame, the zoom and the "Palette Overlay" toggle and
// never needs the main window:
//  - spriteReplaced: the selection goes back to 32 and 0, everything is drawn;
//  - frameChanged: onto or off a frame with its own palette (frame 3 of the
//    iso building types) the grid and the swatches are drawn, otherwise the
//    overlay while its toggle is down;
//  - displayChanged: the overlay, when the "Palette Overlay" toggle changed;
//  - coloursChanged: the grid, the swatches and the overlay.
// A click on a cell or a pick of the eyedropper emits indexPicked and
// selects the index. Drawing a frame's render palette may raise the renderer's errors (a
// missing iso palette); they reach the code that changed the document.
class TPalettePanel : public QObject {
    Q_OBJECT
public:
    static constexpr int CellSize = 12;
    static constexpr int GridSize = 16 * CellSize;
    // The overlay modes, the values of the overlay menu's items.
    enum TOverlayMode {
        omUsedSingleFrame = 0,   // covers the indices the current frame does not use
        omUsedAllFrames = 1,     // covers the indices no frame uses
        omUnusedSingleFrame = 2, // covers the indices the current frame uses
        omUnusedAllFrames = 3,   // covers the indices some frame uses
    };
    // Indices selected after every load.
    static constexpr int LoadPrimaryIndex = 32;
    static constexpr int LoadSecondaryIndex = 0;

    TPalettePanel(TDocument &document, TRenderer &renderer, TLeftPanel &panel, QObject *parent = nullptr);

    // --- geometry and drawing, without a window ---------------------------
    // Top-left corner of cell index (0 to 255).
    static QPoint CellOrigin(int index);
    // The cell under overlay pixel (x, y): (x / 12) * 16 + y / 12, or -1
    // outside the grid.
    static int CellAt(int x, int y);
    // Colour of the marks drawn on a cell of the colour given: with
    // s = (red + green + blue) mod 256, red (s + 128) mod 256, green 255 - s,
    // blue s.
    static TRGB MarkColour(TRGB cell);
    // "Index: 32 (0x20)" CR "RGB: (12,34,56)": the index and its colour in the
    // palette, the two lines separated by a carriage return (character 13).
    static QString ColourInfoText(int index, const TPalette &palette);
    // The same text as a tooltip: a line break in place of the carriage return,
    // so the tooltip shows two lines.
    static QString ColourInfoToolTip(int index, const TPalette &palette);
    // Entry i is grey i: the grid without a sprite.
    static TPalette GreyRamp();
    // Whether the checker covers a cell in mode given the cell's used flag.
    static bool CoversCell(int mode, bool used);
    // The 192 x 192 grid, every cell filled with its colour.
    static QImage GridImage(const TPalette &palette);
    // The 192 x 192 overlay, transparent where it shows the grid: the checker
    // over the cells that mode covers (none when used is null), then the cross
    // on primary and the square on secondary in their mark colours.
    static QImage OverlayImage(const TPalette &palette, const std::array<uint8_t, 256> *used, int mode, int primary,
                               int secondary);

    // --- state ----------------------------------------------------------------
    int OverlayMode() const { return m_overlayMode; }
    int PrimaryIndex() const { return m_primaryIndex; }
    int SecondaryIndex() const { return m_secondaryIndex; }
    // The palette the current frame is drawn with, or the grey ramp when the
    // document has no sprite (or a sprite without frames).
    TPalette CurrentRenderPalette() const;

    // --- operations -------------------------------------------------------------
    // Draws the grid of the current frame's render palette.
    void DrawPaletteImage();
    // Draws the overlay: the checker only while the "Palette Overlay" toggle
    // is down; the marks always. Nothing without a sprite.
    void DrawPaletteOverlay();
    // The two swatches with their tooltips, then the overlay. Nothing without
    // a sprite.
    void UpdateColourPanels();
    // Button 0 (left) selects the primary index, 1 (right) the secondary one,
    // 2 (middle) nothing. A changed index redraws the swatches and the
    // overlay; the index already held redraws nothing.
    void SetSelectedIndex(int button, int index);
    // Puts the selection back to 32 and 0 without drawing (a load draws after).
    void ResetSelection();
    // Overlay menu item: stores the mode (0 to 3) and draws the overlay.
    void SetOverlayMode(int mode);
    // Mouse down on the overlay at pos (overlay pixels): picks the cell under it.
    void OverlayMouseDown(Qt::MouseButton button, const QPoint &pos);
    // Mouse down on the sprite image at pos (image pixels, zoomed): picks the
    // palette index of the canvas pixel under it in the document's frame.
    // The window's eyedropper is a drawing tool (TEyedropperTool), which
    // picks through Pick with the canvas pixel the tool loop gives it.
    void SpriteImageMouseDown(Qt::MouseButton button, const QPoint &pos);
    // A pick of index (0 to 255; others are ignored) with the button number
    // given: emits indexPicked, then SetSelectedIndex.
    void Pick(int button, int index);

    // The SetSelectedIndex button of a mouse button: 0 left, 1 right,
    // 2 middle, -1 any other.
    static int ButtonNumber(Qt::MouseButton button);

signals:
    // A palette index was clicked, on the grid or as a sprite pixel, with
    // button 0 (left), 1 (right) or 2 (middle).
    void indexPicked(int index, int button);

private:
    void SpriteReplaced();
    void FrameChanged(int frame, int previous);
    void DisplayChanged();
    void ColoursChanged();

    TDocument &m_document;
    TRenderer &m_renderer;
    TLeftPanel &m_panel;
    bool m_overlayToggle = false; // the "Palette Overlay" toggle last seen
    int m_overlayMode = omUsedSingleFrame;
    int m_primaryIndex = LoadPrimaryIndex;
    int m_secondaryIndex = LoadSecondaryIndex;
};

} // namespace korvane::viewer
