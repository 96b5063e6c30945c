// SPDX-License-Identifier: MIT
// The main window's frame display, zoom, backgrounds and animation.
#include "DrawingActions.h"
#include "DrawingTools.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "Load.h"
#include "MainActions.h"
#include "ViewArea.h"
#include "ViewerTestSupport.h"

#include <QScrollBar>
#include <QUndoStack>
#include <QWheelEvent>
#include <QtTest>

// Most tests build a window that is never shown and call the frame view, the document and the
// actions directly. Those that depend on the view's size on screen use TShownView further down.
class FrameDisplayTests : public QObject {
    Q_OBJECT

private slots:
    void FrameLabel_data();
    void FrameLabel();
    void FramesWrapAround();
    void SliderShowsItsFrame();
    void ZoomAndCheckerSizes();
    void ZoomButtonsFollowLevel();
    void KeepsOneRenderedFrame();
    void DrawShadowsCombinesFrameAndShadow();
    void AnimationTick_data();
    void AnimationTick();
    void StopReturnsToStartFrame();
    void SpeedMenu();
    void BackgroundMenu();
    void BackgroundMenuItemLoadsPicture();
    void TileBackgroundCoversBitmap();
    void DrawBackgroundPutsFrameOverLevel();
    void PreviewShowsSamePicture();
    void CanvasWithoutArea();
    void IsoFrameThreeRule();
    void FrameViewFollowsTheDocument();
    void UndrawableSpriteSaidOnceInTheView();
    void CtrlWheelZoomsAroundThePointer();
    void LargeSpriteOpensFittedAndCentred_data();
    void LargeSpriteOpensFittedAndCentred();
    void MiddleButtonDragPans();
};

void FrameDisplayTests::FrameLabel_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("label");
    QTest::newRow("8 frames") << 8 << 3 << "3/7";
    // The frame is padded to the digits of the last frame's number, not of the count: 100 frames
    // end at 99, so 5 becomes "05", and 1000 frames end at 999, so it becomes "005".
    QTest::newRow("100 frames") << 100 << 5 << "05/99";
    QTest::newRow("1000 frames") << 1000 << 5 << "005/999";
    QTest::newRow("1000 frames, last") << 1000 << 999 << "999/999";
    QTest::newRow("one frame") << 1 << 0 << "0/0";
}

void FrameDisplayTests::FrameLabel()
{
    QFETCH(int, count);
    QFETCH(int, frame);
    QFETCH(QString, label);
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(2, 2, count, TS, stAnimation));
    window.FrameView().ShowFrame(frame);
    QCOMPARE(window.LeftPanel().FrameLabel->text(), label);
    QCOMPARE(window.LeftPanel().FrameTrackBar->value(), frame);
}

// Checks the wrap through the methods and through the actions, since both must move the same frame
// number in the document.
void FrameDisplayTests::FramesWrapAround()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(2, 2, 5, TS, stAnimation));
    // A new sprite starts at frame 0, so one step back lands on the last of the five, frame 4.
    window.FrameView().GoBackFrame();
    QCOMPARE(window.Document().Frame(), 4);
    window.FrameView().GoForwardFrame();
    QCOMPARE(window.Document().Frame(), 0);
    // A number below 0 means the last frame however far below it is; this isn't a remainder, which
    // would give 3 for -7 and five frames.
    window.FrameView().ShowFrame(-7);
    QCOMPARE(window.Document().Frame(), 4);
    // One past the end goes to the first frame.
    window.FrameView().ShowFrame(5);
    QCOMPARE(window.Document().Frame(), 0);
    window.Actions().NextFrame->trigger();
    QCOMPARE(window.Document().Frame(), 1);
    // From frame 1 the first step reaches 0 and the second wraps to 4.
    window.Actions().PrevFrame->trigger();
    window.Actions().PrevFrame->trigger();
    QCOMPARE(window.Document().Frame(), 4);
}

void FrameDisplayTests::SliderShowsItsFrame()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(2, 2, 6, TS, stAnimation));
    // Changing the slider's value emits its signal, which has to reach the document as well as the
    // label.
    window.LeftPanel().FrameTrackBar->setValue(4); // as the user drags it
    QCOMPARE(window.Document().Frame(), 4);
    QCOMPARE(window.LeftPanel().FrameLabel->text(), QStringLiteral("4/5"));
}

