// SPDX-License-Identifier: MIT
#pragma once

#include "Bitmap.h"
#include "SpriteMap.h"

#include <QDialog>
#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane::viewer {

class TFramePlayer;
class TImageView;

// The sprite map import dialog ("Import - Sprite Map"): shows the whole
// picture and an animated preview of the frames as they would be cut, and lets
// the user confirm or correct the frame width, frame height and frame count.
// Made once with the main window and kept until exit.
//
// The caller loads a picture with LoadSpriteMap (which presets the three
// fields), shows the dialog modally, and on Accepted() cuts the sprite from
// SpriteMapBitmap() with Frames() (SpriteFromSpriteMap).
class TFrmImport_SpriteMap : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 456;
    static constexpr int ClientHeight = 347;
    static constexpr int AnimateInterval = 200; // ms

    explicit TFrmImport_SpriteMap(QWidget *parent = nullptr);

    // --- results ------------------------------------------------------------
    // Set by "Import" only; cleared each time the dialog is shown.
    bool Accepted() const { return m_accepted; }
    // The values last read from the fields (a field that is not an integer
    // keeps the value before it).
    const TSpriteMapFrames &Frames() const { return m_frames; }
    // The picture last loaded; kept until the next load.
    const TBitmap8 &SpriteMapBitmap() const { return m_bitmap; }

    // --- loading --------------------------------------------------------------
    // Loads the picture file (BMP or PNG). False, with nothing changed, when it
    // is not an 8-bit picture; the library's errors (EFileError naming the
    // file, EMemoryLimit) pass through, also with nothing changed. Then as
    // below with the file name part of fileName.
    bool LoadSpriteMap(const QString &fileName);
    // Takes bitmap as the picture: the full image shows it, the values become
    // one frame of the whole picture overridden by the ending of name
    // (SpriteMapPreset), the fields show them (without running their change
    // handler), "Import" is enabled exactly when the frames fit, and the
    // preview starts again at frame 0.
    void LoadSpriteMap(TBitmap8 bitmap, const QString &name);

    // --- events ---------------------------------------------------------------
    // Shown: Accepted := false, the preview plays. Hidden: it stops.
    void FormShow();
    void FormHide();
    // A field changed: reads the three fields; "Import" is enabled exactly when
    // FramesFit. Does nothing while LoadSpriteMap writes the fields.
    void FrameWidthChange();
    // One preview step: from frame 0 again when the counter has reached the
    // frame count; the counter's cell is shown and the counter moves on when
    // the cell lies wholly inside the picture (and the values are usable),
    // otherwise the preview is emptied and the counter stays.
    void AnimateTimerTimer();
    // "Import": Accepted := true, close (accept). "Cancel": close (reject).
    void ImportButtonClick();
    void CancelButtonClick();

    int PreviewCounter() const { return m_previewCounter; }

    QGroupBox *PreviewGroup;
    TImageView *PreviewImg;
    QGroupBox *FullImageGroup;
    TImageView *FullImage;
    QGroupBox *SettingsGroup;
    QLabel *FrameSizeLabel;
    QLineEdit *FrameWidth;
    QLabel *XLabel;
    QLineEdit *FrameHeight;
    QLabel *FrameCountLabel;
    QLineEdit *FrameCount;
    QFrame *Bevel1;
    QPushButton *ImportButton;
    QPushButton *CancelButton;
    TFramePlayer *AnimatePlayer;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void UpdateImportButton();

    bool m_accepted = false;
    bool m_editGuard = false;
    int m_previewCounter = 0;
    TSpriteMapFrames m_frames;
    TBitmap8 m_bitmap;
};

} // namespace korvane::viewer
