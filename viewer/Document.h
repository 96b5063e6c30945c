// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"
#include "TDSave.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::viewer {

// The toggles of the View menu that change how the sprite on screen is drawn.
struct TDisplayOptions {
    bool DrawBackground = false;     // the level background under the frame
    bool DrawShadows = false;        // the shadow frame under the frame
    bool TransparentShadows = false; // shadows blended rather than solid
    bool PaletteOverlay = false;     // the checker of the palette overlay
    bool operator==(const TDisplayOptions &) const = default;
};

// What the window knows of the sprite on screen besides the sprite itself:
// where it came from, what the load found and how it was last saved. The
// defaults describe a sprite made in memory.
struct TSpriteFile {
    // The file the sprite was loaded from or last saved as; "unknown.shp"
    // for a sprite made in memory.
    std::string FileName = "unknown.shp";
    // The layout the load found, or the one the last save wrote: the layout
    // the sprite is saved in unless the user picks another. ffTS for a
    // sprite made in memory; ffNone: a sprite without a layout to write.
    TFileFormat Format = ffTS;
    bool FromFile = false; // read from or written to FileName
    bool Saved = false;    // nothing changed since FileName was read or written
    // The writer options of the last completed save in either layout.
    TCompression Compression = cmAuto;
    uint16_t ForceFlags = 0;
    TTDSaveMode TDMode = tdsDeltas;
    // The palette file the automatic choice found, below the palette folder
    // ("TS/unittem.pal"); empty when it found none or did not run. A palette
    // picked by hand leaves it as it was.
    std::string PaletteName;
    // The damage the load found (TLoadResult::Warnings); empty for a sound
    // file and a sprite made in memory.
    std::vector<TLoadWarning> Warnings;
};

// The document of the main window: the sprite on screen (owned as a value),
// what is known of its file (TSpriteFile), the frame shown, the zoom level
// and the display toggles. How the sprite is drawn (side colour, luminosity,
// transparent shadows, palette folder) is not the document's: each view keeps
// it in its own TRenderer. Every change of the frame, zoom and toggles goes
// through a setter that emits its signal, only when the value really
// changes; observers connect to the signals and read the state back, so none
// of them needs the main window.
//
// Signals are delivered directly, in the thread of the change; a handler's
// exception (a missing iso palette while drawing) reaches the code that made
// the change.
class TDocument : public QObject {
    Q_OBJECT
public:
    explicit TDocument(QObject *parent = nullptr);
    ~TDocument() override;

    // The sprite on screen; null before the first sprite. The sprite stays
    // at the same address from one replacement to the next.
    TSHP *Sprite() { return m_sprite ? &*m_sprite : nullptr; }
    const TSHP *Sprite() const { return m_sprite ? &*m_sprite : nullptr; }
    // Takes the sprite and its file record in place of the ones before; the
    // frame and the zoom level go back to 0 without their own signals. Emits
    // spriteReplaced.
    void ReplaceSprite(TSHP sprite, TSpriteFile file = {});

    // The file record of the sprite on screen (the defaults without one). The
    // window updates it in place: a completed save, a change that makes the
    // sprite unsaved, the automatic palette choice.
    TSpriteFile &File() { return m_file; }
    const TSpriteFile &File() const { return m_file; }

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
    std::optional<TSHP> m_sprite;
    TSpriteFile m_file;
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
    explicit TSpriteView(TDocument &document) : m_document(document) {}
    TSHP *get() const { return m_document.Sprite(); }
    TSHP *operator->() const { return m_document.Sprite(); }
    TSHP &operator*() const { return *m_document.Sprite(); }
    explicit operator bool() const { return m_document.Sprite() != nullptr; }

private:
    TDocument &m_document;
};

} // namespace korvane::viewer