void FrameDisplayTests::ZoomAndCheckerSizes()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TViewArea &view = window.ViewArea();
    window.Files().SetCurrentSprite(MakeSprite(60, 48, 2));

    // Level 2 is factor 4, so the 60 x 48 canvas becomes 240 x 192 for the sprite, the background
    // and the widget that holds them.
    QCOMPARE(window.Document().ZoomLevel(), 2);
    QCOMPARE(view.SHPImage()->size(), QSize(240, 192));
    QCOMPARE(view.BackgroundImage()->size(), QSize(240, 192));
    QCOMPARE(view.widget()->size(), QSize(240, 192));
    // The picture is drawn pixel for pixel at the zoomed size.
    QCOMPARE(view.SHPImage()->PictureRect(), QRect(0, 0, 240, 192));
    // The checker: 16 x 16 tiles of grey 200 and 250 from the top-left corner,
    // unscaled, up to the image's edges.
    const QImage checker = view.BackgroundImage()->grab().toImage();
    // The points below sit on both sides of the edges of 8-pixel squares. A square is grey 200
    // when its column and row add up to an even number: (239, 191) is in column 29 and row 23, sum
    // 52, so 200; (232, 0) is in column 29 and row 0, so 250.
    QCOMPARE(checker.size(), QSize(240, 192));
    QCOMPARE(PixelAt(checker, 0, 0), QColor(200, 200, 200));
    QCOMPARE(PixelAt(checker, 7, 7), QColor(200, 200, 200));
    QCOMPARE(PixelAt(checker, 8, 0), QColor(250, 250, 250));
    QCOMPARE(PixelAt(checker, 8, 8), QColor(200, 200, 200));
    QCOMPARE(PixelAt(checker, 239, 191), QColor(200, 200, 200));
    QCOMPARE(PixelAt(checker, 232, 0), QColor(250, 250, 250));
    // The zoomed sprite itself: every canvas pixel is a 4 x 4 block.
    QImage zoomed(240, 192, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before alpha values read from it
    // mean anything.
    zoomed.fill(Qt::transparent);
    // DrawChildren alone leaves out the widget's window background, which would otherwise fill the
    // transparent pixels.
    view.SHPImage()->render(&zoomed, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(PixelAt(zoomed, 3, 3).alpha(), 0); // canvas pixel (0, 0) is index 0
    // Column 4 is the first of canvas pixel (1, 0), and row 4 below is the first of (0, 1), so
    // these two checks pin the block's edges.
    QCOMPARE(PixelAt(zoomed, 4, 3).alpha(), 255);
    QCOMPARE(PixelAt(zoomed, 3, 4).alpha(), 255);

    window.Actions().OriginalSize->trigger();
    QCOMPARE(window.Document().ZoomLevel(), 0);
    QCOMPARE(view.SHPImage()->size(), QSize(60, 48));
    QCOMPARE(view.BackgroundImage()->size(), QSize(60, 48));
    window.FrameView().SetZoom(10);
    // Level 10 is factor 20: 60 * 20 = 1200 and 48 * 20 = 960.
    QCOMPARE(view.SHPImage()->size(), QSize(1200, 960));
}

// The levels run from 0 to 10, and the two zoom actions are enabled only while there is a level
// left in their direction.
void FrameDisplayTests::ZoomButtonsFollowLevel()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TMainActions &a = window.Actions();
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    // Twenty steps are more than the whole range holds, so the loop runs into the end from
    // whatever level the sprite opened at.
    for (int i = 0; i < 20; ++i)
        a.ZoomIn->trigger();
    QCOMPARE(window.Document().ZoomLevel(), 10);
    QVERIFY(!a.ZoomIn->isEnabled());
    QVERIFY(a.ZoomOut->isEnabled());
    // Calling SetZoom directly goes round the disabled action, so the method has to hold the limit
    // itself.
    window.FrameView().SetZoom(11);
    QCOMPARE(window.Document().ZoomLevel(), 10);
    for (int i = 0; i < 20; ++i)
        a.ZoomOut->trigger();
    QCOMPARE(window.Document().ZoomLevel(), 0);
    QVERIFY(!a.ZoomOut->isEnabled());
    QVERIFY(a.ZoomIn->isEnabled());
    window.FrameView().SetZoom(-1);
    QCOMPARE(window.Document().ZoomLevel(), 0);
    QCOMPARE(TDocument::ZoomFactor(0), 1);
    // Level 0 is factor 1; from level 1 on the factor is twice the level, so 7 gives 14.
    QCOMPARE(TDocument::ZoomFactor(1), 2);
    QCOMPARE(TDocument::ZoomFactor(7), 14);
}

void FrameDisplayTests::KeepsOneRenderedFrame()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 8)); // a TS unit: frames 4 to 7 are shadows
    window.Actions().DrawShadows->setChecked(true);
    // With shadows on, a frame is drawn together with the one half the count further on: frame 1
    // with 1 + 8 / 2 = 5.
    window.FrameView().ShowFrame(1);
    const TSHP &sprite = *window.Document().Sprite();
    const TRenderer &renderer = window.FrameView().Renderer();
    QVERIFY(renderer.IsCached(1));
    QVERIFY(renderer.IsCached(5));
    window.FrameView().ShowFrame(2);
    // Counts over all frames, so a leftover of frame 1 or 5 would show up as a number above 2.
    int rendered = 0;
    for (int f = 0; f < sprite.FrameCount(); ++f)
        rendered += renderer.IsCached(f) ? 1 : 0;
    QCOMPARE(rendered, 2); // frame 2 and its shadow frame 6
    // The count alone doesn't tell which frames are held, so the pair is named too.
    QVERIFY(renderer.IsCached(2));
    QVERIFY(renderer.IsCached(6));
}

void FrameDisplayTests::DrawShadowsCombinesFrameAndShadow()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TSHP sprite = MakeSprite(4, 4, 8);
    // Pixel (0, 0) of frame 0 is transparent; that of its shadow frame 4 isn't.
    sprite.GetFrame(4).Pixels[0] = 9;
    window.Files().SetCurrentSprite(std::move(sprite));
    window.FrameView().ShowFrame(0);
    QCOMPARE(PixelAt(window.ViewArea().SHPImage()->Image(), 0, 0).alpha(), 0);
    // Triggering the checkable action both flips its mark and redraws, so the image read below is
    // already the new one.
    window.Actions().DrawShadows->trigger();
    QVERIFY(window.Actions().DrawShadows->isChecked());
    QCOMPARE(PixelAt(window.ViewArea().SHPImage()->Image(), 0, 0).alpha(), 255);
    // Transparent shadows draw it half covered.
    window.FrameView().Renderer().SetTransparentShadows(true);
    // Showing the same frame again must draw it with the changed setting instead of reusing the
    // earlier picture.
    window.FrameView().ShowFrame(0);
    // Half of 255, rounded down.
    QCOMPARE(PixelAt(window.ViewArea().SHPImage()->Image(), 0, 0).alpha(), 127);
}

