// SPDX-License-Identifier: MIT
// The Colour Switcher: its controls, the list against the sprite's colours,
// the palette pictures, the track bar, and what Cancel and Ok leave behind.
#include "Errors.h"
#include "FormColourSwitcher.h"
#include "FrameImage.h"
#include "FramePlayer.h"
#include "HandlerTestSupport.h"
#include "ImageView.h"
#include "MainActions.h"
#include "PNGHelpers.h"
#include "RecolourActionHandler.h"
#include "STrackBar.h"
#include "SchemeListView.h"
#include "ViewerTestSupport.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korvane;
using namespace korvane::viewer;

namespace {

// Starts from the identity table and overwrites the listed entries, so an index without a move
// maps to itself. Mapping({{1, 2}}) gives data[1] = 2 and data[k] = k elsewhere. Both numbers of a
// move must lie in 0 to 255, since they are cast without a check; if a source index occurs twice,
// its last move wins.
std::array<uint8_t, 256> Mapping(std::initializer_list<std::pair<int, int>> moves)
{
    std::array<uint8_t, 256> data = IdentitySchemeData();
    for (const auto &[from, to] : moves)
        data[static_cast<size_t>(from)] = static_cast<uint8_t>(to);
    return data;
}

// A bank file: the count, then each scheme; promised > schemes.size() makes
// a damaged bank.
std::vector<uint8_t> BankFile(const std::vector<TCScheme> &schemes, int promised = -1)
{
    TBytes b;
    // With promised left at -1 the count is the true one. BankFile({Schemes()[0]}, 3) writes 3 but
    // only one scheme after it, so a reader runs out of data after the first.
    b.U16(static_cast<uint16_t>(promised < 0 ? static_cast<int>(schemes.size()) : promised));
    for (const TCScheme &s : schemes) {
        // A record is the game type byte, the 256 table bytes, then a 16-bit name length and the
        // name itself without a terminator.
        b.U8(s.GameType).Raw(std::vector<uint8_t>(s.Data.begin(), s.Data.end()));
        b.U16(static_cast<uint16_t>(s.Name.size())).Raw(std::vector<uint8_t>(s.Name.begin(), s.Name.end()));
    }
    return b.Data();
}

// The sprite of the tests (MakeSprite) uses indices 0 and 1 to frames.
const std::vector<TCScheme> &Schemes()
{
    // Tests refer to these entries by position, as in SelectScheme(5), so new ones belong at the
    // end. The last number is the game type, which the category box filters on. Entry 2 moves an
    // index that no test sprite here uses and entry 3 moves nothing, so both stay out of the list.
    // Type 25 has no entry in the box of 20 categories, which leaves entry 5 to "All".
    static const std::vector<TCScheme> schemes = {
        {"One to Two", Mapping({{1, 2}}), 1},     // 0: "Tiberian Sun"
        {"Two to Five", Mapping({{2, 5}}), 3},    // 1: "Yuri's Revenge"
        {"Unused only", Mapping({{200, 3}}), 0},  // 2: never listed
        {"Identity", IdentitySchemeData(), 1},    // 3: never listed
        {"Five to Nine", Mapping({{5, 9}}), 17},  // 4: "Others"
        {"Zero to Seven", Mapping({{0, 7}}), 25}, // 5: under "All" only
    };
    return schemes;
}

// Gives the 256 entries different colours, because the first component is the index itself. A
// picture drawn with the wrong index therefore shows in a comparison: index 5 is (5, 15, 40) and
// index 9 is (9, 27, 40). The second component wraps at 256, so index 100 gets 300 - 256 = 44.
TPalette RampPalette()
{
    TPalette palette;
    for (int i = 0; i < 256; ++i)
        palette[static_cast<size_t>(i)] = RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 40);
    return palette;
}

// Turns a palette entry into the opaque QColor that QImage::pixelColor returns for a solid pixel,
// so the two can be compared directly.
QColor Colour(const TRGB &c)
{
    return QColor(c.R, c.G, c.B);
}

// The sprite in a document, the renderer of the caller's view of it, and
// the dialog over both.
struct TSwitcherFixture {
    // Members are destroyed in reverse order of declaration: the dialog goes first, while the view
    // and the sprite it points to still exist, and the folder with the bank goes last. Keep Dialog
    // at the end.
    TTempDir Folder;
    TDocument Document;
    TRenderer View;
    std::unique_ptr<TFrmColourSwitcher> Dialog;

    explicit TSwitcherFixture(int frames = 8, TSpriteType type = stUnit,
                              std::vector<uint8_t> bank = BankFile(Schemes()))
    {
        // The constructor leaves the bank unread; the dialog reads it in FormShow. A test can
        // therefore set a category or connect a signal spy between building the fixture and the
        // first showing.
        WriteBytes(Folder.File("default.bcs"), bank);
        TSHP sprite = MakeSprite(6, 5, frames, TS, type);
        const TPalette palette = RampPalette();
        // SetPalette takes plain bytes, so the triples are passed as the memory they lie in.
        sprite.SetPalette(reinterpret_cast<const uint8_t *>(palette.data()));
        Document.ReplaceSprite(std::move(sprite));
        // The view and the dialog get the sprite as the document holds it, after the move into the
        // document. The local variable is moved from by then and must not be used.
        View.SetSprite(Document.Sprite());
        Dialog = std::make_unique<TFrmColourSwitcher>(Folder.Path());
        Dialog->SetSprite(Document.Sprite(), &View);
    }
    const TSHP &Sprite() { return *Document.Sprite(); }
    // Collects the positions in the bank of the schemes now listed, in ascending order. These are
    // scheme numbers, not rows in view: a result of {0, 1, 5} means that schemes 2, 3 and 4 are
    // left out.
    std::vector<int> Listed() const
    {
        std::vector<int> listed;
        for (int k = 0; k < static_cast<int>(Dialog->SchemeList().size()); ++k)
            if (Dialog->SchemeListed(k))
                listed.push_back(k);
        return listed;
    }
};

