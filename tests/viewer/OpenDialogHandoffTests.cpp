// SPDX-License-Identifier: MIT
// The sprite the open dialog's preview loaded, handed to the main window: it
// is the load of the file as it was, and Open reads the file no more once
// the user pressed Ok.
#include "OpenDialogSupport.h"

#include "Load.h"
#include "LoadedSprite.h"
#include "MainActions.h"

#include <QtTest>

using namespace korvane::viewer;

class OpenDialogHandoffTests : public QObject {
    Q_OBJECT

private slots:
    void TakenSpriteIsTheLoad_data();
    void TakenSpriteIsTheLoad();
    void NothingToTake();
    void OpenReadsNoMoreAfterOk_data();
    void OpenReadsNoMoreAfterOk();
};

namespace {

// A TS/RA2 file with an EXTRA block (its own palette, every entry grey 0x30,
// RA2, Cameo) after the frames of MakeSpriteFile.
std::vector<uint8_t> SpriteFileWithExtra()
{
    std::vector<uint8_t> bytes = MakeSpriteFile(8, 8, 4);
    std::vector<uint8_t> extra(778, 0x30);
    extra[768] = static_cast<uint8_t>(ToIndex(RA2));
    extra[769] = static_cast<uint8_t>(ToIndex(stCameo));
    extra[770] = extra[771] = extra[772] = 0;
    const char text[] = "EXTRA";
    std::copy(text, text + 5, extra.begin() + 773);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return bytes;
}

// The fixture of these tests: palettes for TD and TS, a plain sprite file
// and one with its own palette, game and type.
struct THandoffFolder {
    TDataFixture Data;
    THandoffFolder()
    {
        Data.AddPalette(QStringLiteral("TD/temperat.pal"), 11);
        Data.AddPalette(QStringLiteral("TS/unittem.pal"), 22);
        Data.AddPalette(QStringLiteral("RA2/cameo.pal"), 33);
        Data.AddFile(QStringLiteral("SHPs/plain.shp"), MakeSpriteFile(8, 8, 4));
        Data.AddFile(QStringLiteral("SHPs/own.shp"), SpriteFileWithExtra());
    }
};

void ExpectSameLoad(const TLoadResult &taken, const TLoadResult &read)
{
    QVERIFY(taken.Sprite == read.Sprite);
    QCOMPARE(taken.Format, read.Format);
    QVERIFY(taken.Warnings == read.Warnings);
}

// Dialogs whose open dialog, once "Ok" is pressed in it, has the file
// removed, so that Open can only show what the dialog read; or, with
// DialogKeepsNothing, whose dialog has nothing to hand over.
class TRemovingDialogs : public TFakeDialogs {
public:
    bool DialogKeepsNothing = false;
    TLoadResult Before; // the file's load, read before it is removed

    bool ExecOpenDialog(TFrmOpen &dialog) override
    {
        const bool accepted = TFakeDialogs::ExecOpenDialog(dialog);
        Before = LoadFromFile(ToLibraryPath(PathToOpen));
        if (DialogKeepsNothing)
            dialog.TakeSelectedSprite();
        else
            QFile::remove(PathToOpen);
        return accepted;
    }
};
using TRemovingWindow = TTestWindowOf<TRemovingDialogs>;

} // namespace

void OpenDialogHandoffTests::TakenSpriteIsTheLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("game"); // pressed in the preview; -1: untouched
    QTest::addColumn<int>("type"); // chosen in the preview; -1: untouched
    QTest::newRow("plain, untouched") << "plain.shp" << -1 << -1;
    QTest::newRow("plain, game and type changed") << "plain.shp" << int(TD) << int(stUnit);
    QTest::newRow("own palette, game changed") << "own.shp" << int(TS) << -1;
    QTest::newRow("own palette, type changed") << "own.shp" << -1 << int(stAnimation);
}