void FrameDisplayTests::AnimationTick_data()
{
    QTest::addColumn<int>("game");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("drawShadows");
    QTest::addColumn<QList<int>>("frames");
    // Eight frames with shadows are four pictures and four shadows, so playing wraps from 3 to 0
    // and never shows a shadow frame by itself. The first tick leaves frame 0, which is why the
    // lists start at 1.
    QTest::newRow("TS unit with shadows") << int(TS) << int(stUnit) << true << QList<int>{1, 2, 3, 0, 1};
    // With shadows off the same sprite plays through all eight frames, shadow frames included.
    QTest::newRow("TS unit without shadows") << int(TS) << int(stUnit) << false << QList<int>{1, 2, 3, 4, 5, 6, 7, 0};
    // Here the list ends at the wrap; it shows that the halving isn't limited to units or to one
    // game.
    QTest::newRow("RA2 building with shadows") << int(RA2) << int(stBuilding) << true << QList<int>{1, 2, 3, 0};
    // Drawing shadows is on in this row and the next, but a sprite whose game and type have no
    // shadow frames must still play its full length.
    QTest::newRow("TS animation has no shadows")
        << int(TS) << int(stAnimation) << true << QList<int>{1, 2, 3, 4, 5, 6, 7, 0};
    QTest::newRow("TD unit has no shadow frames")
        << int(TD) << int(stUnit) << true << QList<int>{1, 2, 3, 4, 5, 6, 7, 0};
}

void FrameDisplayTests::AnimationTick()
{
    QFETCH(int, game);
    QFETCH(int, type);
    QFETCH(bool, drawShadows);
    QFETCH(QList<int>, frames);
    TDataFixture data;
    TTestWindow window(data.Folders());
    // The columns carry the game and the type as plain numbers, which are turned back into enum
    // values here.
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 8, GameFromInt(game).value(), SpriteTypeFromInt(type).value()));
    window.Actions().DrawShadows->setChecked(drawShadows);
    for (int expected : frames) {
        // The timer's handler is called by hand, so each tick is exact and the test doesn't wait.
        window.FrameView().AnimateTimerTimer();
        QCOMPARE(window.Document().Frame(), expected);
    }
}

// Play remembers the frame it started from, and Stop goes back to it however far ticks and manual
// steps have moved on. Play and Stop are also marked as opposites, which the checks on both
// actions cover.
void FrameDisplayTests::StopReturnsToStartFrame()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TMainActions &a = window.Actions();
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 6, TS, stAnimation));
    window.FrameView().ShowFrame(2);
    a.Play->trigger();
    QVERIFY(window.FrameView().Playing());
    QVERIFY(a.Play->isChecked() && !a.Stop->isChecked());
    QCOMPARE(window.FrameView().PlayStartFrame(), 2);
    window.FrameView().AnimateTimerTimer();
    window.FrameView().AnimateTimerTimer();
    window.FrameView().GoForwardFrame(); // works while playing
    // Start frame 2, two ticks and one manual step: 2 + 3 = 5, the last of six, so nothing has
    // wrapped yet.
    QCOMPARE(window.Document().Frame(), 5);
    a.Stop->trigger();
    QVERIFY(!window.FrameView().Playing());
    QVERIFY(a.Stop->isChecked() && !a.Play->isChecked());
    QCOMPARE(window.Document().Frame(), 2);

    // The keyboard's play/stop toggles the same way.
    a.PlayOrStop->trigger();
    QVERIFY(window.FrameView().Playing() && a.Play->isChecked());
    // One tick moves off frame 2; without it the return to frame 2 below would prove nothing.
    window.FrameView().AnimateTimerTimer();
    a.PlayOrStop->trigger();
    QVERIFY(!window.FrameView().Playing());
    QCOMPARE(window.Document().Frame(), 2);

    // The timer itself drives the animation.
    window.FrameView().SetAnimationInterval(25);
    a.Play->trigger();
    // Timer events arrive only while the event loop runs. QTRY_VERIFY runs it and checks again
    // until the frame has changed or its time is up.
    QTRY_VERIFY(window.Document().Frame() != 2);
    a.Stop->trigger();
    QCOMPARE(window.Document().Frame(), 2);
}

void FrameDisplayTests::SpeedMenu()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TMainActions &a = window.Actions();
    const QList<QAction *> items = a.SpeedMenu->actions();
    QCOMPARE(items.size(), 12);
    QCOMPARE(items.first()->text(), QStringLiteral("1 FPS (1000ms)"));
    QCOMPARE(items.last()->text(), QStringLiteral("40 FPS (25ms)"));
    // The default speed is marked in the menu and set on the timer, so the two can't disagree at
    // the start: 1000 / 200 = 5.
    QCOMPARE(a.SpeedGroup->checkedAction()->text(), QStringLiteral("5 FPS (200ms)"));
    QCOMPARE(window.FrameView().AnimateTimer().interval(), 200);

    // Items are looked up by their interval in milliseconds, not by frames per second: 100 is the
    // item for 10 FPS.
    a.SpeedItem(100)->trigger();
    QCOMPARE(window.FrameView().AnimateTimer().interval(), 100);
    QVERIFY(!window.FrameView().Playing()); // the running state doesn't change
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 3));
    a.Play->trigger();
    // A new speed during play must change the interval without stopping the animation.
    a.SpeedItem(900)->trigger();
    QCOMPARE(window.FrameView().AnimateTimer().interval(), 900);
    QVERIFY(window.FrameView().Playing());
    // Each item carries its interval as data, and the group moves the mark to the item triggered.
    QCOMPARE(a.SpeedGroup->checkedAction()->data().toInt(), 900);
}

