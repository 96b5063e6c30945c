// SPDX-License-Identifier: MIT
// The window and the paint programs' files: Palette > Load Palette File... and
// Save Palette As... in every format, File > Export and Import > Aseprite
// File... (back equal by DiffSprites, one step of the history), and File >
// Import Frames... with its preview and counts; the menus hold the items.
#include "ArtistActionHandler.h"
#include "Document.h"
#include "FormImportFrames.h"
#include "FramePlayer.h"
#include "MainActions.h"
#include "ViewerTestSupport.h"

#include "Diff.h"
#include "Errors.h"
#include "IndexedPNG.h"
#include "PNGFile.h"
#include "Palette.h"
#include "PaletteFormats.h"

#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>
#include <QtTest>

using namespace korvane;
using namespace korvane::viewer;

namespace {

// Tests how palettes, Aseprite files and rendered frames get into and out of a sprite. Most tests
// use TFixture, which joins a document, a player and the menus to a handler without the full main
// window. A test sets the file names that the handler's dialogs will return, triggers an action,
// and then checks the collected errors, the document's sprite and its undo stack. For Import
// Frames a callback works the dialog in place of the user. The last two tests use the import
// dialog alone and a whole window.
struct TFakeDialogsHolder {
    TFakeDialogs Dialogs;
};

// The handler over a document alone: the file dialogs answer with the names
// set, the Import Frames dialog with "Import" once OnImportFrames ran.
class TTestArtistHandler : private TFakeDialogsHolder, public TArtistActionHandler {
public:
    // The base class takes a reference to the fake dialogs in its constructor. As a member of this
    // class they would not exist yet, so they sit in a base listed first, which is constructed
    // before the handler.
    TTestArtistHandler(TDocument &document, const TFramePlayer &player, QMenu *paletteMenu, TMainActions &actions,
                       QWidget *window)
        : TArtistActionHandler(
              document, TFakeDialogsHolder::Dialogs, player, paletteMenu, actions, QString(), [] { return QString(); },
              window)
    {
    }
    // Makes the dialogs of the private base reachable for the tests, which read the collected
    // errors from here.
    TFakeDialogs &Dialogs = TFakeDialogsHolder::Dialogs;
    QString PaletteToOpen, PaletteToSave, AsepriteToSave, AsepriteToOpen;
    // Runs while the dialog would be open, so a test can load a source, change settings and look
    // at the previews before the import.
    std::function<void(TFrmImportFrames &)> OnImportFrames;

protected:
    QString AskPaletteOpenName() override { return PaletteToOpen; }
    QString AskPaletteSaveName() override { return PaletteToSave; }
    QString AskAsepriteSaveName() override { return AsepriteToSave; }
    QString AskAsepriteOpenName() override { return AsepriteToOpen; }
    bool ExecImportFrames() override
    {
        // Without a callback the dialog is accepted just as it is.
        if (OnImportFrames)
            OnImportFrames(ImportFramesDialog());
        return true;
    }
};

// The window's parts the handler needs.
struct TFixture {
    // The order of the members matters: the handler refers to all the others, so it is declared
    // last, constructed last and destroyed first.
    QMainWindow Window;
    TDocument Document;
    TFramePlayer Player;
    QMenu PaletteMenu;
    TMainActions Actions;
    TTestArtistHandler Handler;
    TFixture() : Actions(&Window), Handler(Document, Player, &PaletteMenu, Actions, &Window)
    {
        TSHP sprite = MakeSprite(6, 5, 4, TS, stUnit);
        // The green value equals the index, so no two entries are the same colour. Entry 9 is (36,
        // 9, 9), exactly the body colour that WriteRender uses.
        for (int i = 0; i < 256; ++i)
            sprite.Palette[size_t(i)] = RGBTriple(uint8_t(i * 4 % 256), uint8_t(i), 9);
        Document.ReplaceSprite(sprite);
    }
};

// A render of 3 x 2 pixels: one body pixel of colour (36, 9, 9), two shadow
// pixels, three transparent ones.
void WriteRender(const QString &path)
{
    TPNGImage image;
    image.SetSize(3, 2);
    // Listed row by row, the first three being the top row. Opacity alone does not make a shadow:
    // the black and the light pixel of opacity 90 differ only in brightness, and only the black
    // one counts.
    const uint8_t pixels[6][4] = {{36, 9, 9, 255}, {0, 0, 0, 90},       {10, 10, 10, 60},
                                  {0, 0, 0, 10},   {250, 250, 250, 90}, {0, 0, 0, 0}};
    // Each pixel takes four bytes, so pixel k starts at byte k * 4; the pixel at (0, 1) is k = 3.
    for (int k = 0; k < 6; ++k)
        std::copy(pixels[k], pixels[k] + 4, image.Pixels.data() + k * 4);
    SavePNGFile(image, path.toStdString());
}

} // namespace

