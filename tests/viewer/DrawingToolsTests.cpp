// SPDX-License-Identifier: MIT
// The drawing tools of the main window driven as a user does: tools chosen
// by their keys, mouse strokes on the zoomed sprite, the palette panel's two
// indices, one history step a stroke, the selection and the clipboard, the
// shadow frames, and what is shown beside the sprite (grid, onion skin,
// status bar).
#include "DrawCommand.h"
#include "DrawingOverlay.h"
#include "DrawingTools.h"
#include "ImageView.h"
#include "LeftPanel.h"
#include "MainActions.h"
#include "PalettePanel.h"
#include "ViewArea.h"
#include "ViewerTestSupport.h"

#include "Render.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSet>
#include <QUndoStack>
#include <QtTest>

using namespace korvane;
using namespace korvane::viewer;

namespace {

// A TS animation (no shadow frames) of frames copies of rows ('.' index 0, a
// hex digit 1 to 15), each frame cropped to its non-zero pixels.
TSHP RowsSprite(const std::vector<std::string> &rows, int frames = 2, TSpriteType type = stAnimation)
{
    TSHP sprite;
    sprite.AddFrames(frames, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    std::vector<uint8_t> canvas;
    for (const std::string &row : rows)
        for (const char c : row)
            canvas.push_back(c == '.' ? 0 : static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
    for (int f = 0; f < frames; ++f)
        sprite.SetCanvasPixels(f, canvas, false);
    sprite.Game = TS;
    sprite.SpriteType = type;
    return sprite;
}

std::vector<std::string> RowsOf(const TSHP &sprite, int f)
{
    std::vector<std::string> rows;
    for (int y = 0; y < sprite.Height; ++y) {
        std::string row;
        for (int x = 0; x < sprite.Width; ++x) {
            const uint8_t v = sprite.GetPixelIndex(f, x, y);
            row += v == 0 ? '.' : (v < 16 ? "0123456789abcdef"[v] : '#'); // '#': any index from 16
        }
        rows.push_back(row);
    }
    return rows;
}

// A window with a sprite on screen at the zoom level given, shown, with the
// primary index 10 and the secondary index 11.
struct TDrawWindow {
    TDataFixture Data;
    TTestWindow Window{Data.Folders()};
    bool Active = false;

    explicit TDrawWindow(TSHP sprite, int zoom = 2)
    {
        Window.Files().SetCurrentSprite(std::move(sprite));
        Window.FrameView().SetZoom(zoom);
        Window.show();
        // The tools' keys are window shortcuts: they need the window active.
        QApplication::setActiveWindow(&Window);
        Active = QTest::qWaitForWindowActive(&Window);
        Window.PalettePanel().SetSelectedIndex(0, 10);
        Window.PalettePanel().SetSelectedIndex(1, 11);
    }
    TDrawingTools &Tools() { return Window.DrawingTools(); }
    TImageView *Image() { return Window.ViewArea().SHPImage(); }
    const TSHP &Sprite() { return *Window.Document().Sprite(); }
    QUndoStack &History() { return Window.Document().UndoStack(); }
    // The centre of canvas pixel (x, y) on the zoomed image.
    QPoint At(int x, int y) const
    {
        const int factor = TDocument::ZoomFactor(Window.Document().ZoomLevel());
        return QPoint(x * factor + factor / 2, y * factor + factor / 2);
    }
    // Chooses a tool by its key, as a user does.
    // Where the platform activates no window, the action with the key as its
    // shortcut is triggered instead.
    void Key(Qt::Key key)
    {
        if (Active) {
            QTest::keyClick(&Window, key);
            return;
        }
        for (QAction *action : Window.findChildren<QAction *>())
            if (action->shortcut() == QKeySequence(key) && action->isEnabled())
                action->trigger();
    }
    // A stroke: press at the first point, moves through the others, release
    // at the last.
    void Stroke(const std::vector<QPoint> &canvas, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(Image(), button, modifiers, At(canvas[0].x(), canvas[0].y()));
        for (size_t i = 1; i < canvas.size(); ++i)
            QTest::mouseMove(Image(), At(canvas[i].x(), canvas[i].y()));
        QTest::mouseRelease(Image(), button, modifiers, At(canvas.back().x(), canvas.back().y()));
    }
};

} // namespace

class DrawingToolsTests : public QObject {
    Q_OBJECT
private slots:
    void ToolsHaveTheirKeysInTheToolsMenu();
    void PencilStrokeAtEveryZoom_data();
    void PencilStrokeAtEveryZoom();
    void RightButtonEraserAndBrushSize();
    void LineAndRectangles();
    void FillIsOneStep();
    void EyedropperPicksWithoutAStep();
    void EyedropperPicksThePixelUnderEveryImagePoint_data();
    void EyedropperPicksThePixelUnderEveryImagePoint();
    void SelectionCopyPasteMoveCutDelete();
    void PasteOfAPictureFromAnotherProgram();
    void ShadowFrameGetsTheShadowIndex();
    void GridOnionSkinAndStatusBar();
    void StatusFollowsThePixelAClickChanges_data();
    void StatusFollowsThePixelAClickChanges();
    void DrawingOutsideTheBoxGrowsIt();
    void UndoShowsTheFrameOfTheStep();
    void PencilSegmentDrawsOneFrameOnce();
};

void DrawingToolsTests::ToolsHaveTheirKeysInTheToolsMenu()
{
    TDrawWindow w(RowsSprite({"....", "...."}));
    const TDrawingActions &a = w.Tools().Actions();
    const std::pair<TTool, Qt::Key> keys[] = {
        {TTool::Pencil, Qt::Key_B},    {TTool::Eraser, Qt::Key_E}, {TTool::Line, Qt::Key_L},
        {TTool::Rectangle, Qt::Key_U}, {TTool::Fill, Qt::Key_G},   {TTool::Eyedropper, Qt::Key_I},
        {TTool::Selection, Qt::Key_M},
    };
    QCOMPARE(w.Tools().Tool(), TTool::Eyedropper);
    for (const auto &[tool, key] : keys) {
        QCOMPARE(a.ToolAction(tool)->shortcut(), QKeySequence(key));
        QVERIFY(a.ToolsMenu->actions().contains(a.ToolAction(tool)));
        QVERIFY(a.ToolAction(tool)->isEnabled());
        w.Key(key);
        QCOMPARE(w.Tools().Tool(), tool);
        QVERIFY(a.ToolAction(tool)->isChecked());
    }
    QVERIFY(w.Window.menuBar()->actions().contains(a.ToolsMenu->menuAction()));
    // On the toolbar each is a picture of its own, its tooltip naming its key.
    QCOMPARE(a.ToolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QSet<QByteArray> pictures;
    std::vector<QAction *> shown;
    for (const auto &[tool, key] : keys)
        shown.push_back(a.ToolAction(tool));
    shown.push_back(a.OnionSkin);
    shown.push_back(a.PixelGrid);
    for (QAction *action : shown) {
        QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
        const QImage picture = action->icon().pixmap(16, 16).toImage();
        QVERIFY2(!picture.isNull(), qPrintable(action->text()));
        pictures.insert(QByteArray(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes()));
        QVERIFY(a.ToolBar->actions().contains(action));
        if (!action->shortcut().isEmpty())
            QVERIFY2(action->toolTip().contains(QLatin1Char('(') + action->shortcut().toString() + QLatin1Char(')')),
                     qPrintable(action->toolTip()));
    }
    QCOMPARE(pictures.size(), qsizetype(shown.size()));
    // No sprite, no tools.
    TDataFixture data;
    TTestWindow empty(data.Folders());
    QVERIFY(!empty.DrawingTools().Actions().ToolAction(TTool::Pencil)->isEnabled());
}

void DrawingToolsTests::PencilStrokeAtEveryZoom_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("1x") << 0;
    QTest::newRow("2x") << 1;
    QTest::newRow("4x") << 2;
    QTest::newRow("10x") << 5;
}

void DrawingToolsTests::PencilStrokeAtEveryZoom()
{
    QFETCH(int, zoom);
    const TSHP start = RowsSprite({"......", ".3333.", "......", "......"});
    TDrawWindow w(start, zoom);
    w.Key(Qt::Key_B);
    // Not from pixel (0, 0): at 1x its centre is the point QTest takes for
    // the widget's centre.
    w.Stroke({{1, 0}, {2, 0}, {2, 2}, {4, 3}});
    QCOMPARE(RowsOf(w.Sprite(), 0), (std::vector<std::string>{".aa...", ".3a33.", "..a...", "...aa."}));
    QCOMPARE(RowsOf(w.Sprite(), 1), RowsOf(start, 1)); // only the frame on screen
    // Press to release is one step, named after the tool, keeping the
    // changed pixels only.
    QCOMPARE(w.History().count(), 1);
    QCOMPARE(w.Window.Actions().Undo->text(), QStringLiteral("Undo Pencil"));
    const auto *step = dynamic_cast<const TDrawCommand *>(w.History().command(0));
    QVERIFY(step);
    QCOMPARE(step->Change().Pixels.size(), size_t(6));
    // The view shows the new pixel.
    const QColor shown = PixelAt(w.Image()->Image(), 1, 0);
    const TRGB colour = w.Window.PalettePanel().CurrentRenderPalette()[10];
    QCOMPARE(shown, QColor(colour.R, colour.G, colour.B));

    w.Window.Actions().Undo->trigger();
    QCOMPARE(w.Sprite(), start);
    w.Window.Actions().Redo->trigger();
    QCOMPARE(RowsOf(w.Sprite(), 0)[0], std::string(".aa..."));
    QVERIFY(w.Window.Document().IsModified());
}

void DrawingToolsTests::RightButtonEraserAndBrushSize()
{
    const TSHP start = RowsSprite({"......", ".33333", ".33333", "......"});
    TDrawWindow w(start);
    w.Key(Qt::Key_B);
    w.Stroke({{5, 0}}, Qt::RightButton);
    QCOMPARE(RowsOf(w.Sprite(), 0)[0], std::string(".....b"));
    w.Key(Qt::Key_E);
    w.Tools().Actions().BrushSizeBox()->setValue(2);
    w.Stroke({{1, 1}, {3, 1}});
    QCOMPARE(RowsOf(w.Sprite(), 0), (std::vector<std::string>{".....b", ".....3", ".....3", "......"}));
    QCOMPARE(w.History().count(), 2);
    QCOMPARE(w.Window.Actions().Undo->text(), QStringLiteral("Undo Eraser"));
    w.Window.Actions().Undo->trigger();
    w.Window.Actions().Undo->trigger();
    QCOMPARE(w.Sprite(), start);
}

void DrawingToolsTests::LineAndRectangles()
{
    const TSHP start = RowsSprite({"......", "......", "......", "......", "......"});
    TDrawWindow w(start);
    w.Key(Qt::Key_L);
    QTest::mousePress(w.Image(), Qt::LeftButton, {}, w.At(0, 0));
    QTest::mouseMove(w.Image(), w.At(5, 5));
    // While dragged the line is only shown.
    QVERIFY(!w.Tools().Overlay().Preview().empty());
    QCOMPARE(w.History().count(), 0);
    QTest::mouseMove(w.Image(), w.At(3, 3));
    QTest::mouseRelease(w.Image(), Qt::LeftButton, {}, w.At(3, 3));
    QVERIFY(w.Tools().Overlay().Preview().empty());
    QCOMPARE(RowsOf(w.Sprite(), 0), (std::vector<std::string>{"a.....", ".a....", "..a...", "...a..", "......"}));
    QCOMPARE(w.Window.Actions().Undo->text(), QStringLiteral("Undo Line"));

    w.Key(Qt::Key_U);
    w.Stroke({{5, 0}, {3, 2}}, Qt::RightButton);
    QCOMPARE(RowsOf(w.Sprite(), 0), (std::vector<std::string>{"a..bbb", ".a.b.b", "..abbb", "...a..", "......"}));
    // Shift: filled.
    w.Stroke({{0, 3}, {2, 4}}, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(RowsOf(w.Sprite(), 0), (std::vector<std::string>{"a..bbb", ".a.b.b", "..abbb", "aaaa..", "aaa..."}));
    QCOMPARE(w.History().count(), 3);
    QCOMPARE(w.Window.Actions().Undo->text(), QStringLiteral("Undo Rectangle"));
}

void DrawingToolsTests::FillIsOneStep()
{
    const TSHP start = RowsSprite({".....", ".333.", ".3.3.", ".333.", "....."});
    TDrawWindow w(start);
    w.Key(Qt::Key_G);
    w.Stroke({{0, 0}});
    QCOMPARE(RowsOf(w.Sprite(), 0), (std::vector<std::string>{"aaaaa", "a333a", "a3.3a", "a333a", "aaaaa"}));
    w.Stroke({{2, 2}}, Qt::RightButton);
    QCOMPARE(RowsOf(w.Sprite(), 0)[2], std::string("a3b3a"));
    QCOMPARE(w.History().count(), 2);
    QCOMPARE(w.Window.Actions().Undo->text(), QStringLiteral("Undo Fill"));
    // The palette overlay followed: index 10 is now used by the frame.
    QVERIFY(w.Sprite().UsedColours(0)[10]);
}

void DrawingToolsTests::EyedropperPicksWithoutAStep()
{
    TSHP sprite = RowsSprite({"....", ".7..", "...."});
    sprite.GetFrame(0).Pixels[0] = 0x2d; // (1, 1)
    TDrawWindow w(sprite);
    w.Key(Qt::Key_I);
    w.Stroke({{1, 1}});
    QCOMPARE(w.Window.PalettePanel().PrimaryIndex(), 0x2d);
    w.Stroke({{0, 0}}, Qt::RightButton);
    QCOMPARE(w.Window.PalettePanel().SecondaryIndex(), 0);
    QCOMPARE(w.History().count(), 0);
}

void DrawingToolsTests::EyedropperPicksThePixelUnderEveryImagePoint_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("1x") << 0;
    QTest::newRow("4x") << 2;
    QTest::newRow("10x") << 5;
}

// The eyedropper takes the canvas pixel from the tool loop: the first and
// the last image point of a zoomed pixel are that pixel, not a neighbour;
// the middle button pans and picks nothing.
void DrawingToolsTests::EyedropperPicksThePixelUnderEveryImagePoint()
{
    QFETCH(int, zoom);
    TDrawWindow w(RowsSprite({"1234", "5678"}), zoom);
    w.Key(Qt::Key_I);
    const int factor = TDocument::ZoomFactor(w.Window.Document().ZoomLevel());
    struct TCase {
        QPoint Image;
        int Index;
    };
    const std::vector<TCase> cases = {
        {{factor, 0}, 2},                      // the first point of pixel (1, 0)
        {{2 * factor - 1, factor - 1}, 2},     // its last point
        {{3 * factor, factor}, 8},             // pixel (3, 1)
        {{4 * factor - 1, 2 * factor - 1}, 8}, // the canvas's last point
        {{2 * factor, 2 * factor - 1}, 7},     // pixel (2, 1)
    };
    for (const TCase &c : cases) {
        QTest::mouseClick(w.Image(), Qt::LeftButton, {}, c.Image);
        QCOMPARE(w.Window.PalettePanel().PrimaryIndex(), c.Index);
    }
    QTest::mouseClick(w.Image(), Qt::RightButton, {}, QPoint(0, factor));
    QCOMPARE(w.Window.PalettePanel().SecondaryIndex(), 5);
    QTest::mouseClick(w.Image(), Qt::MiddleButton, {}, QPoint(0, 0));
    QCOMPARE(w.Window.PalettePanel().PrimaryIndex(), 7);
    QCOMPARE(w.Window.PalettePanel().SecondaryIndex(), 5);
    QCOMPARE(w.History().count(), 0);
}

void DrawingToolsTests::SelectionCopyPasteMoveCutDelete()
{
    const TSHP start = RowsSprite({"12....", "34....", "......", "......"});
    TDrawWindow w(start);
    TDrawingActions &a = w.Tools().Actions();
    w.Key(Qt::Key_M);
    w.Stroke({{0, 0}, {1, 1}});
    QCOMPARE(w.Tools().Selection(), (TCanvasRect{0, 0, 2, 2}));
    a.Copy->trigger();
    // Onto the other frame, at the selection: a copy between frames.
    w.Window.FrameView().ShowFrame(1);
    w.Stroke({{3, 2}, {4, 3}});
    a.Paste->trigger();
    QCOMPARE(RowsOf(w.Sprite(), 1), (std::vector<std::string>{"12....", "34....", "...12.", "...34."}));
    QCOMPARE(w.Window.Actions().Undo->text(), QStringLiteral("Undo Paste"));
    // Dragging inside the selection moves its pixels.
    w.Stroke({{3, 2}, {4, 2}, {4, 1}});
    QCOMPARE(RowsOf(w.Sprite(), 1), (std::vector<std::string>{"12....", "34..12", "....34", "......"}));
    QCOMPARE(w.Tools().Selection(), (TCanvasRect{4, 1, 2, 2}));
    QCOMPARE(w.Window.Actions().Undo->text(), QStringLiteral("Undo Move"));
    a.Delete->trigger();
    QCOMPARE(RowsOf(w.Sprite(), 1), (std::vector<std::string>{"12....", "34....", "......", "......"}));
    w.Stroke({{0, 0}, {0, 1}});
    a.Cut->trigger();
    QCOMPARE(RowsOf(w.Sprite(), 1), (std::vector<std::string>{".2....", ".4....", "......", "......"}));
    // The cut pixels paste with their indices, 0 transparent, at the selection.
    a.Paste->trigger();
    QCOMPARE(RowsOf(w.Sprite(), 1), RowsOf(start, 1));
    QCOMPARE(w.History().count(), 5);
    for (int i = 0; i < 5; ++i)
        w.Window.Actions().Undo->trigger();
    QCOMPARE(w.Sprite(), start);
    // A click without a drag selects nothing.
    w.Stroke({{5, 3}});
    QVERIFY(w.Tools().Selection().Empty());
}

void DrawingToolsTests::PasteOfAPictureFromAnotherProgram()
{
    TSHP sprite = RowsSprite({"....", "....", "...."});
    for (size_t i = 0; i < 256; ++i)
        sprite.Palette[i] = RGBTriple(static_cast<uint8_t>(i), 0, 0);
    sprite.Palette[40] = RGBTriple(0, 200, 0);
    sprite.EmbeddedPalette = true;
    TDrawWindow w(sprite);
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0)); // transparent: 0
    picture.setPixel(1, 0, qRgb(10, 190, 10)); // nearest: 40
    picture.setPixel(2, 0, qRgb(77, 0, 0));    // exactly 77
    QGuiApplication::clipboard()->setImage(picture);
    w.Key(Qt::Key_M);
    w.Stroke({{1, 1}, {2, 2}});
    w.Tools().Actions().Paste->trigger();
    QCOMPARE(w.Sprite().GetPixelIndex(0, 1, 1), 0);
    QCOMPARE(w.Sprite().GetPixelIndex(0, 2, 1), 40);
    QCOMPARE(w.Sprite().GetPixelIndex(0, 3, 1), 77);
    QCOMPARE(w.Tools().Selection(), (TCanvasRect{1, 1, 3, 1}));
}

