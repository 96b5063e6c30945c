// SPDX-License-Identifier: MIT
// The window with a game folder: the saved setting read at start, the
// games' palettes as their own group first in the palette list, a Tiberian
// Sun unit drawn with the game's own unittem.pal (pixel for pixel what
// korvane-cli exports with that palette taken out of the archive), and the
// Game Folders dialog saving the setting and filling the list again; the
// open dialog's thumbnail in the same palette.
#include "../cli/CliRun.h"
#include "FormGameFolders.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "MixWrite.h"
#include "ThumbnailWorker.h"
#include "ViewArea.h"
#include "ViewerTestSupport.h"

#include <QLineEdit>
#include <QtTest>

#include <filesystem>

namespace {

// Answers the Game Folders dialog with Folders, or cancels it when none.
class TGameFoldersDialogs : public TFakeDialogs {
public:
    std::optional<TGameFolders> Folders;
    QStringList StatusShown; // the TS status line the dialog showed
    bool ExecGameFolders(TFrmGameFolders &dialog) override
    {
        StatusShown << dialog.StatusText(ToIndex(TS));
        if (!Folders)
            return false;
        for (int g = 0; g < GameCount; ++g)
            dialog.Edits[g]->setText(QString::fromStdString(Folders->Folder[g]));
        return true;
    }
};

} // namespace

class GameFoldersTests : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void PaletteListShowsTheGamesGroupFirst();
    void TSUnitIsDrawnWithTheGamesPalette();
    void DialogSavesTheSettingAndRefillsTheList();

private:
    bool MakeGameFolder();
    std::unique_ptr<TTempDir> m_dir;
    QByteArray m_configBefore;
    std::string m_cache, m_folder;
};

void GameFoldersTests::init()
{
    m_dir = std::make_unique<TTempDir>();
    m_configBefore = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_dir->File("config")));
}

void GameFoldersTests::cleanup()
{
    if (m_configBefore.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_configBefore);
    SetGameFoldersInUse({});
    m_dir.reset();
}

// A Tiberian Sun folder whose tibsun.mix holds the corpus's real cache.mix,
// saved as the setting; false without the corpus.
bool GameFoldersTests::MakeGameFolder()
{
    const auto corpus = CorpusDir();
    if (!corpus || !std::filesystem::exists(*corpus + "/mix/cache.mix"))
        return false;
    m_cache = *corpus + "/mix/cache.mix";
    m_folder = m_dir->File("ts");
    std::filesystem::create_directories(m_folder);
    TMixNewEntry cache;
    cache.Name = "cache.mix";
    cache.Path = m_cache;
    WriteMix(m_folder + "/tibsun.mix", {cache}, TMixWriteOptions{});
    TGameFolders folders;
    folders.Folder[ToIndex(TS)] = m_folder;
    WriteGameFoldersSetting(GameFoldersSettingPath(GameFolderPlacesOfProcess()), folders);
    return true;
}

void GameFoldersTests::PaletteListShowsTheGamesGroupFirst()
{
    if (!MakeGameFolder())
        QSKIP("no corpus");
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    TTestWindow window(data.Folders());
    const QComboBox *box = window.LeftPanel().PaletteCombo;
    QStringList captions;
    for (int i = 0; i < box->count(); ++i)
        captions << box->itemText(i);
    const int game = captions.indexOf(QStringLiteral("TS game: unittem.pal"));
    const int own = captions.indexOf(QStringLiteral("TS/unittem.pal"));
    QVERIFY2(game >= 0, qPrintable(captions.join(", ")));
    QVERIFY(own > game);
    QVERIFY(captions.contains(QStringLiteral("TS game: isotem.pal")));
    QCOMPARE(box->itemIcon(game).cacheKey(), Icons::Game(TS).cacheKey());
    // Every game palette comes before the data folder's.
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(captions[i].contains(QStringLiteral(" game: ")), i < own);
}

