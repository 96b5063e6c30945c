// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvane::viewer {

// The Save Options dialog, shown before every save: the target file name
// (changed only through "Change"), the layout written ("TS/RA2" or "TD/RA1"),
// the compression mode of that layout's writer and the hidden group of
// force-flag boxes whose sum the TS/RA2 writer ORs into every frame header.
// The compression group shows the four TS/RA2 modes or the two TD/RA1 modes
// (TDSaveModeNames), after the layout chosen. Made once with the main window;
// its controls keep their state between showings, so one save's choices are
// preset for the next (each layout keeps its own mode).
//
// The caller sets the file name and the layout and runs exec(); on
// QDialog::Accepted ("Save") it reads FileName, Layout and CompressionIndex
// with ForceFlagsValue (TS/RA2) or TDCompressionIndex (TD/RA1).
class TFrmSaveOptions : public QDialog {
    Q_OBJECT
public:
    static constexpr int ForceFlagBoxCount = 15;
    // The bit values of the force-flag boxes in their order: the left column
    // top to bottom (1, 4, 8, 16, 32), then the middle and the right one.
    static const std::array<uint16_t, ForceFlagBoxCount> ForceFlagBits;
    static const std::array<const char *, 4> CompressionCaptions;
    static const std::array<const char *, 2> LayoutCaptions; // "TS/RA2", "TD/RA1"

    explicit TFrmSaveOptions(QWidget *parent = nullptr);

    // Collects the force-flag boxes (CollectForceFlagBoxes, which may raise
    // before anything shows), then shows the dialog modally: QDialog::Accepted
    // after "Save", QDialog::Rejected after "Cancel" or closing.
    int exec() override;

    // --- results ------------------------------------------------------------
    QString FileName() const;
    void SetFileName(const QString &path);
    // The layout chosen: ffTS or ffTD. SetLayout takes ffTD for TD/RA1 and
    // ffTS for anything else, and shows that layout's compression modes.
    TFileFormat Layout() const;
    void SetLayout(TFileFormat fileFormat);
    // The selected TS/RA2 compression mode, 0 to 3.
    int CompressionIndex() const;
    void SetCompressionIndex(int mode);
    // The selected TD/RA1 mode (TTDSaveMode): 0 key frames only, 1 key
    // frames with XOR deltas; 1 when the program starts.
    int TDCompressionIndex() const;
    void SetTDCompressionIndex(int mode);
    // The sum of the bit values of the ticked boxes of the force-flag table,
    // in 16 bits.
    uint16_t ForceFlagsValue() const;

    // The label text for a compression mode and a force-flags value F:
    // "HEX: " then F and F + 2 as four upper-case hexadecimal digits, joined
    // by " or " (mode 0) or " / " (mode 1); F + 2 alone in mode 2, F alone in
    // mode 3.
    static QString ForceFlagLabelText(int mode, uint16_t flags);

    // --- events ---------------------------------------------------------------
    // Before each showing (exec runs it): fills the force-flag table with the
    // check boxes of the force-flag group in their order. Raises
    // EAssertionFailed "C <> 15" (unit "FormSaveOptions") when the group does
    // not hold exactly 15 boxes; no more than 15 are ever stored.
    void CollectForceFlagBoxes();
    // "Change": asks for a file (AskFileName); a confirmed path replaces the
    // file name, a cancel keeps it.
    void ChangeFileName();
    // Compression mode or force-flag box changed: the label shows the flag
    // values the writer will store.
    void RefreshForceFlagLabel();
    // Layout changed: the compression group shows the modes of the layout
    // chosen and hides the others.
    void ShowLayoutModes();
    // "Save" accepts the dialog, "Cancel" rejects it (QDialog::accept and
    // QDialog::reject).

    // The file question of "Change", given the current file name; returns the
    // chosen path or an empty text when cancelled. By default a file dialog
    // ("*.shp") that starts in OpenFolder and then keeps the folder last used.
    std::function<QString(const QString &current)> AskFileName;
    QString OpenFolder;

    QLabel *FilenameLabel;
    QLineEdit *FilenameEdit;
    QPushButton *ChangeButton;
    QGroupBox *LayoutGroup;
    QButtonGroup *LayoutButtons; // ids ffTS and ffTD
    QGroupBox *CompressionMode;
    QButtonGroup *CompressionButtons;                      // ids 0 to 3
    QButtonGroup *TDCompressionButtons;                    // ids 0 and 1 (TTDSaveMode)
    QGroupBox *ForceFlagsGroup;                            // hidden
    std::array<QCheckBox *, ForceFlagBoxCount> CheckBoxes; // CheckBox1 to CheckBox8, CheckBox10 to CheckBox16
    QLabel *ForceFlagLabel;
    QFrame *ButtonsRule; // the line above "Save" and "Cancel"
    QPushButton *SaveButton;
    QPushButton *CancelButton;

private:
    QString DefaultAskFileName(const QString &current);

    // Guarded pointers: a box removed from the form drops out of the table.
    std::array<QPointer<QCheckBox>, ForceFlagBoxCount> m_forceFlagBoxes{};
};

} // namespace korvane::viewer