void DrawingToolsTests::ShadowFrameGetsTheShadowIndex()
{
    // A TS unit of 2 frames: frame 1 is the shadow of frame 0.
    TDrawWindow w(RowsSprite({"....", "....", "...."}, 2, stUnit));
    QVERIFY(w.Sprite().IsShadowFrame(1));
    w.Window.FrameView().ShowFrame(1);
    w.Key(Qt::Key_B);
    w.Stroke({{0, 0}, {1, 0}});
    w.Key(Qt::Key_G);
    w.Stroke({{3, 2}}, Qt::RightButton);
    QCOMPARE(RowsOf(w.Sprite(), 1), (std::vector<std::string>{"1111", "1111", "1111"}));
    w.Window.FrameView().ShowFrame(0);
    w.Key(Qt::Key_B);
    w.Stroke({{0, 0}});
    QCOMPARE(RowsOf(w.Sprite(), 0)[0], std::string("a..."));
}

void DrawingToolsTests::GridOnionSkinAndStatusBar()
{
    TSHP sprite = RowsSprite({"....", ".5..", "...."}, 3);
    sprite.GetFrame(1) = TSHPFrame{};
    sprite.CropFrame(1);
    TDrawWindow w(sprite, 1); // 2x
    TDrawingActions &a = w.Tools().Actions();
    TDrawingOverlay &overlay = w.Tools().Overlay();

    a.PixelGrid->trigger();
    QVERIFY(!overlay.GridShown()); // below 4x
    w.Window.FrameView().SetZoom(2);
    QVERIFY(overlay.GridShown());
    QCOMPARE(overlay.size(), w.Image()->size());
    QCOMPARE(overlay.PixelRect(1, 2), QRect(4, 8, 4, 4));
    a.PixelGrid->trigger();
    QVERIFY(!overlay.GridShown());

    // The onion skin shows the frame before faintly, none at frame 0.
    a.OnionSkin->trigger();
    QVERIFY(w.Tools().OnionView().isHidden());
    w.Window.FrameView().ShowFrame(1);
    QVERIFY(!w.Tools().OnionView().isHidden());
    QCOMPARE(w.Tools().OnionView().geometry(), w.Image()->geometry());
    const QImage onion = w.Tools().OnionView().Image();
    QCOMPARE(onion.size(), QSize(4, 3));
    const int alpha = PixelAt(onion, 1, 1).alpha();
    QVERIFY(alpha > 0 && alpha < 255);
    QCOMPARE(PixelAt(onion, 0, 0).alpha(), 0);
    a.OnionSkin->trigger();
    QVERIFY(w.Tools().OnionView().isHidden());

    // The status bar names the pixel under the pointer.
    w.Window.FrameView().ShowFrame(0);
    QTest::mouseMove(w.Image(), w.At(1, 1));
    const TRGB c = w.Window.PalettePanel().CurrentRenderPalette()[5];
    QCOMPARE(w.Tools().StatusLabel().text(),
             QStringLiteral("x 1, y 1: Index: 5 (0x05), RGB: (%1,%2,%3)").arg(c.R).arg(c.G).arg(c.B));
}

