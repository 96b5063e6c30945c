// SPDX-License-Identifier: MIT
#pragma once

#include "CScheme.h"
#include "SHP.h"
#include "TDSave.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <vector>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QUndoStack;

namespace korvane::viewer {

// The frames a change of pixels touched: every frame (the frame count or the
// canvas changed), or the stored frames listed. A view redraws only those.
struct TChangedFrames {
    bool All = true;
    std::vector<int> Frames; // ascending, when not All

    static TChangedFrames Every() { return {}; }
    static TChangedFrames Only(std::vector<int> frames) { return {false, std::move(frames)}; }
    bool Contains(int f) const { return All || std::binary_search(Frames.begin(), Frames.end(), f); }
};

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
// defaults describe a sprite made in memory. Whether the sprite differs from
// its file is the document's (TDocument::IsModified), not the record's.
struct TSpriteFile {
    // The file the sprite was loaded from or last saved as; "unknown.shp"
    // for a sprite made in memory.
    std::string FileName = "unknown.shp";
    // The layout the load found, or the one the last save wrote: the layout
    // the sprite is saved in unless the user picks another. ffTS for a
    // sprite made in memory; ffNone: a sprite without a layout to write.
    TFileFormat Format = ffTS;
    bool FromFile = false; // read from or written to FileName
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

// The game, type and palette of a sprite: what the game buttons, the type
// list and the palette list show and change.
struct TSpriteLook {
    TGame Game = TD;
    TSpriteType SpriteType = stAnimation;
    TPalette Palette{};
    std::string PaletteName; // as TSpriteFile::PaletteName
    bool operator==(const TSpriteLook &) const = default;
};

// The document of the main window: the sprite on screen (owned as a value;
// everyone else reads it through a const pointer), what is known of its file
// (TSpriteFile), the history of its changes, the frame shown, the zoom level
// and the display toggles.
//
// Every change that alters what Save would write is a command on the undo
// stack (UndoStack): a recolour, a replacement (a sprite-map import, a test
// sprite) and a change of game, type or palette while the file keeps them
// (a sprite with an embedded palette, whose EXTRA block holds all three).
// The stack's clean state is the saved state: IsModified follows it, so
// undoing back to the saved sprite makes it unmodified again. The view state
// (frame, zoom, display toggles, and how a view draws: side colour,
// luminosity) is set directly and never enters the history.
//
// Observers connect to the signals and read the state back, so none of them
// needs the main window. A new sprite is announced once, complete, by
// spriteReplaced: after a load, a replacement and the undo or redo of one.
// Signals are delivered directly, in the thread of the change; a handler's
// exception (a missing iso palette while drawing) reaches the code that made
// the change.
class TDocument : public QObject {
    Q_OBJECT
public:
    // How many steps the history keeps; older ones are dropped. With the
    // commands' packed frames this keeps the history of a 65534-frame test
    // sprite within HistoryBudget (bench/UndoHistoryBench.cpp measures it).
    static constexpr int UndoLimit = 32;
    static constexpr uint64_t HistoryBudget = uint64_t(256) << 20;

    explicit TDocument(QObject *parent = nullptr);
    ~TDocument() override;

    // The sprite on screen; null before the first sprite (or after undoing
    // the replacement that brought the first one). The sprite stays at the
    // same address from one change to the next.
    const TSHP *Sprite() const { return m_sprite ? &*m_sprite : nullptr; }

    // Starts afresh with a sprite and its file record, the old ones and the
    // history dropped (a file opened, a sprite handed over): the frame and
    // the zoom level go back to 0 without their own signals. The document
    // starts unmodified when the sprite came from its file (file.FromFile),
    // modified otherwise (a sprite made in memory was never saved). Emits
    // spriteReplaced.
    void ReplaceSprite(TSHP sprite, TSpriteFile file = {});