// Copies the pixels of all frames, shadows included, so a test can compare them after the sprite
// has been changed in place.
std::vector<std::vector<uint8_t>> PixelsOf(const TSHP &sprite)
{
    std::vector<std::vector<uint8_t>> pixels;
    for (const TSHPFrame &f : sprite.Frames)
        pixels.push_back(f.Pixels);
    return pixels;
}

// Dialogs whose Colour Switcher runs OnSwitcher instead of a modal
// loop: the test selects and closes the dialog there.
class TSwitchDialogs : public TFakeDialogs {
public:
    // Runs inside ExecColourSwitcher, at the point where the real dialog would wait for the user.
    // When it is empty the call only counts, and returns with neither Ok nor Cancel pressed.
    std::function<void(TFrmColourSwitcher &)> OnSwitcher;
    int Shown = 0;

    void ExecColourSwitcher(TFrmColourSwitcher &dialog) override
    {
        // Counted before the callback runs, so a test can tell that the dialog was asked for even
        // if the callback does nothing.
        ++Shown;
        if (OnSwitcher)
            OnSwitcher(dialog);
    }
};
using TSwitchWindow = TTestWindowOf<TSwitchDialogs>;

// The recolour handler over a document, with the Colour Switcher the window
// makes once (a child of the fixture's window, unshown).
struct TSwitchFixture : THandlerFixtureOf<TSwitchDialogs> {
    explicit TSwitchFixture(const TDataFolders &folders)
        : THandlerFixtureOf(folders), Switcher(*new TFrmColourSwitcher(ToLibraryPath(folders.CScheme), &Window))
    {
    }
    TFrmColourSwitcher &Switcher;
    // Declared after Switcher because it is built from that reference, and destroyed before it, as
    // the switcher lives until the base's window goes.
    TRecolourActionHandler Recolour{Document, Dialogs, Renderer, Switcher, Actions};
};

// A Colour Switcher that collects the warnings it would show in a message
// box, and whether it was on the screen then.
class TWarningSwitcher : public TFrmColourSwitcher {
public:
    using TFrmColourSwitcher::TFrmColourSwitcher;
    QStringList Warnings;
    bool VisibleWhenWarned = false;

protected:
    // Takes the place of the message box, which would block the test until somebody closed it.
    // Visibility is noted at the moment of the call, since the dialog may be closed again by the
    // time the test looks.
    void ShowSchemeWarning(const QString &text) override
    {
        Warnings << text;
        VisibleWhenWarned = isVisible();
    }
};

} // namespace

// QTest runs the private slots one by one, and calls a slot ending in _data first to fill the
// table for the test of the same name. Tests build their own fixtures, so the order of the slots
// carries no state from one to the next; only the constant scheme list is shared.
class ColourSwitcherTests : public QObject {
    Q_OBJECT
private slots:
    void ControlsAtTheirPlaces_data();
    void ControlsAtTheirPlaces();
    void Captions();
    void ListsSchemesThatChangeAUsedColour();
    void CategoryFiltersWithoutChangingSelection();
    void TypingJumpsToAListedCaption();
    void PalettePicturesOfFiveToNine();
    void TrackBarRangeAndWrap_data();
    void TrackBarRangeAndWrap();
    void TrackBarNeverTakesFocus();
    void PreviewsScaledToFit_data();
    void PreviewsScaledToFit();
    void SpeedMenu();
    void CancelAfterBrowsingLeavesSpriteIdentical();
    void OkRecoloursEveryFrame();
    void SecondShowingListsAgainstRecolouredSprite();
    void DamagedBankWarns();
    void DamagedBankWarningComesOverTheDialog();
    void CategoryListShowsEightRows_data();
    void CategoryListShowsEightRows();
    void MainWindowButtonNeedsASprite();
    void RecolourNeedsASprite();
    void OkRecoloursAndMarksUnsaved();
    void CancelChangesNothing();
    void MainWindowTitleFollowsOkAndCancel();
    void MainWindowShowsDamagedBankInMessageBox();
};

void ColourSwitcherTests::ControlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // in the dialog's client area; height -1: not checked
    // The combo box's height is left open, as is the bevel's below; for these two rows only
    // position and width count.
    QTest::newRow("CategoryCombo") << "CategoryCombo" << QRect(8, 16, 233, -1);
    QTest::newRow("SchemeSHPList") << "SchemeSHPList" << QRect(8, 40, 233, 425);
    QTest::newRow("PalettePanel") << "PalettePanel" << QRect(249, 16, 194, 194);
    // The picture sits one pixel inside its panel on all sides: 249 + 1, 16 + 1, and 194 - 2 =
    // 192. That leaves room for 16 by 16 cells of 12 pixels, the grid that the palette picture
    // test relies on.
    QTest::newRow("PaletteImg") << "PaletteImg" << QRect(250, 17, 192, 192);
    QTest::newRow("PalettePanel2") << "PalettePanel2" << QRect(249, 216, 194, 194);
    QTest::newRow("PaletteImgNew") << "PaletteImgNew" << QRect(250, 217, 192, 192);
    QTest::newRow("PrevPanel") << "PrevPanel" << QRect(456, 16, 190, 394);
    QTest::newRow("PreviewImage") << "PreviewImage" << QRect(456, 16, 190, 190);
    QTest::newRow("PreviewImageNew") << "PreviewImageNew" << QRect(456, 216, 190, 190);
    QTest::newRow("FrameLabel") << "FrameLabel" << QRect(456, 416, 193, 17);
    QTest::newRow("PlayButton") << "PlayButton" << QRect(395, 440, 23, 22);
    QTest::newRow("StopButton") << "StopButton" << QRect(419, 440, 23, 22);
    QTest::newRow("PrevFrameButton") << "PrevFrameButton" << QRect(454, 440, 23, 22);
    QTest::newRow("TrackBar") << "TrackBar" << QRect(480, 440, 137, 25);
    QTest::newRow("NextFrameButton") << "NextFrameButton" << QRect(623, 440, 23, 22);
    QTest::newRow("Bevel1") << "Bevel1" << QRect(8, 472, 641, -1);
    QTest::newRow("OkButton") << "OkButton" << QRect(496, 480, 73, 25);
    QTest::newRow("CancelButton") << "CancelButton" << QRect(576, 480, 73, 25);
}