void DrawingToolsTests::StatusFollowsThePixelAClickChanges_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("pencil") << int(Qt::Key_B);
    QTest::newRow("fill") << int(Qt::Key_G);
    QTest::newRow("rectangle") << int(Qt::Key_U);
}

// A click that changes the pixel under the pointer, and its Undo, show in the
// status bar at once, without a move of the pointer.
void DrawingToolsTests::StatusFollowsThePixelAClickChanges()
{
    QFETCH(int, key);
    TDrawWindow w(RowsSprite({"3333", "3333", "3333"}));
    w.Key(static_cast<Qt::Key>(key));
    QTest::mouseMove(w.Image(), w.At(0, 0)); // a move that is one wherever the pointer was
    QTest::mouseMove(w.Image(), w.At(1, 1));
    QVERIFY2(w.Tools().StatusLabel().text().startsWith(QStringLiteral("x 1, y 1: Index: 3 ")),
             qPrintable(w.Tools().StatusLabel().text()));
    QTest::mouseClick(w.Image(), Qt::LeftButton, {}, w.At(1, 1));
    QCOMPARE(w.Sprite().GetPixelIndex(0, 1, 1), uint8_t(10));
    QVERIFY2(w.Tools().StatusLabel().text().startsWith(QStringLiteral("x 1, y 1: Index: 10 ")),
             qPrintable(w.Tools().StatusLabel().text()));
    w.Window.Actions().Undo->trigger();
    QVERIFY2(w.Tools().StatusLabel().text().startsWith(QStringLiteral("x 1, y 1: Index: 3 ")),
             qPrintable(w.Tools().StatusLabel().text()));
}