void OpenDialogHandoffTests::TakenSpriteIsTheLoad()
{
    QFETCH(QString, file);
    QFETCH(int, game);
    QFETCH(int, type);
    THandoffFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    dialog.SelectRow(dialog.RowOf(file));
    if (game >= 0)
        dialog.Preview->PreviewGameButtons()[static_cast<size_t>(game)]->click();
    if (type >= 0)
        dialog.Preview->PreviewTypeBox->setCurrentIndex(type);
    // The preview draws with the palette of what it shows...
    const TPalette shown = dialog.Preview->PreviewPalette();
    QVERIFY(dialog.Preview->PreviewSprite());

    std::optional<TLoadedSprite> taken = dialog.TakeSelectedSprite();
    QVERIFY(taken);
    QCOMPARE(taken->Path, dialog.SelectedPath());
    // ... and hands over the file as the library reads it.
    const TLoadResult read = LoadFromFile(ToLibraryPath(dialog.SelectedPath()));
    ExpectSameLoad(taken->Loaded, read);
    if (game >= 0 || !read.Sprite.EmbeddedPalette)
        QVERIFY(shown != read.Sprite.Palette);
    // Once: then the preview has nothing of the file.
    QVERIFY(!dialog.TakeSelectedSprite());
    QVERIFY(!dialog.Preview->PreviewSprite());
    // Selected again, the file is loaded again and can be taken again.
    dialog.SelectRow(-1);
    dialog.SelectRow(dialog.RowOf(file));
    QVERIFY(dialog.TakeSelectedSprite());
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogHandoffTests::NothingToTake()
{
    THandoffFolder folder;
    QDir(folder.Data.Path(QStringLiteral("SHPs"))).mkpath(QStringLiteral("Sub"));
    folder.Data.AddFile(QStringLiteral("SHPs/big.shp"), MakeSpriteFile(1024, 1024, 1));
    TTestOpenDialog dialog(folder.Data.Folders());
    QVERIFY(!dialog.TakeSelectedSprite()); // nothing selected
    dialog.SelectRow(dialog.RowOf(QStringLiteral("Sub")));
    QVERIFY(!dialog.TakeSelectedSprite()); // a folder
    dialog.SetPixelMemoryLimit(256 * 1024);
    dialog.SelectRow(dialog.RowOf(QStringLiteral("big.shp")));
    QVERIFY(!dialog.TakeSelectedSprite()); // its load failed
    // The showing clears the selection, and with it what could be taken.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("plain.shp")));
    dialog.FormShow();
    QVERIFY(!dialog.TakeSelectedSprite());
}

void OpenDialogHandoffTests::OpenReadsNoMoreAfterOk_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("dialogKeepsNothing");
    QTest::newRow("taken from the dialog, file gone after Ok") << "plain.shp" << false;
    QTest::newRow("own palette, file gone after Ok") << "own.shp" << false;
    QTest::newRow("dialog has none: read once by the window") << "plain.shp" << true;
}

void OpenDialogHandoffTests::OpenReadsNoMoreAfterOk()
{
    QFETCH(QString, file);
    QFETCH(bool, dialogKeepsNothing);
    THandoffFolder folder;
    TRemovingWindow window(folder.Data.Folders());
    window.Dialogs.DialogKeepsNothing = dialogKeepsNothing;
    window.Dialogs.PathToOpen = folder.Data.Path(QStringLiteral("SHPs/") + file);
    window.Actions().Open->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    QCOMPARE(QFileInfo::exists(window.Dialogs.PathToOpen), dialogKeepsNothing);
    const TSHP *sprite = window.Document().Sprite();
    QVERIFY(sprite);
    QVERIFY(sprite->Frames == window.Dialogs.Before.Sprite.Frames);
    QCOMPARE(sprite->Width, window.Dialogs.Before.Sprite.Width);
    QCOMPARE(window.Document().File().FileName, ToLibraryPath(window.Dialogs.PathToOpen));
    QCOMPARE(window.Document().File().Format, window.Dialogs.Before.Format);
    QVERIFY(window.Document().File().FromFile);
    // The game and type the dialog's preview showed.
    QCOMPARE(ToIndex(sprite->Game), window.OpenDialog().PressedGame());
    QCOMPARE(ToIndex(sprite->SpriteType), window.OpenDialog().SelectedType());
}

QTEST_MAIN(OpenDialogHandoffTests)
#include "OpenDialogHandoffTests.moc"