void GameFoldersTests::TSUnitIsDrawnWithTheGamesPalette()
{
    if (!MakeGameFolder())
        QSKIP("no corpus");
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    // A TS unit of every index 0 to 255 (a 16 x 16 frame).
    std::vector<uint8_t> pixels(256);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i);
    const std::string unit = m_dir->File("unit.shp");
    WriteBytes(unit, MakeTSFile(16, 16, {TTSFrameSpec{0, 0, 16, 16, 0, pixels, false}}));

    TTestWindow window(data.Folders());
    QVERIFY(window.Files().OpenFile(QString::fromStdString(unit)));
    QCOMPARE(window.LeftPanel().PaletteCombo->currentText(), QStringLiteral("TS game: unittem.pal"));
    const QImage drawn = window.ViewArea().SHPImage()->Image();
    // The open dialog's thumbnail (what its worker threads make) takes the same
    // palette (checked below). Made before korvane-cli runs in this process:
    // each run sets the game folders in use to its own.
    const TThumbnailResult thumbnail =
        MakeThumbnail(unit, ToLibraryPath(data.Folders().PaletteDir), DefaultPixelMemoryLimit, QSize(64, 64));

    // korvane-cli with the palette taken out of the archive by mix extract.
    const TCliRun extract = RunCommand({"mix", "extract", m_cache, "unittem.pal", "--out", m_dir->File("x")});
    QCOMPARE(extract.Status, 0);
    const TCliRun exported = RunCommand({"export", "--format", "png", "--type", "unit", "--game", "ts", unit, "--out",
                                         m_dir->File("png"), "--palette", m_dir->File("x/unittem.pal")});
    QVERIFY2(exported.Status == 0, exported.Err.c_str());
    const QImage expected(QString::fromStdString(m_dir->File("png/frame_00000.png")));
    QCOMPARE(drawn.size(), expected.size());
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    int compared = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(b.pixel(x, y)) != 0) {
                QCOMPARE(a.pixel(x, y), b.pixel(x, y));
                ++compared;
            }
    QVERIFY(compared >= 255); // every index but the transparent one
    // Not the data folder's.
    QVERIFY(PaletteMarker(*window.Document().Sprite()) != 12);

    // At full size the thumbnail is the frame as the window draws it, but for
    // index 1, the shadow, which thumbnails draw translucent.
    QVERIFY(thumbnail.Error.isEmpty());
    QCOMPARE(int(thumbnail.SpriteType), int(window.Document().Sprite()->SpriteType));
    QCOMPARE(int(thumbnail.Game), int(window.Document().Sprite()->Game));
    const QImage small = thumbnail.Image.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(small.size(), a.size());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(b.pixel(x, y)) != 0 && y * 16 + x != 1)
                QVERIFY2(small.pixel(x, y) == b.pixel(x, y), qPrintable(QStringLiteral("index %1").arg(y * 16 + x)));
}

void GameFoldersTests::DialogSavesTheSettingAndRefillsTheList()
{
    if (!MakeGameFolder())
        QSKIP("no corpus");
    const std::string setting = GameFoldersSettingPath(GameFolderPlacesOfProcess());
    std::filesystem::remove(setting);
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    TTestWindowOf<TGameFoldersDialogs> window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1, TS, stUnit));
    QComboBox *box = window.LeftPanel().PaletteCombo;
    QCOMPARE(box->findText(QStringLiteral("TS game: unittem.pal")), -1);
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 12);

    // Cancelled: nothing saved.
    window.LeftPanel().GameFoldersButton->click();
    QVERIFY(!std::filesystem::exists(setting));

    TGameFolders folders;
    folders.Folder[ToIndex(TS)] = m_folder;
    window.Dialogs.Folders = folders;
    window.LeftPanel().GameFoldersButton->click();
    QCOMPARE(ReadGameFoldersSetting(setting), folders);
    QVERIFY(box->findText(QStringLiteral("TS game: unittem.pal")) >= 0);
    QVERIFY(window.Look().PaletteNames().contains(QStringLiteral("TS game: unittem.pal")));
    // The sprite shown takes the game's palette at once.
    QCOMPARE(box->currentText(), QStringLiteral("TS game: unittem.pal"));
    QVERIFY(PaletteMarker(*window.Document().Sprite()) != 12);

    // A missing folder: the dialog says so next time, the data folder's
    // palette is drawn with again on the next load.
    folders.Folder[ToIndex(TS)] = m_dir->File("gone");
    window.Dialogs.Folders = folders;
    window.LeftPanel().GameFoldersButton->click();
    QCOMPARE(box->findText(QStringLiteral("TS game: unittem.pal")), -1);
    window.Dialogs.Folders.reset();
    window.LeftPanel().GameFoldersButton->click();
    QVERIFY(window.Dialogs.StatusShown.last().contains(QStringLiteral("is not a folder")));
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1, TS, stUnit));
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 12);
    QVERIFY(window.Dialogs.Errors.isEmpty());
}

QTEST_MAIN(GameFoldersTests)
#include "GameFoldersTests.moc"
