// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

#include <QObject>

#include <memory>

namespace korvane::viewer {

// The toggles of the View menu that change how the sprite on screen is drawn.
struct TDisplayOptions {
    bool DrawBackground = false;     // the level background under the frame
    bool DrawShadows = false;        // the shadow frame under the frame
    bool TransparentShadows = false; // shadows blended rather than solid
    bool PaletteOverlay = false;     // the checker of the palette overlay
    bool operator==(const TDisplayOptions &) const = default;
};

// The state of the sprite on screen that the main window, its panels and its
// dialogs share: the sprite (owned), the frame shown, the zoom level and the
// display toggles. Every change goes through a setter that emits its signal,
// only when the value really changes; observers connect to the signals and
// read the state back, so none of them needs the main window.
//
// Signals are delivered directly, in the thread of the change; a handler's
// exception (a missing iso palette while drawing) reaches the code that made
// the change.
class TDocument : public QObject {
    Q_OBJECT
public:
    explicit TDocument(QObject *parent = nullptr);
    ~TDocument() override;

    // The sprite on screen; null before the first load.
    TSHP *Sprite() const { return m_sprite.get(); }
    // Takes the sprite and frees the one before; the frame and the zoom level
    // go back to 0 without their own signals. Emits spriteReplaced.
    void ReplaceSprite(std::unique_ptr<TSHP> sprite);

    // The frame shown, 0 to FrameCount - 1 (0 without a sprite).
    int Frame() const { return m_frame; }
    // Stores the frame; emits frameChanged(frame, previous) when it differs.
    // The caller keeps the frame in range.
    void SetFrame(int frame);

    // The zoom level, 0 to 10; the picture is drawn ZoomFactor(level) times
    // its size.
    int ZoomLevel() const { return m_zoomLevel; }
    static int ZoomFactor(int level) { return level == 0 ? 1 : 2 * level; }
    // Stores the level; emits zoomChanged(level) when it differs.
    void SetZoomLevel(int level);

    const TDisplayOptions &Display() const { return m_display; }
    // Stores the toggles; emits displayChanged when any of them differs.
    void SetDisplay(const TDisplayOptions &display);

    // Tells the observers that the colours the sprite is drawn with changed
    // in place (palette, side colour, luminosity, game or type). Emits
    // coloursChanged.
    void NotifyColoursChanged();

signals:
    void spriteReplaced(TSHP *sprite);
    void frameChanged(int frame, int previous);
    void zoomChanged(int level);
    void displayChanged();
    void coloursChanged();

private:
    std::unique_ptr<TSHP> m_sprite;
    int m_frame = 0;
    int m_zoomLevel = 0;
    TDisplayOptions m_display;
};

// Whether frame of sprite is drawn with its own palette: frame 3 of the iso
// building types.
bool DrawnWithIsoPalette(const TSHP &sprite, int frame);

// A pointer-like view of a document's sprite for code that reads and changes
// the sprite in place. It never owns or replaces the sprite: that is
// TDocument::ReplaceSprite.
class TSpriteView {
public:
    explicit TSpriteView(const TDocument &document) : m_document(document) {}
    TSHP *get() const { return m_document.Sprite(); }
    TSHP *operator->() const { return m_document.Sprite(); }
    TSHP &operator*() const { return *m_document.Sprite(); }
    explicit operator bool() const { return m_document.Sprite() != nullptr; }

private:
    const TDocument &m_document;
};

} // namespace korvane::viewer
