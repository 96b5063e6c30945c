// SPDX-License-Identifier: MIT
#pragma once

#include "Repalette.h"
#include "SHP.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace korvane::viewer {

class TImageView;

// Palette > Convert to Palette...: the target game and a palette of the
// window's palette list, the current frame before and after the conversion
// side by side, and the mapping report (merged indices, the largest colour
// error, colours without a close match). The conversion is RepaletteSprite;
// Converted() is the plain method the window and the tests call.
class TFrmConvertPalette : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConvertPalette(QWidget *parent = nullptr);

    // Readies the dialog for frame of sprite (kept by pointer while the
    // dialog is used): the palette list (names below paletteFolder, which
    // ends in "/"), the game preset to the sprite's, no palette chosen.
    void Prepare(const TSHP &sprite, int frame, const QString &paletteFolder, const QStringList &palettes);
    // Chooses the target: game and a palette of the list by name; refreshes
    // the preview and the report. Unknown names choose nothing.
    void SetTarget(TGame game, const QString &paletteName);

    TGame TargetGame() const;
    QString TargetPaletteName() const;
    // The palette file chosen, read (ESpriteError when it can't be read or
    // none is chosen).
    TPalette TargetPalette() const;
    // The sprite converted to the target, with the mapping's report.
    TSHP Converted(TRepaletteReport *report = nullptr) const;
    // The report as the dialog shows it.
    static QString ReportText(const TRepaletteReport &report);
    QString ShownReport() const;
    // The pictures of the preview (null before a palette is chosen).
    QImage BeforeImage() const;
    QImage AfterImage() const;
    // The two views, which scale their pictures to fit, proportions kept.
    const TImageView &BeforeView() const { return *m_before; }
    const TImageView &AfterView() const { return *m_after; }

private:
    void Refresh();

    const TSHP *m_sprite = nullptr;
    int m_frame = 0;
    QString m_paletteFolder;
    QComboBox *m_game = nullptr;
    QComboBox *m_palette = nullptr;
    TImageView *m_before = nullptr;
    TImageView *m_after = nullptr;
    QPlainTextEdit *m_report = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace korvane::viewer
