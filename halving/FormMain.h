// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace korvane::halving {

// Bisectra's one window: a file field with "Browse", the compression mode,
// "Has Shadows" and "Go!", which halves the frames of the file and writes the
// result beside it. The window holds no unsaved state (the result is
// written as "Go!" runs), so closing it asks nothing. Every handler calls a
// plain method below; tests call those
// and replace the message boxes and the file dialog through the virtual seams.
//
// The client area is 624 x 237. Layouts place the controls: the file field
// and "Go!" stretch with the window's width, "Browse" keeps its distance to
// the right edge and "Go!" its distance to the bottom edge; the compression
// group and "Has Shadows" stay where they are.
class TFrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TFrmMain(QWidget *parent = nullptr);

    // Captions and messages of the window.
    static const QString Caption;       // "Bisectra (TM)"
    static const QString TDRefusedText; // Browse chose a TD/RA1 file
    static const QString DoneText;      // "Done!"

    // The controls; the window owns them.
    QLineEdit *FilenameEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QGroupBox *CompressionMode = nullptr; // items 0 to 3 are the writer's modes
    QCheckBox *HasShadowsCheck = nullptr;
    QPushButton *GoButton = nullptr;
    QFileDialog *OpenDialog = nullptr; // not part of the window's face

    // The selected compression item, 0 to 3.
    int CompressionIndex() const;
    void SetCompressionIndex(int index);

    // Whether "Go!" may run for this text: its extension, lower-cased, is
    // ".shp" and a file (not a folder) of that name exists.
    static bool CanHalve(const QString &fileName);

    // Enables "Go!" exactly when CanHalve(FilenameEdit's text).
    void FilenameEditChange();

    // The file named on the command line ("bisectra FILE"): goes into the
    // field as a typed name would, made absolute; an empty name changes
    // nothing.
    void SetStartFile(const QString &fileName);

    // What "Browse" does with the file chosen in OpenDialog: a TD/RA1 file is
    // refused with TDRefusedText and the field keeps its text; any other
    // file goes into the field. A file that cannot be opened shows the error.
    void BrowseChosen(const QString &fileName);

    // The folder "Browse" starts in: beside the file named in the field
    // when its folder exists, else where the dialog was last left (the
    // user's home folder at first).
    QString BrowseFolder() const;

    struct THalveOutcome {
        bool Succeeded = false;
        QString OutputName; // the file written, when Succeeded
        QString Message;    // DoneText, or the error shown
    };
    // What "Go!" does: halves the file named in the field with the chosen
    // mode and shadow setting, under a wait cursor, then shows DoneText or
    // the error. Never throws; a failure writes nothing.
    THalveOutcome Halve();

protected:
    // Shows OpenDialog; the chosen file, or nothing when cancelled.
    virtual std::optional<QString> ChooseFile();
    // A plain message box with an OK button.
    virtual void ShowMessage(const QString &text);
    // An error box; the program goes on.
    virtual void ShowError(const QString &text);

private:
    void BrowseButtonClick();
    void GoButtonClick();
    void CreateControls();
    void BuildLayout();

    QButtonGroup *m_compressionItems = nullptr;
};

} // namespace korvane::halving