void FrameDisplayTests::BackgroundMenu()
{
    TDataFixture data;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The names cover the cases of the icon choice: a game's prefix followed by a dash or a space,
    // a prefix in the wrong letter case, and a name without a game.
    for (const char *name : {"TS-Temperate.png", "ts-snow.png", "RA2-Urban.png", "TD Desert.png", "Me & you.png"})
        data.AddBackground(QString::fromLatin1(name), picture);
    // Lies in the same folder without being a picture; it must not add a sixth item.
    data.AddFile(QStringLiteral("Backgrounds/readme.txt"), {'x'});
    // Built after the files are in place, because the menu takes its items from the folder at that
    // time.
    TTestWindow window(data.Folders());

    QHash<QString, qint64> icons;
    // Icons have no equality operator, so their cache keys are kept and compared; copies of one
    // icon share the key.
    for (QAction *item : window.Actions().BackgroundMenu->actions())
        icons[item->text()] = item->icon().cacheKey();
    QCOMPARE(icons.size(), 5);
    QCOMPARE(icons.value("TS-Temperate"), Icons::Game(TS).cacheKey());
    QCOMPARE(icons.value("RA2-Urban"), Icons::Game(RA2).cacheKey());
    QCOMPARE(icons.value("TD Desert"), Icons::Game(TD).cacheKey());
    QCOMPARE(icons.value("ts-snow"), Icons::User().cacheKey());   // compared with its letter case
    // A single "&" in an action's text marks a shortcut letter, so it has to be doubled to appear
    // as a character.
    QCOMPARE(icons.value("Me && you"), Icons::User().cacheKey()); // "&" shown as it is written

    QCOMPARE(TViewActionHandler::BackgroundIconIndex(QStringLiteral("RA1 Snow")), Icons::GameIconBase + ToIndex(RA1));
    // "RA" alone is the start of two games' names but names neither of them, so it gets the user's
    // icon.
    QCOMPARE(TViewActionHandler::BackgroundIconIndex(QStringLiteral("RA")), Icons::UserIcon);
}

void FrameDisplayTests::BackgroundMenuItemLoadsPicture()
{
    TDataFixture data;
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(QColor(1, 99, 7));
    data.AddBackground(QStringLiteral("Grass.png"), picture);
    // The menu lists files without reading them, so this one gets an item and fails only when it
    // is chosen.
    data.AddFile(QStringLiteral("Backgrounds/Broken.png"), {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    data.AddBackground(QStringLiteral("Gone.png"), picture);
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    // Finds an item by its caption and gives null when there is none. The calls below use the
    // result directly, so their captions have to match the files added above.
    const auto item = [&](const QString &caption) {
        for (QAction *action : window.Actions().BackgroundMenu->actions())
            if (action->text() == caption)
                return action;
        return static_cast<QAction *>(nullptr);
    };

    item(QStringLiteral("Grass"))->trigger();
    QCOMPARE(PixelAt(window.FrameView().LevelBackground(), 1, 1), QColor(1, 99, 7));

    // A file removed since the menu was built is ignored.
    QFile::remove(data.Path(QStringLiteral("Backgrounds/Gone.png")));
    item(QStringLiteral("Gone"))->trigger();
    // A file that has disappeared isn't an error to the user, unlike one that is there but can't
    // be read.
    QVERIFY(window.Dialogs.Errors.isEmpty());
    QCOMPARE(PixelAt(window.FrameView().LevelBackground(), 1, 1), QColor(1, 99, 7));

    // A file the PNG reader rejects is reported; the background stays.
    item(QStringLiteral("Broken"))->trigger();
    // Exactly one message, and it has to name the file.
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY(window.Dialogs.Errors[0].contains(QStringLiteral("Broken.png")));
    // The 3 x 3 picture loaded first is still in use after the failed load.
    QCOMPARE(window.FrameView().LevelBackground().size(), QSize(3, 3));
}

void FrameDisplayTests::TileBackgroundCoversBitmap()
{
    // Four different colours, so a swapped row and column or a shifted tile can't go unnoticed.
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::green);
    picture.setPixelColor(0, 1, Qt::blue);
    picture.setPixelColor(1, 1, Qt::white);
    // 5 x 3 isn't a multiple of the 2 x 2 tile, so the last column and the last row need cut
    // tiles.
    QImage bitmap(5, 3, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    TFrameView::TileBackground(bitmap, picture);
    QCOMPARE(PixelAt(bitmap, 0, 0), QColor(Qt::red));
    // The source pixel is the remainder by the tile's size: (3, 1) takes (1, 1), white; (4, 2)
    // takes (0, 0), red; (2, 1) takes (0, 1), blue.
    QCOMPARE(PixelAt(bitmap, 3, 1), QColor(Qt::white));
    QCOMPARE(PixelAt(bitmap, 4, 2), QColor(Qt::red));
    QCOMPARE(PixelAt(bitmap, 2, 1), QColor(Qt::blue));

    // An empty picture tiles nothing.
    bitmap.fill(Qt::black);
    // A null image has size 0, which gives no step to tile by; the call must return and leave the
    // bitmap as it was.
    TFrameView::TileBackground(bitmap, QImage());
    QCOMPARE(PixelAt(bitmap, 4, 2), QColor(Qt::black));
}

void FrameDisplayTests::DrawBackgroundPutsFrameOverLevel()
{
    TDataFixture data;
    QImage level(1, 1, QImage::Format_RGB32);
    level.fill(QColor(0, 128, 0));
    // No item of the background menu is triggered in this test: turning on DrawBackground is
    // enough to bring this picture under a TS sprite.
    data.AddBackground(QStringLiteral("TS-Temperate.png"), level);
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(3, 3, 1, TS, stAnimation));
    TImageView *image = window.ViewArea().SHPImage();

    QCOMPARE(PixelAt(image->Image(), 0, 0).alpha(), 0); // index 0: the checker shows
    QVERIFY(image->Image().hasAlphaChannel());
    window.Actions().DrawBackground->trigger();
    // With the level behind every pixel nothing is transparent any more, so the picture has no
    // alpha channel.
    QVERIFY(!image->Image().hasAlphaChannel());
    QCOMPARE(PixelAt(image->Image(), 0, 0), QColor(0, 128, 0)); // the level shows through
    // Pixel (1, 1) of the test sprite isn't transparent, so the sprite's own palette colour must
    // win over the level there.
    const TRGB c = window.Document().Sprite()->Palette[1];
    QCOMPARE(PixelAt(image->Image(), 1, 1), QColor(c.R, c.G, c.B));
    QCOMPARE(image->Image().size(), QSize(3, 3)); // canvas size; the control stretches it
}

void FrameDisplayTests::PreviewShowsSamePicture()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TLeftPanel &panel = window.LeftPanel();
    window.Files().SetCurrentSprite(MakeSprite(60, 48, 1));
    // Images compare by content, so this holds for equal pixels even when the two views keep
    // separate copies.
    QCOMPARE(panel.PreviewImage->Image(), window.ViewArea().SHPImage()->Image());
    // The preview is 96 x 96: (96 - 60) / 2 = 18 and (96 - 48) / 2 = 24. The zoom of the main view
    // plays no part.
    QCOMPARE(panel.PreviewImage->PictureRect(), QRect(18, 24, 60, 48)); // natural size, centred

    window.Files().SetCurrentSprite(MakeSprite(200, 100, 1));
    // 200 x 100 is scaled by 96 / 200 to 96 x 48, keeping its proportions, and centred in height:
    // (96 - 48) / 2 = 24.
    QCOMPARE(panel.PreviewImage->PictureRect(), QRect(0, 24, 96, 48)); // scaled down
}