void ColourSwitcherTests::ControlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    // The folder does not exist, which does no harm here: nothing is shown, so no bank is read,
    // and the layout does not depend on one.
    TFrmColourSwitcher dialog("/nonexistent");
    QCOMPARE(dialog.size(), QSize(656, 510));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog, so fixed
    // positions are enough.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    auto *control = dialog.findChild<QWidget *>(name);
    QVERIFY(control);
    // Mapped to the dialog because pos() is relative to the direct parent, and a control may sit
    // inside a panel.
    const QPoint at = control->mapTo(&dialog, QPoint(0, 0));
    QCOMPARE(at, place.topLeft());
    QCOMPARE(control->width(), place.width());
    if (place.height() >= 0)
        QCOMPARE(control->height(), place.height());
}

void ColourSwitcherTests::Captions()
{
    TFrmColourSwitcher dialog("/nonexistent");
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Colour Switcher"));
    QCOMPARE(dialog.CategoryCombo->count(), 20);
    QCOMPARE(dialog.CategoryCombo->itemText(3), QStringLiteral("Yuri's Revenge"));
    QCOMPARE(dialog.CategoryCombo->itemText(19), QStringLiteral("Red Alert 1"));
    QCOMPARE(dialog.CategoryCombo->currentIndex(), 0);
    QCOMPARE(dialog.CategoryCombo->maxVisibleItems(), 8);
    QCOMPARE(dialog.FrameLabel->text(), QStringLiteral("0/0"));
    QCOMPARE(dialog.OkButton->text(), QStringLiteral("Ok"));
    // Ok stays off until a showing finds a scheme to choose; see ListsSchemesThatChangeAUsedColour
    // for the other side.
    QVERIFY(!dialog.OkButton->isEnabled());
    QCOMPARE(dialog.CancelButton->text(), QStringLiteral("Cancel"));
    QVERIFY(dialog.PlayButton->isChecked());
    QVERIFY(!dialog.StopButton->isChecked());
    QCOMPARE(dialog.PlayButton->toolTip(), QStringLiteral("Play Animation"));
    QCOMPARE(dialog.StopButton->toolTip(), QStringLiteral("Stop Animation"));
    QCOMPARE(dialog.PrevFrameButton->toolTip(), QStringLiteral("Go Back a Frame"));
    QCOMPARE(dialog.NextFrameButton->toolTip(), QStringLiteral("Go Forward a Frame"));
    QCOMPARE(dialog.TrackBar->toolTip(), QStringLiteral("Right Click for Settings"));
    QCOMPARE(dialog.SchemeSHPList->viewMode(), QListView::IconMode);
    QCOMPARE(dialog.SchemeSHPList->gridSize(), QSize(100, 120));
    QCOMPARE(dialog.SchemeSHPList->palette().color(QPalette::Base), QColor(233, 233, 233));
    // Play is down from the start, yet nothing runs: the button holds the choice, and FormShow
    // acts on it.
    QVERIFY(!dialog.AnimatePlayer->Playing());
}

void ColourSwitcherTests::ListsSchemesThatChangeAUsedColour()
{
    TSwitcherFixture f(3, stAnimation); // indices 0 to 3
    f.Dialog->FormShow();
    QCOMPARE(f.Dialog->SchemeList().size(), Schemes().size());
    // Scheme 0 moves index 1, scheme 1 moves 2 and scheme 5 moves 0, all of them used. Scheme 2
    // moves 200 and scheme 4 moves 5, which three frames do not reach, and scheme 3 moves nothing.
    QCOMPARE(f.Listed(), (std::vector<int>{0, 1, 5}));
    QCOMPARE(f.Dialog->SelectedScheme(), 0);
    QVERIFY(f.Dialog->OkButton->isEnabled());
    QCOMPARE(f.Dialog->ChosenScheme(), Schemes()[0]);
    // The new palette shows at entry i the colour of the entry that i is mapped to. With 1 -> 2
    // selected, entry 1 has the colour of 2, which is (2, 6, 40).
    QCOMPARE(f.Dialog->NewPalette()[1], RampPalette()[2]);
    QVERIFY(f.Dialog->AnimatePlayer->Playing()); // Play is down
    // The caption is the scheme's name.
    QCOMPARE(f.Dialog->SchemeSHPList->model()->index(1, 0).data().toString(), QStringLiteral("Two to Five"));
}