    // --- commands (each one step of the history) -----------------------------
    // Puts a sprite and its file record in place of the ones before as one
    // step named name ("Import Sprite Map"); undoing it brings the old ones
    // back. Emits spriteReplaced, as its undo and redo do.
    void PushReplacement(TSHP sprite, TSpriteFile file, const QString &name);
    // Recolours every frame through scheme (RecolourSprite) as the step
    // "Recolour". Emits pixelsChanged (undo and redo as well). Nothing
    // without a sprite.
    void Recolour(const TCScheme &scheme);
    // Gives the sprite a new game, type and palette: a step named name when
    // the file keeps them (EmbeddedPalette), else set directly. Emits
    // lookChanged (undo and redo as well). Nothing without a sprite or when
    // look is the sprite's own.
    void SetLook(const TSpriteLook &look, const QString &name);
    TSpriteLook Look() const;
    // Any other change of the sprite, made by change on the sprite in place,
    // as one step named name. The step keeps the frames that differ before
    // and after (packed) and the other fields; change must not throw after
    // it has begun to change the sprite. Emits pixelsChanged (undo and redo
    // as well), and lookChanged when game, type or palette changed. With a
    // paletteName the change gives the sprite the colours of that palette
    // file (as TSpriteFile::PaletteName): the file record takes the name and
    // paletteNamed follows the other signals (undo puts the name before back
    // and emits it too).
    void Edit(const QString &name, const std::function<void(TSHP &)> &change,
              std::optional<std::string> paletteName = std::nullopt);
    // The same for a sprite made elsewhere (the result of an operation run on
    // a working copy): it takes the place of the sprite, which moves into
    // the step rather than being copied.
    void EditTo(const QString &name, TSHP result, std::optional<std::string> paletteName = std::nullopt);
    // A change made in place that keeps the frame count and touches only
    // the stored frames listed (a flip or a shift of a range, a reverse, a
    // conversion to another palette), as one step named name that keeps
    // those frames before and after and the sprite's fields: its memory and
    // time follow those frames, not the sprite. change runs at once; when it
    // throws, the sprite must be as it was (the library's operations check
    // everything before they change anything), no step is made and the
    // error passes on. EAssertionFailed when change altered the frame count.
    // Signals and paletteName as Edit. Nothing without a sprite.
    void EditFrames(const QString &name, std::vector<int> frames, const std::function<void(TSHP &)> &change,
                    std::optional<std::string> paletteName = std::nullopt);
    // Whether a change of game, type or palette alters what Save writes.
    bool LookIsSaved() const { return m_sprite && m_sprite->EmbeddedPalette; }

    // The history. The window's Undo and Redo act on it.
    QUndoStack &UndoStack() const { return *m_undoStack; }
    // Whether the sprite differs from what was last read or saved: the
    // history is away from its clean state.
    bool IsModified() const;
    // Records a completed save: the record of the file written, the sprite
    // unmodified from here. Emits fileChanged.
    void RecordSave(TSpriteFile file);
    // Marks the sprite modified in a way no undo reaches back from.
    void MarkModified();

    // The file record of the sprite on screen (the defaults without one). A
    // save goes through RecordSave, a step of the history through its
    // commands.
    TSpriteFile &File() { return m_file; }
    const TSpriteFile &File() const { return m_file; }

    // --- view state --------------------------------------------------------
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
    // (side colour, luminosity, a palette set by a view). Emits coloursChanged.
    void NotifyColoursChanged();

signals:
    // A new sprite, complete (null: the document has none now).
    void spriteReplaced(const TSHP *sprite);
    // Pixels of the sprite changed in place (a drawing step, a recolour, a
    // Frames-menu step, their undo and redo): the frames named, or every
    // frame when the frame count or the canvas changed.
    void pixelsChanged(const TChangedFrames &frames);
    // The game, type or palette of the sprite changed.
    void lookChanged();
    // The sprite took the colours of the palette file File().PaletteName
    // names (Convert to Palette, its undo and redo).
    void paletteNamed();
    // IsModified changed, or the file record after a save.
    void modifiedChanged(bool modified);
    void fileChanged();
    void frameChanged(int frame, int previous);
    void zoomChanged(int level);
    void displayChanged();
    void coloursChanged();

private:
    // The commands change the sprite in place and announce what they did.
    friend class TSpriteCommand;
    TSHP &EditSprite() { return *m_sprite; }
    // Exchanges the sprite (or none) and the file record with the ones
    // given; the frame and the zoom level go back to 0.
    void SwapSprite(std::optional<TSHP> &sprite, TSpriteFile &file);

    std::optional<TSHP> m_sprite;
    TSpriteFile m_file;
    QUndoStack *m_undoStack;
    int m_frame = 0;
    int m_zoomLevel = 0;
    TDisplayOptions m_display;
};

// Whether frame of sprite is drawn with its own palette: frame 3 of the iso
// building types.
bool DrawnWithIsoPalette(const TSHP &sprite, int frame);

} // namespace korvane::viewer