void DrawingToolsTests::DrawingOutsideTheBoxGrowsIt()
{
    TDrawWindow w(RowsSprite({"......", "..3...", "......", "......"}));
    QCOMPARE(w.Sprite().GetFrame(0).Width, 1);
    w.Key(Qt::Key_B);
    w.Stroke({{5, 3}});
    const TSHPFrame &frame = w.Sprite().GetFrame(0);
    QCOMPARE(QRect(frame.X, frame.Y, frame.Width, frame.Height), QRect(2, 1, 4, 3));
    w.Key(Qt::Key_E);
    w.Stroke({{2, 1}});
    QCOMPARE(QRect(frame.X, frame.Y, frame.Width, frame.Height), QRect(5, 3, 1, 1));
}

// Undoing or redoing a stroke made on another frame than the one on screen
// shows the stroke's frame, its slider position and label.
void DrawingToolsTests::UndoShowsTheFrameOfTheStep()
{
    TDrawWindow w(RowsSprite({"....", ".11.", "...."}, 3));
    TLeftPanel &panel = w.Window.LeftPanel();
    w.Window.FrameView().ShowFrame(1);
    w.Key(Qt::Key_B);
    w.Stroke({{2, 0}});
    QCOMPARE(w.Sprite().GetPixelIndex(1, 2, 0), uint8_t(10));
    QCOMPARE(w.History().count(), 1);

    w.Window.FrameView().ShowFrame(2);
    w.Window.Actions().Undo->trigger();
    QCOMPARE(w.Sprite().GetPixelIndex(1, 2, 0), uint8_t(0));
    QCOMPARE(w.Window.Document().Frame(), 1);
    QCOMPARE(panel.FrameLabel->text(), QStringLiteral("1/2"));
    QCOMPARE(panel.FrameTrackBar->value(), 1);

    w.Window.FrameView().ShowFrame(0);
    w.Window.Actions().Redo->trigger();
    QCOMPARE(w.Sprite().GetPixelIndex(1, 2, 0), uint8_t(10));
    QCOMPARE(w.Window.Document().Frame(), 1);
    QCOMPARE(panel.FrameLabel->text(), QStringLiteral("1/2"));
    const TRGB colour = w.Window.PalettePanel().CurrentRenderPalette()[10];
    QCOMPARE(PixelAt(w.Image()->Image(), 2, 0), QColor(colour.R, colour.G, colour.B));
    QVERIFY(w.Window.Dialogs.Errors.isEmpty());
}