void ColourSwitcherTests::CategoryFiltersWithoutChangingSelection()
{
    TSwitcherFixture f(3, stAnimation);
    f.Dialog->FormShow();
    f.Dialog->SelectScheme(1);
    f.Dialog->CategoryCombo->setCurrentIndex(1); // "Tiberian Sun"
    // Scheme 3 has the same game type but is the identity, so the category alone does not bring it
    // into the list.
    QCOMPARE(f.Listed(), (std::vector<int>{0}));
    // Filtering hides the selected scheme but does not deselect it. Only a new showing picks
    // afresh, as the end of this test checks.
    QCOMPARE(f.Dialog->SelectedScheme(), 1);
    f.Dialog->CategoryCombo->setCurrentIndex(3); // "Yuri's Revenge"
    QCOMPARE(f.Listed(), (std::vector<int>{1}));
    f.Dialog->CategoryCombo->setCurrentIndex(17); // "Others": 5 -> 9 changes nothing used
    QCOMPARE(f.Listed(), (std::vector<int>{}));

    // The category carries over to the next showing, where nothing is listed
    // and nothing can be chosen.
    f.Dialog->FormShow();
    QCOMPARE(f.Dialog->CategoryCombo->currentIndex(), 17);
    QCOMPARE(f.Dialog->SelectedScheme(), -1);
    QVERIFY(!f.Dialog->OkButton->isEnabled());
}

void ColourSwitcherTests::TypingJumpsToAListedCaption()
{
    TSwitcherFixture f(3, stAnimation);
    f.Dialog->FormShow();
    f.Dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Dialog.get()));
    // The list lays out its items after it is shown, so the test waits until the first cell has
    // its grid size before it types.
    QTRY_COMPARE(f.Dialog->SchemeSHPList->visualRect(f.Dialog->SchemeSHPList->model()->index(0, 0)).size(),
                 QSize(100, 120));
    f.Dialog->SchemeSHPList->setFocus();
    QTest::keyClicks(f.Dialog->SchemeSHPList, QStringLiteral("Unu")); // "Unused only" is not listed
    QCOMPARE(f.Dialog->SelectedScheme(), 0);
    // An empty string resets the search in Qt's item views. Without it, keys typed soon after the
    // first ones would continue that search as "UnuZe", which matches no caption.
    f.Dialog->SchemeSHPList->keyboardSearch(QString()); // a new search
    QTest::keyClicks(f.Dialog->SchemeSHPList, QStringLiteral("Ze"));
    QCOMPARE(f.Dialog->SelectedScheme(), 5);
    QCOMPARE(f.Dialog->ChosenScheme(), Schemes()[5]);
    f.Dialog->CancelButtonClick();
}

// A scheme mapping 5 to 9 on a sprite using 5 (frame 4 is index 5): only the
// cell of index 5, column 0 and row 5, is coloured: colour 5 before, colour 9
// after. Index 0 is used but unchanged: checker.
void ColourSwitcherTests::PalettePicturesOfFiveToNine()
{
    TSwitcherFixture f(6, stAnimation);
    // Set before FormShow, so that the showing lists only the "Others" schemes and selects the
    // first of them, scheme 4. Under "All" it would select scheme 0, and the pictures would show
    // other cells.
    f.Dialog->CategoryCombo->setCurrentIndex(17);
    f.Dialog->FormShow();
    QCOMPARE(f.Dialog->SelectedScheme(), 4);
    const QImage before = f.Dialog->PaletteImg->Image().convertToFormat(QImage::Format_ARGB32);
    const QImage after = f.Dialog->PaletteImgNew->Image().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(before.size(), QSize(192, 192));
    QCOMPARE(after.size(), QSize(192, 192));
    const QImage checker = ToQImage(Checker12()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 192; ++x) {
            // Indices run down the columns, so index 5 lies in column 0 at rows 5 * 12 = 60 to 71
            // of the picture.
            const bool cell5 = x < 12 && y >= 60 && y < 72;
            // The checker repeats per cell, so the remainder by 12 finds the tile's pixel: (3, 75)
            // is compared with tile pixel (3, 3), while (3, 65) falls into the coloured cell.
            const QColor tile = checker.pixelColor(x % 12, y % 12);
            QCOMPARE(before.pixelColor(x, y), cell5 ? Colour(RampPalette()[5]) : tile);
            QCOMPARE(after.pixelColor(x, y), cell5 ? Colour(RampPalette()[9]) : tile);
        }
}

void ColourSwitcherTests::TrackBarRangeAndWrap_data()
{
    QTest::addColumn<int>("frames");
    // The type travels as an int and is turned back with SpriteTypeFromInt, so the table needs no
    // meta type for the enum.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("maximum");
    // Half of the frames of a unit are shadows and stay off the track bar: 8 frames leave 4,
    // numbered 0 to 3. An animation has none, so 7 frames give 0 to 6.
    QTest::newRow("8 frames with shadows") << 8 << int(stUnit) << 3;
    QTest::newRow("7 frames without shadows") << 7 << int(stAnimation) << 6;
}

void ColourSwitcherTests::TrackBarRangeAndWrap()
{
    QFETCH(int, frames);
    QFETCH(int, type);
    QFETCH(int, maximum);
    TSwitcherFixture f(frames, SpriteTypeFromInt(type).value());
    f.Dialog->FormShow();
    QCOMPARE(f.Dialog->TrackBar->minimum(), 0);
    QCOMPARE(f.Dialog->TrackBar->maximum(), maximum);
    QCOMPARE(f.Dialog->TrackBar->value(), 0);
    // Padded with zeros to three digits, so a maximum of 3 becomes "003" and the first label reads
    // "000/003".
    const QString last = QStringLiteral("%1").arg(maximum, 3, 10, QLatin1Char('0'));
    QCOMPARE(f.Dialog->FrameLabel->text(), QStringLiteral("000/") + last);

    f.Dialog->PrevFrameButtonClick(); // from 0 to the last (non-shadow) frame
    QCOMPARE(f.Dialog->TrackBar->value(), maximum);
    QCOMPARE(f.Dialog->FrameLabel->text(), last + QLatin1Char('/') + last);
    f.Dialog->NextFrameButtonClick(); // past the end to 0
    QCOMPARE(f.Dialog->TrackBar->value(), 0);
    QCOMPARE(f.Dialog->FrameLabel->text(), QStringLiteral("000/") + last);
    // Calls the timer's handler directly instead of waiting for a tick, so that the frame moves by
    // exactly one, from 0 to 1.
    f.Dialog->AnimateTimerTimer();
    QCOMPARE(f.Dialog->TrackBar->value(), 1);
    QCOMPARE(f.Dialog->FrameLabel->text(), QStringLiteral("001/") + last);

    // The previews show the frame on the track bar: frame 1 is index 2.
    const QImage after = f.Dialog->PreviewImageNew->Image();
    QVERIFY(!after.isNull());
    // Pixel (2, 2) is used because the first pixel of a frame is index 0, whatever the frame. The
    // image has the sprite's own size; scaling happens in the view.
    QCOMPARE(PixelAt(after, 2, 2), Colour(f.Dialog->NewPalette()[2]));
}

