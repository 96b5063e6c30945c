// SPDX-License-Identifier: MIT
// File > Export > Animated GIF… and PNG Frames…: the handler on a document
// with fake dialogs; the menu that holds them in the whole window.
#include "ExportActionHandler.h"
#include "HandlerTestSupport.h"
#include "MainActions.h"
#include "ViewerTestSupport.h"

#include "Animation.h"
#include "FuzzFormatChecks.h"
#include "IndexedPNG.h"
#include "PNGFile.h"
#include "PNGHelpers.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

using namespace korvane;
using namespace korvane::viewer;

namespace {

// Answers the export questions without a screen.
class TExportDialogs : public TFakeDialogs {
public:
    QString AnimationPath; // empty cancels
    // An unset target answers the frames question the way an empty path answers the other one.
    std::optional<TFramesTarget> FramesTarget;
    // Both questions append here in the order they are asked, so an empty list proves that neither
    // was asked.
    QStringList Presets;

    QString AskAnimationSaveName(const QString &preset, const QString &) override
    {
        // Recorded before the answer is given, so a cancelled question counts too.
        Presets << preset;
        return AnimationPath;
    }
    std::optional<TFramesTarget> AskFramesSaveName(const QString &preset, const QString &) override
    {
        Presets << preset;
        return FramesTarget;
    }
};
using TExportWindow = TTestWindowOf<TExportDialogs>;

// The export handler over a document, the fixture's renderer and player.
struct TExportFixture : THandlerFixtureOf<TExportDialogs> {
    explicit TExportFixture(const TDataFolders &folders) : THandlerFixtureOf(folders) {}
    // The base class holds the document, dialogs, renderer and player, so they exist before the
    // handler is built and outlive it.
    TExportActionHandler Handler{Document, Dialogs, Renderer, Player, [] { return QString(); }, Actions};
};

} // namespace

// Each slot builds its own data folder and its own window or handler, so the tests share no state
// and can run alone.
class ExportFormatsTests : public QObject {
    Q_OBJECT
private slots:
    void TheExportMenuHoldsBothCommands();
    void AnimatedGIFPlaysTheWindowsFramesAtItsSpeed();
    void PNGFramesWriteTheFramesAsShownOrAsPalettePictures();
    void ASpriteWithoutAreaIsRefusedBeforeTheQuestion();
};

void ExportFormatsTests::TheExportMenuHoldsBothCommands()
{
    TDataFixture data;
    TExportWindow window(data.Folders());
    QStringList captions;
    // Only the presence of the captions is checked; their order and other entries in the menu may
    // change freely.
    for (const QAction *action : window.Actions().ExportMenu->actions())
        captions << action->text();
    QVERIFY(captions.contains(QStringLiteral("Sprite Map")));
    QVERIFY(captions.contains(QStringLiteral("Animated GIF\u2026")));
    QVERIFY(captions.contains(QStringLiteral("PNG Frames\u2026")));
}

void ExportFormatsTests::AnimatedGIFPlaysTheWindowsFramesAtItsSpeed()
{
    TDataFixture data;
    TExportFixture window(data.Folders());
    window.Open(data.AddFile(QStringLiteral("tank.shp"), MakeSpriteFile(6, 4, 5)));
    window.Player.SetInterval(100);
    window.Dialogs.AnimationPath = data.Path(QStringLiteral("tank.gif"));
    window.Actions.ExportAnimatedGIF->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    // The proposed name is the file's name without its extension, and one entry means one
    // question.
    QCOMPARE(window.Dialogs.Presets, QStringList{QStringLiteral("tank")});

    const TDecodedAnimation gif = DecodeGIF(ReadBytes(ToLibraryPath(window.Dialogs.AnimationPath)));
    const TSHP &sprite = *window.Document.Sprite();
    // Comes before the loop because the frame number indexes the decoded frames; a mismatch ends
    // the test here.
    QCOMPARE(int(gif.Frames.size()), sprite.FrameCount());
    for (int f = 0; f < sprite.FrameCount(); ++f) {
        // GIF delays count hundredths of a second, so the player's 100 ms become 10.
        QCOMPARE(gif.Frames[size_t(f)].DelayNumerator, 10);
        // The expected picture comes from the renderer that the handler was given, so no colours
        // are fixed here.
        const TPNGImage shown = *MakeFramePNG(window.Renderer, f, false);
        for (int y = 0; y < shown.Height; ++y)
            for (int x = 0; x < shown.Width; ++x) {
                const TRGBA want = At(shown, x, y), got = At(gif.Frames[size_t(f)].Image, x, y);
                // A GIF pixel is either transparent or opaque: alpha 0 stays 0, while a partial
                // alpha such as 127 must come out as 255.
                QCOMPARE(got.A, want.A == 0 ? 0 : 255);
                // The colour behind a transparent pixel can't be seen, so it isn't compared.
                if (want.A != 0)
                    QVERIFY(got == (TRGBA{want.R, want.G, want.B, 255}));
            }
    }
}

