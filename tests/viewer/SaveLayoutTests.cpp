// SPDX-License-Identifier: MIT
// Saving in the TD/RA1 layout from the window: the layout choice of the Save
// Options dialog, the save routine's questions and what it writes.
#include "CScheme.h"
#include "Load.h"
#include "MainActions.h"
#include "Save.h"
#include "TDEncode.h"
#include "TDSave.h"
#include "ViewerTestSupport.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QtTest>

#include <filesystem>

namespace {

TLoadResult LoadBack(const QString &path)
{
    // The raw frame headers are kept so that FrameFormats can read them from the result.
    TLoadOptions options;
    options.KeepHeaders = true;
    return LoadFromFile(ToLibraryPath(path), options);
}

// Same canvas, frame count and whole-canvas pixels (a frame without pixels
// counts as zeros, as the TD/RA1 layout stores it).
bool SamePixels(const TSHP &a, const TSHP &b)
{
    // Sizes and frame counts come first, so the loop asks both sprites for frames that both have.
    // Comparing whole canvases means that two sprites match even if they store a frame cut to a
    // different rectangle.
    if (a.Width != b.Width || a.Height != b.Height || a.FrameCount() != b.FrameCount())
        return false;
    for (int f = 0; f < a.FrameCount(); ++f)
        if (a.CanvasPixels(f) != b.CanvasPixels(f))
            return false;
    return true;
}

// The format byte of every frame of a file read with KeepHeaders.
QList<int> FrameFormats(const TLoadResult &loaded)
{
    // The headers lie one after another, TDEntrySize bytes each, so frame f's format byte is at f
    // * TDEntrySize + Format. This holds only for a TD/RA1 file loaded with its headers kept, as
    // LoadBack does.
    QList<int> formats;
    for (int f = 0; f < loaded.Sprite.FrameCount(); ++f)
        formats << loaded.RawFrameHeaders[static_cast<size_t>(f) * TDEntrySize + TDEntryAt::Format];
    return formats;
}

QByteArray FileBytes(const QString &path)
{
    // Gives an empty array when the file cannot be opened. Tests compare the whole contents before
    // and after to show that a refused save left the file alone.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Four similar frames of 24 x 20: deltas pay for the later ones.
TSHP SimilarFrames(TGame game)
{
    // The left 12 columns hold values from 20 to 26 and the right half is 0, the same in all
    // frames. One pixel of value 99 moves along, at 40, 43, 46 and 49. Two neighbouring frames
    // thus differ in just two of 480 pixels, which makes a delta far smaller than a key frame.
    TSHP sprite = MakeSprite(24, 20, 4, game, stUnit);
    for (int f = 0; f < 4; ++f) {
        std::vector<uint8_t> &pixels = sprite.GetFrame(f).Pixels;
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i % 24 < 12 ? 20 + i % 7 : 0);
        pixels[static_cast<size_t>(f) * 3 + 40] = 99;
    }
    return sprite;
}

QString WriteTDFile(TDataFixture &data, const QString &relative, const TSHP &sprite)
{
    const QString path = data.Path(relative);
    // The folder is made first, as the fixture may not have it yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SaveTDLayoutFile(sprite, ToLibraryPath(path));
    return path;
}

QStringList Captions(const QButtonGroup &group)
{
    QStringList captions;
    for (QAbstractButton *radio : group.buttons())
        captions << radio->text();
    return captions;
}

} // namespace

// Apart from the first test, which uses the dialog alone, the tests drive a TTestWindow. Its
// Dialogs object stands in for the user: fields such as PathToSave, LayoutToSave and Answer are
// set beforehand, and the questions, errors and presets it records are checked afterwards.
class SaveLayoutTests : public QObject {
    Q_OBJECT

private slots:
    void LayoutChoiceShowsItsModes();
    void LayoutPresetToTheSpritesOwn_data();
    void LayoutPresetToTheSpritesOwn();
    void TDSpriteSavedOverItsOwnFile_data();
    void TDSpriteSavedOverItsOwnFile();
    void SaveAsProposesTheChosenLayout();
    void TSSpriteSavedAsTD();
    void RefusalSaysWhat();
    void CorpusTDRoundTrip();
};