void FrameDisplayTests::CanvasWithoutArea()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    // A TS header with a zero canvas and one frame: accepted, nothing to draw.
    TBytes bytes;
    // These eight bytes are the whole file; no frame data follows the header.
    bytes.U16(0).U16(0).U16(0).U16(1);
    QVERIFY(window.Files().OpenFile(data.AddFile(QStringLiteral("empty.shp"), bytes.Data())));
    QVERIFY(window.ViewArea().SHPImage()->Image().isNull());
    QCOMPARE(window.LeftPanel().FrameLabel->text(), QStringLiteral("0/0"));
    // A tick and a zoom step must both cope with a null picture.
    window.FrameView().AnimateTimerTimer();
    window.FrameView().SetZoom(5);
    // Factor 10 times nothing is still nothing.
    QCOMPARE(window.ViewArea().SHPImage()->size(), QSize(0, 0));
}

// For this building type, frame 3 is shown in the iso palette and the palette choice is locked;
// the other frames visited use the unit palette and leave the choice open.
void FrameDisplayTests::IsoFrameThreeRule()
{
    TDataFixture data;
    // The two palettes differ in the value they are filled with, which tells below which of them
    // is in use.
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("TS/isosno.pal"), 40);
    TTestWindow window(data.Folders());
    TLeftPanel &panel = window.LeftPanel();
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 8, TS, stBuildingIsoSnow));
    // An image's cache key changes when the image is replaced or altered, so equal keys mean that
    // the grid wasn't drawn again.
    const auto grid = [&] { return panel.PaletteImg->Image().cacheKey(); };
    // Entry 1 lies directly below entry 0, at (0, 12); the added 5 pixels aim inside the cell,
    // away from its edges.
    const auto entryOne = [&] { return PixelAt(panel.PaletteImg->Image(), 0 + 5, 12 + 5).red(); };

    window.FrameView().ShowFrame(1);
    qint64 before = grid();
    window.FrameView().ShowFrame(2);
    QCOMPARE(grid(), before); // no redraw between frames 1 and 2
    QVERIFY(panel.PaletteCombo->isEnabled());
    // Palette files hold 6-bit values, which are multiplied by 4 for the screen: 12 shows as 48,
    // and 40 below as 160.
    QCOMPARE(entryOne(), 12 * 4);

    window.FrameView().ShowFrame(3);
    QVERIFY(!panel.PaletteCombo->isEnabled());
    QCOMPARE(entryOne(), 40 * 4); // the iso palette

    // Leaving frame 3 has to undo both effects: the combo box opens again and the former palette
    // returns.
    window.FrameView().ShowFrame(4);
    QVERIFY(panel.PaletteCombo->isEnabled());
    QCOMPARE(entryOne(), 12 * 4);
}