void ExportFormatsTests::PNGFramesWriteTheFramesAsShownOrAsPalettePictures()
{
    TDataFixture data;
    TExportFixture window(data.Folders());
    window.Open(data.AddFile(QStringLiteral("tank.shp"), MakeSpriteFile(6, 4, 3)));
    const TSHP &sprite = *window.Document.Sprite();

    // The second member picks the kind: false writes the frames as shown, true writes palette
    // pictures.
    window.Dialogs.FramesTarget = TMainDialogs::TFramesTarget{data.Path(QStringLiteral("shown.png")), false};
    window.Actions.ExportPNGFrames->trigger();
    window.Dialogs.FramesTarget = TMainDialogs::TFramesTarget{data.Path(QStringLiteral("indexed.png")), true};
    window.Actions.ExportPNGFrames->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    // The chosen name is only the stem of the numbered names; no file gets the name itself.
    QVERIFY(!QFileInfo::exists(data.Path(QStringLiteral("shown.png"))));
    for (int f = 0; f < 3; ++f) {
        // Five digits padded with zeros, counted from 0: frame 2 is "_00002.png".
        const QString number = QStringLiteral("_%1.png").arg(f, 5, 10, QLatin1Char('0'));
        const TPNGImage shown = LoadPNGFile(ToLibraryPath(data.Path(QStringLiteral("shown") + number)));
        QVERIFY(shown.Pixels == MakeFramePNG(window.Renderer, f, false)->Pixels);
        TBitmap8 indexed;
        QVERIFY(ReadIndexedPNG(ReadBytes(ToLibraryPath(data.Path(QStringLiteral("indexed") + number))), indexed));
        // Palette pictures must keep the sprite's own indices over the whole canvas, not colours
        // turned back into indices.
        QVERIFY(indexed.Data == sprite.CanvasPixels(f));
    }
    // Frames 0 to 2 exist, so number 3 would be one file too many.
    QVERIFY(!QFileInfo::exists(data.Path(QStringLiteral("shown_00003.png"))));
}

void ExportFormatsTests::ASpriteWithoutAreaIsRefusedBeforeTheQuestion()
{
    TDataFixture data;
    TExportFixture window(data.Folders());
    TSHP flat;
    // The sprite does have frames, so the refusal is about the missing area and not about an empty
    // sprite.
    flat.AddFrames(2, 7, 0);
    window.Document.ReplaceSprite(std::move(flat));
    // Both dialogs have an answer ready, so a handler that asked first would leave its preset
    // behind.
    window.Dialogs.AnimationPath = data.Path(QStringLiteral("flat.gif"));
    window.Actions.ExportAnimatedGIF->trigger();
    window.Dialogs.FramesTarget = TMainDialogs::TFramesTarget{data.Path(QStringLiteral("flat.png")), false};
    window.Actions.ExportPNGFrames->trigger();
    // One error for each of the two commands.
    QCOMPARE(window.Dialogs.Errors.size(), 2);
    QVERIFY(window.Dialogs.Presets.isEmpty());
    QVERIFY(!QFileInfo::exists(window.Dialogs.AnimationPath));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below.
QTEST_MAIN(ExportFormatsTests)
#include "ExportFormatsTests.moc"