void ColourSwitcherTests::PreviewsScaledToFit_data()
{
    QTest::addColumn<QSize>("sprite");
    QTest::addColumn<QRect>("shown"); // in a 190 x 190 preview
    // The tighter side fills 190 and the other follows, rounded down: 56 * 190 / 64 = 166.25 gives
    // 166, and the rest is split as (190 - 166) / 2 = 12 above.
    QTest::newRow("64 x 56 tank, enlarged") << QSize(64, 56) << QRect(0, 12, 190, 166);
    // Here both steps round down: 100 * 190 / 400 = 47.5 gives 47, and (190 - 47) / 2 = 71.5 gives
    // 71.
    QTest::newRow("wide, enlarged") << QSize(400, 100) << QRect(0, 71, 190, 47);
    QTest::newRow("one pixel") << QSize(1, 1) << QRect(0, 0, 190, 190);
    QTest::newRow("tall, shrunk") << QSize(300, 600) << QRect(47, 0, 95, 190);
}

// The before and after previews draw the sprite centred, scaled to fit with
// its proportions kept, up as well as down.
void ColourSwitcherTests::PreviewsScaledToFit()
{
    QFETCH(QSize, sprite);
    QFETCH(QRect, shown);
    TImageView view(TImageView::TMode::Fit);
    view.resize(190, 190);
    // The pixels are left unset, as only the size of the image enters into the picture's
    // rectangle.
    view.SetImage(QImage(sprite, QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(view.PictureRect(), shown);

    TSwitcherFixture f; // a 6 x 5 sprite
    f.Dialog->FormShow();
    for (const TImageView *preview : {f.Dialog->PreviewImage, f.Dialog->PreviewImageNew}) {
        QCOMPARE(preview->Image().size(), QSize(6, 5));
        // 5 * 190 / 6 = 158.3 gives a height of 158, and (190 - 158) / 2 = 16 puts it in the
        // middle.
        QCOMPARE(preview->PictureRect(), QRect(0, 16, 190, 158));
    }
}

void ColourSwitcherTests::TrackBarNeverTakesFocus()
{
    TSwitcherFixture f;
    f.Dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Dialog.get()));
    f.Dialog->activateWindow();
    // Qt's setFocus works whatever a widget's focus policy is, so this asks more of the track bar
    // than the mouse click after it.
    f.Dialog->TrackBar->setFocus();
    QTest::mouseClick(f.Dialog->TrackBar, Qt::LeftButton);
    QVERIFY(!f.Dialog->TrackBar->hasFocus());
    // hasFocus is also false when the window is not active. focusWidget tells which child the
    // dialog would give the focus to, so this check holds without activation too.
    QVERIFY(f.Dialog->focusWidget() != f.Dialog->TrackBar);
    f.Dialog->CancelButtonClick();
}

void ColourSwitcherTests::SpeedMenu()
{
    TSwitcherFixture f;
    const QList<QAction *> items = f.Dialog->AnimatePopupMenu->actions();
    QCOMPARE(items.size(), 12);
    QCOMPARE(items.first()->text(), QStringLiteral("1 FPS (1000ms)"));
    QCOMPARE(items.last()->text(), QStringLiteral("40 FPS (25ms)"));
    QCOMPARE(f.Dialog->AnimateSpeedGroup->checkedAction()->text(), QStringLiteral("5 FPS (200ms)"));
    // The interval matches the checked entry before any showing: 1000 / 200 = 5 frames per second.
    // Choosing an entry must change both the player and the check mark.
    QCOMPARE(f.Dialog->AnimatePlayer->Interval(), 200);
    items.last()->trigger();
    QCOMPARE(f.Dialog->AnimatePlayer->Interval(), 25);
    QCOMPARE(f.Dialog->AnimateSpeedGroup->checkedAction(), items.last());

    // Stop halts the animation, and the choice carries over to the next showing.
    f.Dialog->StopButton->click();
    QVERIFY(f.Dialog->StopButton->isChecked() && !f.Dialog->PlayButton->isChecked());
    // A showing starts the player only when Play is down, so with Stop down it has to stay still.
    f.Dialog->FormShow();
    QVERIFY(!f.Dialog->AnimatePlayer->Playing());
    f.Dialog->PlayButton->click();
    QVERIFY(f.Dialog->AnimatePlayer->Playing());
    f.Dialog->CancelButtonClick();
    QVERIFY(!f.Dialog->AnimatePlayer->Playing());
}