// A frame view over a document alone, without a window: it shows each new
// sprite the document announces (a step and its undo and redo included) and
// the frames an edit leaves.
void FrameDisplayTests::FrameViewFollowsTheDocument()
{
    TDataFixture data;
    TFakeDialogs dialogs;
    TDocument document;
    TLeftPanel panel;
    TViewArea area;
    // Declared after everything it is given, so it is destroyed first, while those objects still
    // exist.
    TFrameView view(document, dialogs, panel, area, data.Folders().PaletteDir, QString());
    // A failed comparison leaves only this lambda: the failure is recorded and the test goes on.
    // The last comparison is of pointers, so the renderer has to hold the document's current
    // sprite itself.
    const auto shows = [&](const QString &label, QSize size, int last) {
        QCOMPARE(panel.FrameLabel->text(), label);
        QCOMPARE(area.SHPImage()->size(), size);
        QCOMPARE(panel.FrameTrackBar->maximum(), last);
        QCOMPARE(view.Renderer().Sprite(), document.Sprite());
    };

    document.PushReplacement(MakeSprite(6, 4, 5, TS, stAnimation), {}, QStringLiteral("Import Sprite Map"));
    shows(QStringLiteral("0/4"), QSize(24, 16), 4); // zoom 2: 4 times the size
    QCOMPARE(document.ZoomLevel(), 2);
    // The next sprite has no frame 3, so the view must go to frame 0 and not keep the old number.
    view.ShowFrame(3);
    document.PushReplacement(MakeSprite(10, 6, 2, TS, stAnimation), {}, QStringLiteral("Import Sprite Map"));
    shows(QStringLiteral("0/1"), QSize(40, 24), 1);

    // Undo brings back the sprite with five frames, but at frame 0, not at frame 3 where it was
    // left.
    document.UndoStack().undo();
    shows(QStringLiteral("0/4"), QSize(24, 16), 4);
    QCOMPARE(document.Frame(), 0);
    view.ShowFrame(4);
    // The frame removed is the one on screen, number 4 of 0 to 4. The view must notice although
    // the document still shows the same sprite.
    document.Edit(QStringLiteral("Delete Frames"), [](TSHP &s) { s.Frames.pop_back(); });
    shows(QStringLiteral("0/3"), QSize(24, 16), 3); // frame 4 is gone: frame 0
    document.UndoStack().undo();
    // The slider's range follows the undo of an edit, just as it follows a replacement.
    QCOMPARE(panel.FrameTrackBar->maximum(), 4);

    // Back to no sprite at all: the empty view of the start.
    document.UndoStack().undo();
    QVERIFY(!document.Sprite());
    QCOMPARE(panel.FrameLabel->text(), QStringLiteral("000/000"));
    QVERIFY(area.SHPImage()->isHidden());
    // The first import is the next step to redo, so the five-frame sprite returns to a view that
    // was hidden.
    document.UndoStack().redo();
    shows(QStringLiteral("0/4"), QSize(24, 16), 4);
    QVERIFY(!area.SHPImage()->isHidden());
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join(QLatin1Char('\n'))));
}

// A sprite that loads but whose canvas is too large to draw (the crafted
// 33-byte file): said once, in the view, never as an error box per redraw;
// nothing animates; it stays the sprite on screen, to be saved or inspected.
void FrameDisplayTests::UndrawableSpriteSaidOnceInTheView()
{
    TDataFixture data;
    const QString crafted = data.AddFile(QStringLiteral("SHPs/crafted.shp"), HugeCanvasFile());
    TTestWindow window(data.Folders());
    TMainActions &a = window.Actions();
    TFrameView &view = window.FrameView();
    // A normal sprite plays first, so opening the crafted one has to stop a running animation.
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 6, TS, stAnimation));
    a.Play->trigger();
    QVERIFY(view.Playing());

    QVERIFY(window.Files().OpenFile(crafted));
    QVERIFY(!view.Playing());
    QVERIFY(a.Stop->isChecked());
    QVERIFY(window.ViewArea().MessageShown());
    const QString said = window.ViewArea().Message();
    // 65535 x 65535 pixels of 4 bytes are just under 16384 MiB, and the message rounds to that
    // number. Only the text is checked; no such picture is ever made.
    QVERIFY2(said.contains(QStringLiteral("its 65535 x 65535 canvas needs 16384 MiB of pixel memory, more than "
                                          "the 4096 MiB the window may use")),
             qPrintable(said));
    QVERIFY(window.ViewArea().SHPImage()->isHidden());
    QVERIFY(window.LeftPanel().PreviewImage->Image().isNull());

    // Redraws, steps, zoom and Play: no box, no animation, the same words.
    view.GoForwardFrame();
    // Each of these calls comes to the drawing code by a different way, and none may add an error
    // or change the message.
    view.GoBackFrame();
    view.Redraw();
    a.ZoomIn->trigger();
    a.DrawShadows->trigger();
    a.Play->trigger();
    QVERIFY(!view.Playing());
    QVERIFY(a.Stop->isChecked() && !a.Play->isChecked());
    // The toggle is a second way to start playing, so it needs the same refusal as Play.
    a.PlayOrStop->trigger();
    QVERIFY(!view.Playing());
    // Calls the handler without a running timer, as a late tick would.
    view.AnimateTimerTimer();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    QCOMPARE(window.ViewArea().Message(), said);
    QVERIFY(window.ViewArea().SHPImage()->size().isEmpty());

    // Still the sprite on screen, with its commands.
    QVERIFY2(window.windowTitle().endsWith(QStringLiteral("[crafted.shp] 65535x65535")),
             qPrintable(window.windowTitle()));
    QVERIFY(a.SaveAs->isEnabled());
    QVERIFY(a.ExportSpriteMap->isEnabled());
    const QString saved = data.Path(QStringLiteral("SHPs/crafted-saved.shp"));
    // Saving works on the sprite's data, so it must not depend on whether the canvas can be drawn.
    QVERIFY(window.Files().SaveSpriteWithOptions(saved));
    // Loaded straight through the library, so the window's limit on pixel memory plays no part in
    // this check.
    const TLoadResult back = LoadFromFile(ToLibraryPath(saved));
    QCOMPARE(back.Sprite.Width, 65535);
    QCOMPARE(back.Sprite.FrameCount(), 1);

    // Two frames of such a canvas with the onion skin on: stepping draws
    // nothing and raises nothing either.
    TTSFrameSpec dot;
    // The frames themselves are single pixels, so the file stays tiny while its canvas is as large
    // as before.
    dot.Width = dot.Height = 1;
    dot.Data = {7};
    QVERIFY(window.Files().OpenFile(
        data.AddFile(QStringLiteral("SHPs/crafted2.shp"), MakeTSFile(65535, 65535, {dot, dot}))));
    // The onion skin draws a neighbouring frame as well, which is a second place where the canvas
    // size matters.
    window.DrawingTools().Actions().OnionSkin->trigger();
    QVERIFY(window.DrawingTools().Actions().OnionSkin->isChecked());
    view.GoForwardFrame();
    view.GoForwardFrame();
    // Two steps through two frames come back to frame 0, so both the plain step and the wrap were
    // taken.
    QCOMPARE(window.LeftPanel().FrameLabel->text(), QStringLiteral("0/1"));
    QVERIFY(window.DrawingTools().OnionView().isHidden());
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    // Turned off again so that the rest of the test sees the plain view.
    window.DrawingTools().Actions().OnionSkin->trigger();

    // A sprite that can be drawn takes the words away again.
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 2));
    QVERIFY(!window.ViewArea().MessageShown());
    QVERIFY(!window.ViewArea().SHPImage()->isHidden());
    // 4 x 4 at factor 4, so the new sprite opens at its usual zoom and not at one left from
    // before.
    QCOMPARE(window.ViewArea().SHPImage()->size(), QSize(16, 16));
    QVERIFY(!window.LeftPanel().PreviewImage->Image().isNull());
}