class ArtistFormatsTests : public QObject {
    Q_OBJECT
private slots:
    void LoadPaletteTakesEveryFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        // The JASC and the game row both end in .pal, so the loader cannot go by the extension and
        // has to tell them apart by content.
        QTest::newRow("jasc") << int(TPaletteFormat::JASC) << "p.pal";
        QTest::newRow("gimp") << int(TPaletteFormat::GIMP) << "p.gpl";
        QTest::newRow("act") << int(TPaletteFormat::ACT) << "p.act";
        QTest::newRow("swatch") << int(TPaletteFormat::Swatch) << "p.png";
        QTest::newRow("game") << int(TPaletteFormat::Game) << "g.pal";
    }
    void LoadPaletteTakesEveryFormat()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        TFixture f;
        TTempDir dir;
        TPalette palette{};
        // Green is 8 and blue has its low two bits cleared, so both are multiples of 4 already.
        // Only the red values can change when the game's format rounds them.
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = RGBTriple(uint8_t(255 - i), 8, uint8_t(i & 0xFC));
        const QString path = QString::fromStdString(dir.File(name.toStdString()));
        SavePaletteFile(palette, path.toStdString(), TPaletteFormat(format));
        f.Handler.PaletteToOpen = path;
        f.Handler.LoadPaletteAction()->trigger();
        QVERIFY2(f.Handler.Dialogs.Errors.isEmpty(), qPrintable(f.Handler.Dialogs.Errors.join("\n")));
        // The game's format keeps 6 bits a channel, so the loaded colours are the rounded ones.
        // The other formats have to return every colour exactly.
        const TPalette expected = [&] {
            TPalette p = palette;
            if (TPaletteFormat(format) == TPaletteFormat::Game)
                for (TRGB &c : p)
                    c = GameColour(c);
            return p;
        }();
        QVERIFY(f.Document.Sprite()->Palette == expected);
    }

    void SavePaletteListsTheRoundedColours()
    {
        TFixture f;
        TTempDir dir;
        // Entry i is (i * 4 % 256, i, 9): every entry with i or 9 off a multiple of 4 changes.
        const QString notice = f.Handler.SavePalette(QString::fromStdString(dir.File("out.pal")));
        // Blue is 9 throughout, which is no multiple of 4, so all 256 entries are listed as
        // changed.
        QVERIFY(notice.startsWith(QStringLiteral("The game's 6-bit format holds 256 of the colours")));
        // Entry 1 is (4, 1, 9). Rounded down to multiples of 4 it becomes (4, 0, 8).
        QVERIFY(notice.contains(QStringLiteral("1: #040109 -> #040008")));
        // The extension picks the format. This one holds full 8-bit values, so nothing is rounded
        // and the notice is empty.
        QVERIFY(f.Handler.SavePalette(QString::fromStdString(dir.File("out.gpl"))).isEmpty());
        TPalette back{};
        ReadPaletteFile(dir.File("out.gpl"), back);
        QVERIFY(back == f.Document.Sprite()->Palette);
        // An extension that names no palette format is refused with an exception; no default is
        // taken.
        QVERIFY_THROWS_EXCEPTION(ESpriteError, f.Handler.SavePalette(QString::fromStdString(dir.File("out.doc"))));
    }

    void AsepriteExportAndImportAreEqualAndOneStep()
    {
        TFixture f;
        TTempDir dir;
        // A copy, not a reference, because the document's sprite is replaced before the
        // comparison.
        const TSHP original = *f.Document.Sprite();
        f.Handler.AsepriteToSave = QString::fromStdString(dir.File("s.aseprite"));
        f.Handler.ExportAsepriteAction()->trigger();
        QVERIFY2(f.Handler.Dialogs.Errors.isEmpty(), qPrintable(f.Handler.Dialogs.Errors.join("\n")));
        // A smaller sprite with a single frame takes the place of the original, so equality below
        // can only come from the imported file.
        f.Document.ReplaceSprite(MakeSprite(2, 2, 1));
        f.Handler.AsepriteToOpen = f.Handler.AsepriteToSave;
        f.Handler.ImportAsepriteAction()->trigger();
        QVERIFY2(f.Handler.Dialogs.Errors.isEmpty(), qPrintable(f.Handler.Dialogs.Errors.join("\n")));
        QVERIFY(DiffSprites(original, *f.Document.Sprite()).Equal());
        QVERIFY(f.Document.Sprite()->Palette == original.Palette);
        QCOMPARE(f.Document.UndoStack().undoText(), QStringLiteral("Import Aseprite File"));
        // One undo must lead straight back to the 2-pixel-wide sprite. If the import took several
        // steps, some of its changes would remain.
        f.Document.UndoStack().undo();
        QCOMPARE(f.Document.Sprite()->Width, 2);
    }

    void ImportFramesPreviewsAndImports()
    {
        TFixture f;
        TTempDir dir;
        const QString folder = QString::fromStdString(dir.File("renders"));
        QDir().mkpath(folder);
        WriteRender(folder + QStringLiteral("/a.png"));
        WriteRender(folder + QStringLiteral("/b.png"));
        QString counts, countsStrict;
        // Set at the end of the callback. A failed check inside the lambda leaves only the lambda,
        // so this flag shows that it ran to its end.
        bool previewed = false;
        f.Handler.OnImportFrames = [&](TFrmImportFrames &dialog) {
            // LoadSource returns the reason for a refusal as text, and an empty string on success.
            QCOMPARE(dialog.LoadSource(folder), QString());
            QCOMPARE(dialog.PictureCount(), 2);
            QVERIFY(!dialog.BeforeImage().isNull());
            QVERIFY(!dialog.AfterImage().isNull());
            // Before: the render as it is; after: the body in the sprite's
            // palette over its shadow.
            QCOMPARE(dialog.BeforeImage().pixelColor(0, 0), QColor(36, 9, 9));
            // The pixel at (0, 0) is body and opaque, (1, 0) is shadow and at least partly
            // visible, and (0, 1) is too faint for either and vanishes.
            QCOMPARE(dialog.AfterImage().pixelColor(0, 0).alpha(), 255);
            QVERIFY(dialog.AfterImage().pixelColor(1, 0).alpha() > 0);
            QCOMPARE(dialog.AfterImage().pixelColor(0, 1).alpha(), 0);
            counts = dialog.CountsText();
            // Changing the split counts the pixels anew at once. One shadow pixel in each frame
            // becomes transparent, so 2 and 3 turn into 1 and 4 while the body stays at 1.
            dialog.SetSplit({128, 16, 5});
            countsStrict = dialog.CountsText();
            // The default goes back in before the dialog is accepted, so that the import works
            // with the split whose counts are checked first.
            dialog.SetSplit(DefaultShadowSplit);
            previewed = true;
        };
        f.Handler.ImportFramesAction()->trigger();
        QVERIFY2(f.Handler.Dialogs.Errors.isEmpty(), qPrintable(f.Handler.Dialogs.Errors.join("\n")));
        QVERIFY(previewed);
        QCOMPARE(counts, QStringLiteral("frame 0: body 1, shadow 2, transparent 3\n"
                                        "frame 1: body 1, shadow 2, transparent 3"));
        QVERIFY(countsStrict.startsWith(QStringLiteral("frame 0: body 1, shadow 1, transparent 4")));
        const TSHP &sprite = *f.Document.Sprite();
        // Two renders give four frames: the bodies are 0 and 1, their shadows 2 and 3.
        QCOMPARE(sprite.FrameCount(), 4);
        QVERIFY(sprite.IsShadowFrame(2));
        // Frame 2 is the shadow of the first render, whose pixel at x = 1, y = 0 is a shadow
        // pixel.
        QCOMPARE(int(sprite.GetPixelIndex(2, 1, 0)), int(ShadowFrameIndex));
        QCOMPARE(f.Document.UndoStack().undoText(), QStringLiteral("Import Frames"));
    }

    void ImportFramesRefusesAPaletteSource()
    {
        TFrmImportFrames dialog;
        // The dialog is used without a handler here, so the test itself tells it the game and the
        // type of sprite before loading.
        dialog.Prepare(TS, stUnit, QString());
        TTempDir dir;
        TBitmap8 bitmap;
        bitmap.SetSize(2, 2);
        TMemoryStream stream;
        // An indexed picture is written on purpose: its pixels are palette indexes, not the
        // colours with opacity that a render needs.
        WriteIndexedPNG(bitmap, stream);
        WriteBytes(dir.File("p.png"), stream.Data());
        QVERIFY(
            dialog.LoadSource(QString::fromStdString(dir.File("p.png"))).contains(QStringLiteral("palette picture")));
        // A refused source leaves no pictures behind, and importing with none throws.
        QCOMPARE(dialog.PictureCount(), 0);
        QVERIFY_THROWS_EXCEPTION(ESpriteError, dialog.Import());
    }

    void MenusHoldTheItems()
    {
        TDataFixture data;
        TTestWindow window(data.Folders());
        // Compares by the visible text, so renaming a menu item means changing this test as well.
        const auto titles = [](QMenu *menu) {
            QStringList texts;
            for (QAction *action : menu->actions())
                texts << action->text();
            return texts;
        };
        QVERIFY(titles(window.Actions().FileMenu).contains(QStringLiteral("Import Frames...")));
        QVERIFY(titles(window.Actions().ExportMenu).contains(QStringLiteral("Aseprite File...")));
        QVERIFY(titles(window.Actions().ImportMenu).contains(QStringLiteral("Aseprite File...")));
        // This menu is found by its object name, which therefore has to stay as it is in the
        // window.
        QMenu *palette = window.findChild<QMenu *>(QStringLiteral("PaletteMenu"));
        QVERIFY(palette);
        QVERIFY(titles(palette).contains(QStringLiteral("Load Palette File...")));
        QVERIFY(titles(palette).contains(QStringLiteral("Save Palette As...")));
    }
};

// Defines main, so these tests form a program of their own and cannot be linked together with
// another test file that does the same.
QTEST_MAIN(ArtistFormatsTests)
#include "ArtistFormatsTests.moc"
