// SPDX-License-Identifier: MIT
#pragma once

#include "FileActionHandler.h"
#include "FormMain.h"
#include "FormSaveOptions.h"
#include "FrameView.h"
#include "LookPresenter.h"
#include "MainDialogs.h"
#include "PalettePanel.h"
#include "SHP.h"
#include "TestSupport.h"
#include "ViewActionHandler.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QStyle>

#include <functional>
#include <memory>
#include <optional>

using namespace korvane;
using namespace korvane::viewer;

// Sets an application style for as long as it lives, then puts the one
// before back.
class TStyleScope {
public:
    explicit TStyleScope(const QString &key) : m_before(QApplication::style()->name()) { QApplication::setStyle(key); }
    ~TStyleScope() { QApplication::setStyle(m_before); }
    TStyleScope(const TStyleScope &) = delete;
    TStyleScope &operator=(const TStyleScope &) = delete;

private:
    QString m_before;
};

// A data folder tree (palette/, Backgrounds/, SHPs/, cscheme/) in a fresh
// temporary folder, made empty; the library's palette folder points into it
// for as long as it lives.
class TDataFixture {
public:
    TDataFixture();
    ~TDataFixture();

    TDataFolders Folders() const { return TDataFolders::Below(Root()); }
    QString Root() const;
    QString Path(const QString &relative) const { return Root() + QLatin1Char('/') + relative; }

    // Writes a palette file below palette/ whose entry 1 is grey `marker`
    // (6-bit, 0 to 63) and whose other entries are a colour ramp.
    void AddPalette(const QString &relative, int marker);
    // Writes a picture below Backgrounds/.
    void AddBackground(const QString &fileName, const QImage &picture);
    // Writes bytes into a file below the root; returns its path.
    QString AddFile(const QString &relative, const std::vector<uint8_t> &bytes);

private:
    TTempDir m_dir;
};

// The marker of the palette file a sprite's palette came from: entry 1's red
// divided by 4 (see TDataFixture::AddPalette).
int PaletteMarker(const TSHP &sprite);

// The dialogs of a main window that shows no modal dialog: it collects the
// error messages and notices, and answers every question with what the test
// preset. A test derives from it to answer the other dialogs its own way.
class TFakeDialogs : public TMainDialogs {
public:
    QStringList Errors;
    QStringList Messages;
    QStringList Questions;                         // yes/no questions asked
    bool Answer = false;                           // the answer to every yes/no question
    QStringList SaveQuestions;                     // the names "Save changes to NAME?" asked about
    TSaveAnswer SaveAnswer = TSaveAnswer::Discard; // the answer to it
    QStringList ArchiveSaveQuestions;              // the archives "Save into ARCHIVES?" asked about
    TArchiveSaveAnswer ArchiveSaveAnswer = TArchiveSaveAnswer::IntoArchive;
    QString ArchiveToOpen;                   // File > Open Archive's answer (empty: cancelled)
    QString PathToOpen;                      // the open dialog's answer; empty cancels
    QString PathToSave;                      // the save dialog's answer; empty cancels
    QStringList SavePresets;                 // the names the save dialog was preset with
    QList<int> SaveLayoutPresets;            // the layouts (ToIndex) whose filter it had selected
    std::optional<TFileFormat> LayoutToSave; // the filter chosen in it; none keeps the preset
    std::optional<uint32_t> ColourToChoose;  // the colour dialog's answer; none cancels
    QList<uint32_t> ColourDialogStarts;      // the colours it started from
    // The Save Options dialog, run for real (exec): once it shows,
    // OnSaveOptions runs (set controls there), then "Save" is clicked when
    // AcceptSaveOptions, else "Cancel".
    std::function<void(TFrmSaveOptions &)> OnSaveOptions;
    bool AcceptSaveOptions = true;
    int SaveOptionsShown = 0;

    void ShowError(const QString &text) override { Errors << text; }
    void ShowMessage(const QString &text) override { Messages << text; }
    bool AskYesNo(const QString &text) override
    {
        Questions << text;
        return Answer;
    }
    TSaveAnswer AskSaveChanges(const QString &name) override
    {
        SaveQuestions << name;
        return SaveAnswer;
    }
    QString AskArchiveOpenName(const QString &) override { return ArchiveToOpen; }
    TArchiveSaveAnswer AskSaveIntoArchive(const QString &archives) override
    {
        ArchiveSaveQuestions << archives;
        return ArchiveSaveAnswer;
    }
    // The real open dialog, answered without showing it: the file of
    // PathToOpen selected and "Ok", or "Cancel" when it is empty.
    bool ExecOpenDialog(TFrmOpen &dialog) override;
    QString AskSaveFileName(const QString &preset, const QString &, TFileFormat &layout) override
    {
        SavePresets << preset;
        SaveLayoutPresets << ToIndex(layout);
        if (LayoutToSave)
            layout = *LayoutToSave;
        return PathToSave;
    }
    bool ExecSaveOptions(TFrmSaveOptions &dialog) override;
    std::optional<uint32_t> AskColour(uint32_t initial) override
    {
        ColourDialogStarts << initial;
        return ColourToChoose;
    }
    // The other dialogs are cancelled.
    std::optional<TSpriteMapTarget> AskSpriteMapSaveName(const QString &, const QString &) override
    {
        return std::nullopt;
    }
    QString AskSpriteMapOpenName(const QString &) override { return {}; }
    bool ExecImportSpriteMap(TFrmImport_SpriteMap &) override { return false; }
    void ExecColourSwitcher(TFrmColourSwitcher &) override {}
    QString AskAnimationSaveName(const QString &, const QString &) override { return {}; }
    std::optional<TFramesTarget> AskFramesSaveName(const QString &, const QString &) override { return std::nullopt; }
};

// A main window over fake dialogs of type D (Dialogs), which answer every
// question without a screen.
template <class D> class TTestWindowOf : public TFrmMain {
public:
    explicit TTestWindowOf(const TDataFolders &folders)
        : TFrmMain(folders, std::make_unique<D>()), Dialogs(static_cast<D &>(MainDialogs()))
    {
    }
    D &Dialogs;
};
using TTestWindow = TTestWindowOf<TFakeDialogs>;

// A sprite of count frames of width x height built in memory. Every frame's
// box is the whole canvas (so Pixels index the canvas); frame f is filled
// with palette index 1 + f, except that pixel (0, 0) of each frame stays 0
// (transparent).
TSHP MakeSprite(int width, int height, int count, TGame game = TS, TSpriteType type = stUnit);

// A TS/RA2 file of count raw frames, every pixel of frame f index 1 + f.
std::vector<uint8_t> MakeSpriteFile(int width, int height, int count);
// A TS/RA2 file of two frames whose boxes are the whole 65535 x 65535 canvas,
// each with data: their pixels pass the pixel memory limit of any load
// (EMemoryLimit).
std::vector<uint8_t> HugeSpriteFile();

// A TS/RA2 file of 33 bytes whose one frame is a 1 x 1 box on a 65535 x 65535
// canvas: it loads, but a picture of its canvas passes any pixel memory limit.
std::vector<uint8_t> HugeCanvasFile();

// The colour of image pixel (x, y) with straight alpha.
QColor PixelAt(const QImage &image, int x, int y);