namespace {

// A shown main window (the view has its size on screen) with sprite on it.
struct TShownView {
    // Must stay before Window, whose initializer takes its folders; members are built in the order
    // they are declared.
    TDataFixture Data;
    TTestWindow Window{Data.Folders()};
    explicit TShownView(int width, int height)
    {
        // The window is shown before it gets its sprite, because the opening zoom and position
        // depend on the size the view has on screen.
        Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
        Window.Files().SetCurrentSprite(MakeSprite(width, height, 2, TS, stAnimation));
    }
    TViewArea &View() { return Window.ViewArea(); }
    // Sends a wheel turn at a point of the viewport. The angle is in Qt's units of an eighth of a
    // degree, so 120 is one notch; a positive angle turns away from the user.
    void Wheel(const QPoint &at, int angle, Qt::KeyboardModifiers modifiers)
    {
        QWidget *viewport = View().viewport();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers at once, so zoom and position can be checked right after the call.
        QApplication::sendEvent(viewport, &event);
    }
};

} // namespace

// Ctrl + wheel zooms one level a notch, keeping the sprite pixel under the
// pointer where it was; without Ctrl the wheel scrolls and the zoom stays.
void FrameDisplayTests::CtrlWheelZoomsAroundThePointer()
{
    TShownView shown(128, 128);
    TFrameView &view = shown.Window.FrameView();
    view.SetZoom(5); // 1280 x 1280
    // Pointer and scroll position add up to (300, 200), which at factor 10 is sprite pixel (30,
    // 20), a whole number, so no rounding blurs the comparison.
    shown.View().SetScrollPosition(QPoint(100, 50));
    QCOMPARE(shown.View().ScrollPosition(), QPoint(100, 50));

    shown.Wheel(QPoint(200, 150), 120, Qt::ControlModifier);
    QCOMPARE(shown.Window.Document().ZoomLevel(), 6);
    // Sprite pixel (30, 20) was under the pointer at factor 10; at 12 it is
    // again: (30 * 12 - 200, 20 * 12 - 150).
    QCOMPARE(shown.View().ScrollPosition(), QPoint(160, 90));
    shown.Wheel(QPoint(200, 150), -120, Qt::ControlModifier);
    QCOMPARE(shown.Window.Document().ZoomLevel(), 5);
    // Back at factor 10 the same pixel gives (30 * 10 - 200, 20 * 10 - 150), so zooming in and out
    // doesn't drift.
    QCOMPARE(shown.View().ScrollPosition(), QPoint(100, 50));
    // Half notches (touch pads) add up to one.
    shown.Wheel(QPoint(200, 150), 60, Qt::ControlModifier);
    QCOMPARE(shown.Window.Document().ZoomLevel(), 5);
    // 60 + 60 = 120 makes the notch; the first half alone changed nothing, but it had to be
    // remembered.
    shown.Wheel(QPoint(200, 150), 60, Qt::ControlModifier);
    QCOMPARE(shown.Window.Document().ZoomLevel(), 6);

    shown.Wheel(QPoint(200, 150), -120, Qt::NoModifier);
    QCOMPARE(shown.Window.Document().ZoomLevel(), 6);
    // 90 is the height left by the last zoom in, so any larger value comes from this turn.
    QVERIFY(shown.View().ScrollPosition().y() > 90); // scrolled down instead

    // Held at the ends of the range.
    view.SetZoom(0);
    // Three notches at once past the lower end must stop at level 0; the turn at the upper end
    // below is the same case.
    shown.Wheel(QPoint(10, 10), -360, Qt::ControlModifier);
    QCOMPARE(shown.Window.Document().ZoomLevel(), 0);
    view.SetZoom(TFrameView::MaxZoomLevel);
    shown.Wheel(QPoint(10, 10), 360, Qt::ControlModifier);
    QCOMPARE(shown.Window.Document().ZoomLevel(), TFrameView::MaxZoomLevel);
    QVERIFY(shown.Window.Dialogs.Errors.isEmpty());
}