void SaveLayoutTests::LayoutChoiceShowsItsModes()
{
    TFrmSaveOptions dialog;
    QCOMPARE(dialog.LayoutGroup->title(), QStringLiteral(" Layout "));
    QCOMPARE(Captions(*dialog.LayoutButtons), QStringList({"TS/RA2", "TD/RA1"}));
    QCOMPARE(Captions(*dialog.TDCompressionButtons),
             QStringList({"Key Frames Only", "Key Frames with XOR Deltas (Smallest)"}));
    QCOMPARE(dialog.Layout(), ffTS);
    QCOMPARE(dialog.TDCompressionIndex(), int(tdsDeltas));

    // The compression group shows the modes of the layout chosen only.
    const auto shown = [&dialog](const QButtonGroup &group) {
        // The dialog is never shown, so isVisible would be false for all the buttons. isVisibleTo
        // asks whether a button would appear if the dialog did, which is what the layout choice
        // controls.
        for (QAbstractButton *radio : group.buttons())
            if (!radio->isVisibleTo(&dialog))
                return false;
        return true;
    };
    const auto hidden = [&dialog](const QButtonGroup &group) {
        for (QAbstractButton *radio : group.buttons())
            if (radio->isVisibleTo(&dialog))
                return false;
        return true;
    };
    QVERIFY(shown(*dialog.CompressionButtons) && hidden(*dialog.TDCompressionButtons));
    // Set to a known mode before the layout changes, so that the end of the test can show it
    // survived while its group was hidden.
    dialog.SetCompressionIndex(2);
    // The ids of the layout buttons are the indices of the formats. click() goes the way a user
    // does and so also runs what swaps the two compression groups.
    dialog.LayoutButtons->button(ToIndex(ffTD))->click();
    QCOMPARE(dialog.Layout(), ffTD);
    QVERIFY(hidden(*dialog.CompressionButtons) && shown(*dialog.TDCompressionButtons));
    dialog.SetTDCompressionIndex(tdsKeyFrames);
    dialog.SetLayout(ffNone); // anything but TD/RA1 is TS/RA2
    QCOMPARE(dialog.Layout(), ffTS);
    QVERIFY(shown(*dialog.CompressionButtons) && hidden(*dialog.TDCompressionButtons));
    // Each layout keeps its own mode.
    QCOMPARE(dialog.CompressionIndex(), 2);
    QCOMPARE(dialog.TDCompressionIndex(), int(tdsKeyFrames));
}

void SaveLayoutTests::LayoutPresetToTheSpritesOwn_data()
{
    QTest::addColumn<bool>("td");
    QTest::newRow("TS/RA2 file") << false;
    QTest::newRow("TD/RA1 file") << true;
}

void SaveLayoutTests::LayoutPresetToTheSpritesOwn()
{
    QFETCH(bool, td);
    TDataFixture data;
    TTestWindow window(data.Folders());
    const TSHP made = SimilarFrames(td ? TD : TS);
    QString file = data.Path(QStringLiteral("SHPs/unit.shp"));
    QDir().mkpath(data.Path(QStringLiteral("SHPs")));
    if (td)
        WriteTDFile(data, QStringLiteral("SHPs/unit.shp"), made);
    else
        QVERIFY(SaveToFile(made, ToLibraryPath(file)));
    QVERIFY(window.Files().OpenFile(file));
    // The dialog's last choice is the other layout: the sprite's own wins.
    window.SaveOptions().SetLayout(td ? ffTS : ffTD);
    QList<int> presets;
    window.Dialogs.OnSaveOptions = [&](TFrmSaveOptions &dialog) { presets << ToIndex(dialog.Layout()); };
    // The options are declined, so neither call below goes on to write a file, even though the
    // second one names the sprite's own.
    window.Dialogs.AcceptSaveOptions = false;
    window.Dialogs.PathToSave = data.Path(QStringLiteral("SHPs/other.shp"));
    // Save As asks for a path first and then for options, while SaveSpriteWithOptions goes
    // straight to the options. That is why one layout preset of the file dialog is expected below,
    // but two of the options dialog.
    window.Actions().SaveAs->trigger();
    window.Files().SaveSpriteWithOptions(file);
    const TFileFormat own = td ? ffTD : ffTS;
    QCOMPARE(window.Dialogs.SaveLayoutPresets, QList<int>({ToIndex(own)}));
    QCOMPARE(presets, QList<int>({ToIndex(own), ToIndex(own)}));
}