// Browsing schemes, stepping frames and drawing every thumbnail, then Cancel:
// palette, side colour, pixels, file name and saved state are as before.
void ColourSwitcherTests::CancelAfterBrowsingLeavesSpriteIdentical()
{
    TSwitcherFixture f(4, stUnit);
    // A reference into the document, not a copy: the comparisons at the end read the sprite as the
    // dialog has left it, against the copies taken below.
    const TSHP &sprite = f.Sprite();
    // A side colour and an enabled remap are set on the caller's view so that a dialog that resets
    // or replaces them is noticed.
    f.View.SetRemapColour(0x3366CC);
    f.View.SetRemapEnabled(true);
    // Marks the document as saved, so that IsModified at the end can only come from the dialog.
    f.Document.RecordSave(f.Document.File());
    f.Document.File().FileName = "units/tank.shp";
    const TSHP before = sprite;
    const TPalette palette = sprite.Palette;
    const auto pixels = PixelsOf(sprite);

    // RunColourSwitcher does not return until the dialog is closed, so the user's part is queued
    // beforehand and runs once the dialog's event loop turns. It must end by closing the dialog,
    // or the call would wait on.
    QTimer::singleShot(0, f.Dialog.get(), [&] {
        f.Dialog->SchemeSHPList->grab(); // draws the cells in view: their thumbnails
        for (const int k : f.Listed()) {
            QVERIFY(f.Dialog->CachedThumbnail(k).has_value());
            f.Dialog->SelectScheme(k);
            f.Dialog->NextFrameButtonClick();
        }
        // Hides the scheme selected last, number 5, so Cancel is also tried with a selection
        // outside the list.
        f.Dialog->CategoryCombo->setCurrentIndex(1);
        f.Dialog->CancelButton->click();
    });
    QVERIFY(!RunColourSwitcher(*f.Dialog, f.Document, f.View));

    QVERIFY(!f.Dialog->Accepted());
    QVERIFY(f.Dialog->CachedThumbnail(0).has_value());
    QVERIFY(sprite.Palette == palette);
    QVERIFY(f.View.RemapEnabled());
    QCOMPARE(RGBToColour(f.View.RemapColour()), 0x3366CCu);
    // The dialog previews the new colours with a palette of its own; none of it may stay on the
    // view that it borrowed.
    QVERIFY(!f.View.PaletteOverride());
    QVERIFY(PixelsOf(sprite) == pixels);
    QVERIFY(sprite == before);
    QVERIFY(!f.Document.IsModified());
    QCOMPARE(f.Document.File().FileName, std::string("units/tank.shp"));
    QVERIFY(!f.Dialog->AnimatePlayer->Playing());
}

void ColourSwitcherTests::OkRecoloursEveryFrame()
{
    TSwitcherFixture f(4, stUnit); // frames of indices 1 to 4, pixel 0 of each 0
    f.Document.RecordSave(f.Document.File());
    const TPalette palette = f.Sprite().Palette;
    const auto before = PixelsOf(f.Sprite());
    // Fills the view's cache first. Without this, the IsCached checks below would hold even if Ok
    // left outdated pictures behind.
    for (int frame = 0; frame < 4; ++frame)
        f.View.RenderFrame(frame); // the view's pictures, made before the change
    QTimer::singleShot(0, f.Dialog.get(), [&] {
        f.Dialog->SelectScheme(5); // 0 -> 7
        f.Dialog->OkButton->click();
    });
    QVERIFY(RunColourSwitcher(*f.Dialog, f.Document, f.View));
    QVERIFY(f.Dialog->Accepted());
    QCOMPARE(f.Dialog->ChosenScheme(), Schemes()[5]);
    QVERIFY(f.Document.IsModified());
    // Ok rewrites the pixels and leaves the palette alone: the colours change because the pixels
    // point to other entries.
    QVERIFY(f.Sprite().Palette == palette);
    for (int frame = 0; frame < 4; ++frame) {
        // With stUnit and 4 frames, the last two are shadows. They are checked as well, since Ok
        // recolours them although the track bar does not reach them.
        const TSHPFrame &fr = f.Sprite().GetFrame(frame);
        QVERIFY(!f.View.IsCached(frame));
        std::vector<uint8_t> expected = before[static_cast<size_t>(frame)];
        // With 0 -> 7, only pixels of index 0 change. The whole frame is compared, so a pixel
        // altered by mistake fails too.
        for (uint8_t &p : expected)
            p = Schemes()[5].Data[p];
        QVERIFY2(fr.Pixels == expected, qPrintable(QStringLiteral("frame %1").arg(frame)));
    }
}

// After "One to Two" no frame uses index 1 any more: that scheme drops out of
// the list; the thumbnails are made anew.
void ColourSwitcherTests::SecondShowingListsAgainstRecolouredSprite()
{
    TSwitcherFixture f(3, stAnimation);
    f.Dialog->FormShow();
    QCOMPARE(f.Listed(), (std::vector<int>{0, 1, 5}));
    // Makes the thumbnail of scheme 1 now, so that its absence after the second showing proves
    // that the cache was emptied.
    QCOMPARE(f.Dialog->SchemeSHPListItemImage(1).isNull(), false);
    QTimer::singleShot(0, f.Dialog.get(), [&] {
        f.Dialog->SelectScheme(0);
        f.Dialog->OkButtonClick();
    });
    QVERIFY(RunColourSwitcher(*f.Dialog, f.Document, f.View));
    // The entry for index 1 is 0 once no frame uses it: the frames that used 1, 2 and 3 now use 2,
    // 2 and 3.
    QCOMPARE(f.Sprite().UsedColours(-1)[1], uint8_t(0));

    // The sprite is handed over again, as before any showing; FormShow then works out the list
    // from its changed pixels and selects the first scheme listed, now number 1.
    f.Dialog->SetSprite(f.Document.Sprite(), &f.View);
    f.Dialog->FormShow();
    QCOMPARE(f.Listed(), (std::vector<int>{1, 5}));
    QCOMPARE(f.Dialog->SelectedScheme(), 1);
    QVERIFY(!f.Dialog->CachedThumbnail(1).has_value());
    QVERIFY(!f.Dialog->Accepted());
}