QTEST_MAIN(DrawingToolsTests)
// Each segment of a pencil stroke draws one picture, of the frame drawn on:
// the document names that frame, and the renderer keeps every other picture
// (here the shadow frame drawn under it).
void DrawingToolsTests::PencilSegmentDrawsOneFrameOnce()
{
    // A TS unit of 4 frames: frames 2 and 3 are the shadows of 0 and 1.
    TDrawWindow w(RowsSprite({"......", "......", "......"}, 4, stUnit));
    TDisplayOptions display = w.Window.Document().Display();
    display.DrawShadows = true;
    w.Window.Document().SetDisplay(display);
    w.Window.FrameView().Redraw();
    const TRenderer &renderer = w.Window.FrameView().Renderer();
    QVERIFY(renderer.IsCached(0));
    QVERIFY(renderer.IsCached(2));
    w.Key(Qt::Key_B);
    uint64_t drawn = renderer.DrawCount();
    QTest::mousePress(w.Image(), Qt::LeftButton, {}, w.At(0, 1));
    QCOMPARE(renderer.DrawCount(), drawn + 1);
    for (int x = 1; x < 6; ++x) {
        drawn = renderer.DrawCount();
        QTest::mouseMove(w.Image(), w.At(x, 1));
        QCOMPARE(renderer.DrawCount(), drawn + 1);
        QVERIFY(renderer.IsCached(0));
        QVERIFY(renderer.IsCached(2));
    }
    QTest::mouseRelease(w.Image(), Qt::LeftButton, {}, w.At(5, 1));
    QCOMPARE(RowsOf(w.Sprite(), 0)[1], std::string("aaaaaa"));
    QCOMPARE(w.History().count(), 1);
}

#include "DrawingToolsTests.moc"