void FrameDisplayTests::LargeSpriteOpensFittedAndCentred_data()
{
    QTest::addColumn<QSize>("sprite");
    QTest::newRow("small: 4 times its size") << QSize(40, 30);
    QTest::newRow("larger: as large as fits") << QSize(300, 200);
    QTest::newRow("larger than the view: its own size, centred") << QSize(2000, 1500);
}

// A sprite on screen opens at 4 times its size when that fits the view, else
// at the largest level that fits (Fit to Window, Ctrl+9), and one larger
// than the view even at its own size is shown from its middle.
void FrameDisplayTests::LargeSpriteOpensFittedAndCentred()
{
    QFETCH(QSize, sprite);
    TShownView shown(sprite.width(), sprite.height());
    TFrameView &view = shown.Window.FrameView();
    TViewArea &area = shown.View();
    // This is the viewport's size without scroll bars, so it doesn't change with the bars that the
    // current zoom happens to show.
    const QSize room = area.maximumViewportSize();
    // A precondition on the screen: with less room the rows wouldn't show the cases they are named
    // for.
    QVERIFY(room.width() > 400 && room.height() > 300);
    const int fit = view.FitLevel();
    const int factor = TDocument::ZoomFactor(fit);
    // Level 0 is also the answer when not even the sprite's own size fits, so only a higher level
    // promises that the picture fits.
    if (fit > 0) {
        QVERIFY(factor * sprite.width() <= room.width() && factor * sprite.height() <= room.height());
        const int larger = TDocument::ZoomFactor(fit + 1);
        // One side too long is enough for the next level not to fit, which proves that fit is the
        // largest.
        QVERIFY(larger * sprite.width() > room.width() || larger * sprite.height() > room.height());
    }
    const int opened = shown.Window.Document().ZoomLevel();
    // Opening never goes above level 2, factor 4, even when more would fit: 40 x 30 opens at 160 x
    // 120.
    QCOMPARE(opened, std::min(2, fit));
    QCOMPARE(area.SHPImage()->size(), sprite * TDocument::ZoomFactor(opened));
    QCOMPARE(shown.Window.Actions().ZoomOut->isEnabled(), opened >= 1);
    QVERIFY(shown.Window.Actions().ZoomIn->isEnabled());
    // Half of each bar's range is the position that shows the middle; a bar with nothing to scroll
    // has range 0 and gives 0.
    const QPoint middle(area.horizontalScrollBar()->maximum() / 2, area.verticalScrollBar()->maximum() / 2);
    // Makes sure that the large sprite really has something to scroll in both directions;
    // otherwise the centring below would hold trivially.
    if (fit == 0)
        QVERIFY(middle.x() > 0 && middle.y() > 0);
    // At level 1 the whole picture fits, so the middle is (0, 0) there as well.
    QCOMPARE(area.ScrollPosition(), fit < 2 ? middle : QPoint(0, 0));

    // Fit to Window from elsewhere comes back to the fitting level.
    view.SetZoom(TFrameView::MaxZoomLevel);
    // Moves to the corner first, so that a centred view afterwards can only come from the command.
    area.SetScrollPosition(QPoint(0, 0));
    shown.Window.Actions().FitToWindow->trigger();
    QCOMPARE(shown.Window.Document().ZoomLevel(), fit);
    // The middle taken at opening can be used again here, because a sprite that fits only at level
    // 0 was opened at that level too.
    QCOMPARE(area.ScrollPosition(), fit == 0 ? middle : QPoint(0, 0));
    QVERIFY(shown.Window.Dialogs.Errors.isEmpty());
}

// The middle button drags the view, over the sprite and beside it.
void FrameDisplayTests::MiddleButtonDragPans()
{
    // Large enough to leave room to scroll in both directions for the whole drag.
    TShownView shown(2000, 1500);
    TViewArea &area = shown.View();
    // The pointer's places are in the viewport's pixels, which stay put
    // while the sprite under them moves.
    QWidget *viewport = area.viewport();
    const QPoint start(400, 300);
    // Runs the same drag from the sprite's widget and from the viewport, which receive their mouse
    // events separately.
    for (QWidget *grip : std::initializer_list<QWidget *>{area.SHPImage(), viewport}) {
        // The events go to the widget pressed, at the place that the pointer
        // has over it now.
        const auto at = [&](const QPoint &p) { return grip->mapFrom(viewport, p); };
        // Both passes start from the same position, so the numbers below hold for each.
        area.SetScrollPosition(QPoint(300, 200));
        QTest::mousePress(grip, Qt::MiddleButton, {}, at(start));
        QTest::mouseMove(grip, at(start + QPoint(-50, 30)));
        // The view moves against the pointer: 50 to the left adds 50 to x, and 30 down takes 30
        // from y, so (300, 200) becomes (350, 170).
        QCOMPARE(area.ScrollPosition(), QPoint(350, 170));
        QTest::mouseMove(grip, at(start + QPoint(-120, 70)));
        QTest::mouseRelease(grip, Qt::MiddleButton, {}, at(start + QPoint(-120, 70)));
        // In total the pointer went 120 to the left and 70 down from the press: 300 + 120 = 420
        // and 200 - 70 = 130. The release at the same place adds nothing.
        QCOMPARE(area.ScrollPosition(), QPoint(420, 130));
        QTest::mouseMove(grip, at(start)); // no drag now
        QCOMPARE(area.ScrollPosition(), QPoint(420, 130));
    }
    // An empty undo stack shows that the drag never reached the drawing tools.
    QCOMPARE(shown.Window.Document().UndoStack().count(), 0); // nothing drawn
}

QTEST_MAIN(FrameDisplayTests)
#include "FrameDisplayTests.moc"