void ColourSwitcherTests::DamagedBankWarns()
{
    // The count promises 3 schemes and one follows. The dialog keeps the one it could read and
    // warns about the rest.
    TSwitcherFixture f(3, stAnimation, BankFile({Schemes()[0]}, 3));
    QSignalSpy warnings(f.Dialog.get(), &TFrmColourSwitcher::SchemeWarning);
    f.Dialog->FormShow();
    QCOMPARE(f.Dialog->SchemeList().size(), size_t(1));
    QCOMPARE(warnings.size(), 1);
    // Only the end of the text is compared; what comes before it is left open here.
    QVERIFY(f.Dialog->LoadWarning().endsWith(QStringLiteral("damaged: 1 of 3 schemes read")));
    // The list is not empty: no second reading, no second warning.
    f.Dialog->FormShow();
    QCOMPARE(warnings.size(), 1);
}

// The warning reaches the user in a message box over the dialog, not only in
// the status bar under it; once per reading of the bank.
void ColourSwitcherTests::DamagedBankWarningComesOverTheDialog()
{
    TTempDir folder;
    WriteBytes(folder.File("default.bcs"), BankFile({Schemes()[0]}, 3));
    const TSHP sprite = MakeSprite(6, 5, 3, TS, stAnimation);
    TWarningSwitcher dialog(folder.Path());
    // No view is given: the dialog can be shown for a sprite alone. The sprite is declared before
    // the dialog and so outlives the pointer.
    dialog.SetSprite(&sprite);
    dialog.FormShow();
    QVERIFY(dialog.Warnings.isEmpty()); // not before the dialog is there
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The warning is put off until the dialog is on the screen, so the test waits for it instead
    // of expecting it straight after show().
    QTRY_COMPARE(dialog.Warnings.size(), 1);
    QVERIFY(dialog.VisibleWhenWarned);
    QVERIFY(dialog.Warnings.front().endsWith(QStringLiteral("damaged: 1 of 3 schemes read")));
    QCOMPARE(dialog.Warnings.front(), dialog.LoadWarning());
    dialog.CancelButtonClick();

    // The list is kept: the next showing reads nothing and warns no more.
    dialog.FormShow();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Gives a delayed warning the chance to arrive. Without it, the count of 1 would prove
    // nothing, as a second warning might still be queued.
    QCoreApplication::processEvents();
    QCOMPARE(dialog.Warnings.size(), 1);
    dialog.CancelButtonClick();

    // A sound bank warns nothing.
    TTempDir soundFolder;
    WriteBytes(soundFolder.File("default.bcs"), BankFile(Schemes()));
    TWarningSwitcher sound(soundFolder.Path());
    sound.SetSprite(&sprite);
    sound.FormShow();
    sound.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sound));
    QCoreApplication::processEvents();
    QVERIFY(sound.Warnings.isEmpty());
    sound.CancelButtonClick();
}

void ColourSwitcherTests::CategoryListShowsEightRows_data()
{
    QTest::addColumn<QString>("style");
    // The rows come from the styles installed where the test runs, so their number and names
    // differ between platforms.
    for (const QString &key : QStyleFactory::keys())
        QTest::newRow(qPrintable(key)) << key;
}

// Twenty categories: eight rows in view, the rest scroll, in every style
// (some open a list as long as all entries unless asked for the scrolling one).
void ColourSwitcherTests::CategoryListShowsEightRows()
{
    QFETCH(QString, style);
    // Set before the dialog is made, so its controls are built with this style, and declared
    // first, so the dialog is gone when the scope ends.
    const TStyleScope scope(style);
    TFrmColourSwitcher dialog("/nonexistent");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QComboBox *box = dialog.CategoryCombo;
    QCOMPARE(box->count(), 20);
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    const int rowHeight = view->sizeHintForRow(0);
    QVERIFY(rowHeight > 0);
    // Whole rows only: with rows of 20 pixels, a view 160 to 179 pixels high counts as eight.
    const int rows = view->viewport()->height() / rowHeight;
    QVERIFY2(rows == 8, qPrintable(QStringLiteral("%1 rows of %2 px").arg(rows).arg(rowHeight)));
    // A range above 0 means that the remaining twelve categories can be reached by scrolling and
    // are not cut off.
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    box->hidePopup();
}

void ColourSwitcherTests::MainWindowButtonNeedsASprite()
{
    TDataFixture data;
    TSwitchWindow window(data.Folders());
    QToolButton *button = window.findChild<QToolButton *>(QStringLiteral("ColourSwitchButton"));
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Colour Switcher"));
    QVERIFY(!window.Actions().ColourSwitcher->isEnabled());
    window.Files().SetCurrentSprite(MakeSprite(6, 5, 3, TS, stAnimation));
    QVERIFY(window.Actions().ColourSwitcher->isEnabled());
}

void ColourSwitcherTests::RecolourNeedsASprite()
{
    TDataFixture data;
    TSwitchFixture window(data.Folders());
    try {
        // Called directly, because the action is disabled without a sprite and triggering a
        // disabled action does nothing. The handler has to refuse by itself, before it opens the
        // dialog.
        window.Recolour.ColourSwitchButtonClick();
        QFAIL("no assertion failure");
    } catch (const EAssertionFailed &e) {
        QCOMPARE(QString::fromLatin1(e.what()),
                 QStringLiteral("No SHP Exists.... try again once you have loaded one..."));
        QCOMPARE(e.Unit(), std::string("FormMain"));
    }
    QCOMPARE(window.Dialogs.Shown, 0);
}