void SaveLayoutTests::TDSpriteSavedOverItsOwnFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("Key Frames Only") << int(tdsKeyFrames);
    QTest::newRow("Key Frames with XOR Deltas (Smallest)") << int(tdsDeltas);
}

void SaveLayoutTests::TDSpriteSavedOverItsOwnFile()
{
    QFETCH(int, mode);
    TDataFixture data;
    TTestWindow window(data.Folders());
    const QString file = WriteTDFile(data, QStringLiteral("SHPs/afld.shp"), SimilarFrames(TD));
    QVERIFY(window.Files().OpenFile(file));
    // A reference to the document's live sprite: it includes the edit made below and is what the
    // saved file is compared with.
    const TSHP &sprite = *window.Document().Sprite();
    TSpriteFile &own = window.Document().File();
    QVERIFY(!window.Actions().Save->isEnabled());
    window.Document().Edit(QStringLiteral("Edit"),
                           [](TSHP &s) { SetCanvasPixel(s, 2, 7, 0, 201); }); // a change of the sprite itself
    // Editing through the document here is followed by marking it modified and refreshing the
    // window by hand. The check after it relies on both to find Save enabled.
    window.Document().MarkModified();
    window.UpdateTitle();
    QVERIFY(window.Actions().Save->isEnabled());

    window.Dialogs.OnSaveOptions = [mode](TFrmSaveOptions &dialog) { dialog.SetTDCompressionIndex(mode); };
    window.Actions().Save->trigger();
    // On failure this prints the error texts, which say more than a bare false.
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    QVERIFY(window.Dialogs.Questions.isEmpty());
    QVERIFY(window.Dialogs.Messages.isEmpty());
    QVERIFY(!window.Document().IsModified());
    QCOMPARE(own.Format, ffTD);
    QCOMPARE(own.TDMode, static_cast<TTDSaveMode>(mode));
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[afld.shp] 24x20")));
    QVERIFY(!window.Actions().Save->isEnabled());
    // Replaced whole: no temporary file stays beside it.
    QCOMPARE(QDir(data.Path(QStringLiteral("SHPs"))).entryList(QDir::Files), QStringList({"afld.shp"}));

    const TLoadResult back = LoadBack(file);
    QCOMPARE(back.Format, ffTD);
    QVERIFY(SamePixels(back.Sprite, sprite));
    QCOMPARE(back.Sprite.GetPixelIndex(2, 7, 0), uint8_t(201));
    const QList<int> formats = FrameFormats(back);
    // The first frame has no frame before it to differ from, so it must be a key frame in both
    // modes.
    QCOMPARE(formats.first(), int(tdKey));
    if (mode == tdsKeyFrames)
        QCOMPARE(formats, QList<int>(formats.size(), tdKey));
    else
        QVERIFY(formats.count(tdKey) < formats.size()); // the similar frames became deltas
}

