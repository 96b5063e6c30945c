// SPDX-License-Identifier: MIT
#pragma once

#include "PNGHelpers.h"
#include "RenderImport.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace korvane::viewer {

// File > Import Frames...: 3D renders with their shadows in the alpha channel
// (a folder of PNG files, or an RGB Aseprite file) made into a sprite, as
// korvane-cli's import --shadows-from-alpha does (SpriteFromRenders): the
// game and type, the palette (a file of any palette format, or the automatic
// choice), the alpha threshold, shadow floor and darkness limit, with a
// before/after preview of one frame and the pixels each frame gave its body,
// its shadow and transparency.
//
// The work is in plain methods that tests call without showing the dialog:
// LoadSource reads the pictures, the setters stand for the controls,
// Preview and Import run the library.
class TFrmImportFrames : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImportFrames(QWidget *parent = nullptr);

    // Fills the choices from the sprite on screen (game and type; TS unit
    // without one) and the palette folder of the automatic choice; the limits
    // keep what they were.
    void Prepare(TGame game, TSpriteType type, const QString &paletteFolder);
    // Reads the pictures of a folder (its PNG files in natural order) or an
    // RGB Aseprite file; the preview shows its first frame. Returns the
    // problem ("" when it was read); the pictures are then none.
    QString LoadSource(const QString &path);
    int PictureCount() const { return static_cast<int>(m_pictures.size()); }

    // The controls, for the tests and the handler.
    void SetGame(TGame game);
    void SetSpriteType(TSpriteType type);
    void SetPaletteFile(const QString &path); // empty: the automatic choice
    void SetSplit(const TShadowSplitOptions &split);
    void SetPreviewFrame(int frame);
    TRenderImportOptions Options() const; // reads the palette file; its errors pass through

    // The picture of the preview frame (before), the sprite frame the import
    // makes of it drawn over its shadow (after), and the counts of every
    // frame; updated by every change of the controls (Preview).
    const QImage &BeforeImage() const { return m_before; }
    const QImage &AfterImage() const { return m_after; }
    QString CountsText() const;
    // Runs the import of the preview frame alone; a problem (a type without
    // shadow frames, an unreadable palette) is shown instead of the after
    // picture and returned.
    QString Preview();
    // The sprite of every picture (SpriteFromRenders with Options).
    TRenderImport Import() const;

private:
    void BrowseFolder();
    void BrowseAseprite();
    void BrowsePalette();

    std::vector<TPNGImage> m_pictures;
    std::vector<TShadowSplitCounts> m_counts; // of every frame, once computed
    QString m_paletteFolder;
    QImage m_before, m_after;
    bool m_updating = false;

    QLineEdit *m_source;
    QComboBox *m_game;
    QComboBox *m_type;
    QLineEdit *m_palette;
    QSpinBox *m_threshold;
    QSpinBox *m_floor;
    QSpinBox *m_darkness;
    QSpinBox *m_frame;
    QLabel *m_beforeLabel;
    QLabel *m_afterLabel;
    QLabel *m_countsLabel;
    QLabel *m_problemLabel;
};

} // namespace korvane::viewer