void ColourSwitcherTests::OkRecoloursAndMarksUnsaved()
{
    TDataFixture data;
    data.AddFile(QStringLiteral("cscheme/default.bcs"), BankFile(Schemes()));
    TSwitchFixture window(data.Folders());
    TSpriteFile saved;
    // A sprite said to come from a file starts as saved, which the IsModified check below confirms
    // before the dialog changes anything.
    saved.FromFile = true;
    window.Document.ReplaceSprite(MakeSprite(6, 5, 3, TS, stAnimation), saved);
    const TPalette palette = window.Document.Sprite()->Palette;
    QVERIFY(!window.Document.IsModified());
    window.Dialogs.OnSwitcher = [](TFrmColourSwitcher &dialog) {
        dialog.SelectScheme(1); // 2 -> 5: frame 1
        dialog.OkButtonClick();
    };
    // Goes through the action and not the handler's method, so the connection between the two is
    // tested as well.
    window.Trigger(window.Actions.ColourSwitcher);
    QCOMPARE(window.Dialogs.Shown, 1);
    QVERIFY(window.Dialogs.Errors.isEmpty());
    const TSHP &recoloured = *window.Document.Sprite();
    QVERIFY(window.Document.IsModified());
    QVERIFY(recoloured.Palette == palette);
    // Pixel 7 is column 1 of row 1 in a sprite 6 wide, away from the first pixel, which is index
    // 0. Frame 1 was index 2 and becomes 5; frame 0 is index 1, which scheme 1 leaves alone.
    QCOMPARE(recoloured.GetFrame(1).Pixels[7], uint8_t(5));
    QCOMPARE(recoloured.GetFrame(0).Pixels[7], uint8_t(1));
    // A pointer kept after the showing would dangle once the document replaced its sprite, as the
    // dialog lives as long as the window.
    QVERIFY(!window.Switcher.Sprite()); // only borrowed while shown
}

void ColourSwitcherTests::CancelChangesNothing()
{
    TDataFixture data;
    data.AddFile(QStringLiteral("cscheme/default.bcs"), BankFile(Schemes()));
    TSwitchFixture window(data.Folders());
    TSpriteFile saved;
    saved.FromFile = true;
    window.Document.ReplaceSprite(MakeSprite(6, 5, 3, TS, stAnimation), saved);
    const auto pixels = PixelsOf(*window.Document.Sprite());
    const TPalette palette = window.Document.Sprite()->Palette;
    window.Dialogs.OnSwitcher = [](TFrmColourSwitcher &dialog) {
        dialog.SelectScheme(5);
        // Stepping a frame moves only the dialog's own preview; it must not count as a change to
        // the document.
        dialog.NextFrameButtonClick();
        dialog.CancelButtonClick();
    };
    window.Recolour.ColourSwitchButtonClick();
    QCOMPARE(window.Dialogs.Shown, 1);
    QVERIFY(PixelsOf(*window.Document.Sprite()) == pixels);
    QVERIFY(window.Document.Sprite()->Palette == palette);
    QVERIFY(!window.Document.IsModified());
}

// The title gets its mark of unsaved changes after "Ok" only.
void ColourSwitcherTests::MainWindowTitleFollowsOkAndCancel()
{
    TDataFixture data;
    data.AddFile(QStringLiteral("cscheme/default.bcs"), BankFile(Schemes()));
    TSwitchWindow window(data.Folders());
    TSpriteFile saved;
    saved.FromFile = true;
    window.Files().SetCurrentSprite(MakeSprite(6, 5, 3, TS, stAnimation), saved);
    const QString title = window.windowTitle();
    QVERIFY(!title.contains(QLatin1Char('*')));
    // Cancel comes first, since after an Ok the title already has its mark and a Cancel could no
    // longer be seen to leave it out.
    window.Dialogs.OnSwitcher = [](TFrmColourSwitcher &dialog) {
        dialog.SelectScheme(5);
        dialog.CancelButtonClick();
    };
    window.Actions().ColourSwitcher->trigger();
    QCOMPARE(window.windowTitle(), title);
    window.Dialogs.OnSwitcher = [](TFrmColourSwitcher &dialog) {
        dialog.SelectScheme(1);
        dialog.OkButtonClick();
    };
    window.Actions().ColourSwitcher->trigger();
    QCOMPARE(window.Dialogs.Shown, 2);
    QVERIFY(window.windowTitle().contains(QLatin1Char('*')));
}

// The main window's Colour Switcher tells of a damaged bank in the message
// box over the dialog (its one way to the user; the status bar under the
// modal dialog stays empty).
void ColourSwitcherTests::MainWindowShowsDamagedBankInMessageBox()
{
    TDataFixture data;
    data.AddFile(QStringLiteral("cscheme/default.bcs"), BankFile({Schemes()[0]}, 2));
    TSwitchWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(6, 5, 3, TS, stAnimation));
    QStringList boxes; // the texts of the message boxes shown, each closed at once
    window.Dialogs.OnSwitcher = [&boxes](TFrmColourSwitcher &dialog) {
        QTimer closer;
        // A message box runs an event loop of its own and holds up the code that opened it. The
        // timer keeps firing inside that loop, so it can find the box, note its text and close it.
        QObject::connect(&closer, &QTimer::timeout, &dialog, [&boxes] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->close();
            }
        });
        closer.start(10);
        // The callback stands in for the modal loop, so it has to show the dialog itself; the
        // warning waits until the dialog is visible. QTRY_COMPARE then runs the event loop until
        // the box has come.
        dialog.show();
        QTRY_COMPARE(boxes.size(), 1);
        dialog.CancelButtonClick();
    };
    window.Recolour().ColourSwitchButtonClick();
    // Checked again after the handler has returned, so a second box during closing would be
    // noticed.
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.front().contains(QStringLiteral("is damaged: 1 of 2 schemes read")));
    QVERIFY(window.statusBar()->currentMessage().isEmpty());
}

// Supplies main() with the application object that widgets need. The test class is declared in a
// .cpp file, so its moc output has to be included here for the signals and slots code to be built.
QTEST_MAIN(ColourSwitcherTests)
#include "ColourSwitcherTests.moc"