void SaveLayoutTests::SaveAsProposesTheChosenLayout()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    const QString file = WriteTDFile(data, QStringLiteral("SHPs/afld.shp"), SimilarFrames(TD));
    QVERIFY(window.Files().OpenFile(file));
    TSpriteFile &own = window.Document().File();
    window.Document().Edit(QStringLiteral("Edit"), [](TSHP &s) { SetCanvasPixel(s, 1, 3, 0, 77); });
    window.Document().MarkModified();

    // Its own name in its own layout: no question, written in place.
    window.Dialogs.PathToSave = file;
    window.Actions().SaveAs->trigger();
    QCOMPARE(window.Dialogs.SavePresets, QStringList({file}));
    QVERIFY(window.Dialogs.Questions.isEmpty());
    QVERIFY(!window.Document().IsModified());
    QCOMPARE(LoadBack(file).Sprite.GetPixelIndex(1, 3, 0), uint8_t(77));

    // The TS/RA2 filter under its own name: asked first; "No" keeps the file.
    const QByteArray before = FileBytes(file);
    // Stands for picking the TS/RA2 filter in the file dialog. PathToSave still names the sprite's
    // own file, so going on would replace a TD/RA1 file by one in the other layout.
    window.Dialogs.LayoutToSave = ffTS;
    TFileFormat offered = ffNone;
    window.Dialogs.OnSaveOptions = [&offered](TFrmSaveOptions &dialog) { offered = dialog.Layout(); };
    window.Actions().SaveAs->trigger();
    // The layout picked in the file dialog wins over the sprite's own when the options dialog is
    // preset.
    QCOMPARE(offered, ffTS);
    QCOMPARE(window.Dialogs.Questions.size(), 1);
    QVERIFY(window.Dialogs.Questions[0].contains(QStringLiteral("afld.shp")));
    QCOMPARE(FileBytes(file), before);
    QCOMPARE(own.Format, ffTD);
}

void SaveLayoutTests::TSSpriteSavedAsTD()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    const TSHP made = SimilarFrames(TS);
    const QString file = data.Path(QStringLiteral("SHPs/unit.shp"));
    QDir().mkpath(data.Path(QStringLiteral("SHPs")));
    QVERIFY(SaveToFile(made, ToLibraryPath(file)));
    const QByteArray original = FileBytes(file);
    QVERIFY(window.Files().OpenFile(file));
    // Refers to the document's own record of its file, so the later checks see the format and name
    // as each save leaves them.
    const TSpriteFile &own = window.Document().File();
    window.Dialogs.OnSaveOptions = [](TFrmSaveOptions &dialog) { dialog.SetLayout(ffTD); };

    // Over its own file: asked first; "No" keeps it.
    window.Files().SaveSpriteWithOptions(file);
    QCOMPARE(window.Dialogs.Questions.size(), 1);
    QCOMPARE(FileBytes(file), original);
    QCOMPARE(own.Format, ffTS);

    // Under another name: written at once; the sprite is now a TD/RA1 sprite
    // of that file.
    const QString copy = data.Path(QStringLiteral("SHPs/unit-td.shp"));
    QVERIFY(window.Files().SaveSpriteWithOptions(copy));
    // Still the one question from before: writing to another name does not touch the TS/RA2 file,
    // so nothing has to be confirmed.
    QCOMPARE(window.Dialogs.Questions.size(), 1);
    QCOMPARE(own.Format, ffTD);
    QCOMPARE(FromLibraryPath(own.FileName), copy);
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[unit-td.shp] 24x20")));
    const TLoadResult back = LoadBack(copy);
    QCOMPARE(back.Format, ffTD);
    QVERIFY(SamePixels(back.Sprite, made));
    QCOMPARE(FileBytes(file), original);

    // On to a third name in the TS/RA2 layout: the question names the TD/RA1
    // file it was saved as, and claims no file it was read from.
    window.Dialogs.OnSaveOptions = [](TFrmSaveOptions &dialog) { dialog.SetLayout(ffTS); };
    // From here on questions are answered with yes, so the next save is asked about and then
    // carried out.
    window.Dialogs.Answer = true;
    const QString third = data.Path(QStringLiteral("SHPs/unit-ts.shp"));
    QVERIFY(window.Files().SaveSpriteWithOptions(third));
    QCOMPARE(window.Dialogs.Questions.size(), 2);
    const QString asked = window.Dialogs.Questions[1];
    QVERIFY2(asked.contains(QDir::toNativeSeparators(copy)) && asked.contains(QDir::toNativeSeparators(third)),
             qPrintable(asked));
    QVERIFY2(!asked.contains(QStringLiteral("read from")), qPrintable(asked));
    QCOMPARE(own.Format, ffTS);
}

void SaveLayoutTests::RefusalSaysWhat()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    // 65536 is one more than the 65535 frames that the error names as the limit, so this is the
    // smallest count refused. Frames of one pixel keep the sprite small.
    window.Files().SetCurrentSprite(MakeSprite(1, 1, 65536));
    const QString title = window.windowTitle();
    window.Dialogs.PathToSave = data.Path(QStringLiteral("SHPs/many.shp"));
    window.Dialogs.LayoutToSave = ffTD;
    window.Actions().SaveAs->trigger();
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY2(window.Dialogs.Errors[0].contains(QStringLiteral("65536 frames")), qPrintable(window.Dialogs.Errors[0]));
    QVERIFY2(window.Dialogs.Errors[0].contains(QStringLiteral("65535")), qPrintable(window.Dialogs.Errors[0]));
    // A refused save must leave nothing behind: no file at the path, and format, modified state
    // and title as they were.
    QVERIFY(!QFileInfo::exists(window.Dialogs.PathToSave));
    QCOMPARE(window.Document().File().Format, ffTS);
    QVERIFY(window.Document().IsModified());
    QCOMPARE(window.windowTitle(), title);
}

// Every TD/RA1 file of the corpus, copied: opened, recoloured (side colour
// off, every used index moved one up) and one pixel changed through the
// library, saved over the copy in both TD/RA1 modes; it reads back with the
// same pixels each time.
void SaveLayoutTests::CorpusTDRoundTrip()
{
    const std::optional<std::string> corpus = CorpusDir();
    if (!corpus)
        QSKIP("no corpus");
    TDataFixture data;
    TTestWindow window(data.Folders());
    TCScheme scheme;
    // Maps 1 to 2 and so on up to 254 to 255. The loop stops there because 255 + 1 would wrap to 0
    // in a byte; entries 0 and 255 are not touched.
    for (int i = 1; i < 255; ++i)
        scheme.Data[size_t(i)] = static_cast<uint8_t>(i + 1);
    int saved = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(*corpus)) {
        if (!entry.is_regular_file() || !IsSHPExtension(entry.path().extension().string()))
            continue;
        const TLoadResult original = LoadFromFile(entry.path().string());
        if (original.Format != ffTD || original.Sprite.FrameCount() == 0)
            continue;
        // The running number goes into the name because files in different folders of the corpus
        // may share a name, and QFile::copy does not overwrite an existing file.
        const QString copy = data.Path(
            QStringLiteral("td/%1-%2").arg(saved).arg(QString::fromStdString(entry.path().filename().string())));
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QVERIFY(QFile::copy(FromLibraryPath(entry.path().string()), copy));
        QVERIFY(window.Files().OpenFile(copy));
        // Taken again for each file, since opening one gives the document another sprite.
        const TSHP &sprite = *window.Document().Sprite();
        window.View().SideColourMenuItemClick(0);
        // The second mode works on the result of the first, so the colours move on once more and
        // the document is modified again before each save.
        for (int mode : {int(tdsKeyFrames), int(tdsDeltas)}) {
            window.Document().Edit(QStringLiteral("Recolour"), [&](TSHP &s) {
                RecolourSprite(s, scheme);
                std::vector<uint8_t> &pixels = s.GetFrame(s.FrameCount() - 1).Pixels;
                // A frame may hold no pixels, and then there is no middle one to change. Where
                // there is one, the XOR with a nonzero value is sure to alter it.
                if (!pixels.empty())
                    pixels[pixels.size() / 2] ^= 0x55;
            });
            window.Document().MarkModified(); // the recoloured sprite is unsaved
            window.UpdateTitle();
            QVERIFY(window.Actions().Save->isEnabled());
            window.Dialogs.OnSaveOptions = [mode](TFrmSaveOptions &dialog) { dialog.SetTDCompressionIndex(mode); };
            window.Actions().Save->trigger();
            QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
            QVERIFY(window.Dialogs.Questions.isEmpty());
            QVERIFY(!window.Document().IsModified());
            const TLoadResult back = LoadBack(copy);
            QVERIFY2(back.Format == ffTD && SamePixels(back.Sprite, sprite), entry.path().c_str());
        }
        ++saved;
    }
    // Fails when the corpus holds no TD/RA1 file with frames; otherwise the loop would check
    // nothing and the test would still pass.
    QVERIFY(saved > 0);
}

QTEST_MAIN(SaveLayoutTests)
#include "SaveLayoutTests.moc"
