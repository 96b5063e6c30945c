// SPDX-License-Identifier: MIT
// Drop-down lists with icons open as wide as their widest entry and stay on
// the screen.
#include "KorvaneApplication.h"
#include "LeftPanel.h"
#include "SHP.h"
#include "ViewerTestSupport.h"
#include "WidenCombos.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(std::optional<int>)

namespace {

QIcon SomeIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// A box of the given width and entries, eight drop-down rows as every box
// of the program has, with an icon on every entry when asked.
std::unique_ptr<QComboBox> MakeBox(int width, const QStringList &entries, bool icons = true)
{
    auto box = std::make_unique<QComboBox>();
    box->setMaxVisibleItems(8);
    box->resize(width, 23);
    for (const QString &entry : entries)
        box->addItem(icons ? SomeIcon() : QIcon(), entry);
    return box;
}

int WidestText(const QComboBox &box)
{
    const QFontMetrics metrics(box.font());
    int widest = 0;
    for (int i = 0; i < box.count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box.itemText(i)));
    return widest;
}

QStringList TypeBoxEntries()
{
    QStringList names;
    for (int type = 0; type < SpriteTypeCount; ++type)
        names << QString::fromLatin1(SpriteTypeName(type));
    return names;
}

QStringList Categories(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Scheme category number %1").arg(i);
    return names;
}

QWidget *ListWindow(const QComboBox &box)
{
    return box.view()->window();
}

// Opens box's list and returns the rows whose entry is wider than the list
// shows (its text would be cut), as "text (needs N of M px)".
QStringList CutRows(QComboBox &box)
{
    box.showPopup();
    QAbstractItemView *view = box.view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return {QStringLiteral("the list did not open")};
    QStringList cut;
    const int shown = view->viewport()->width();
    for (int i = 0; i < box.count(); ++i) {
        const int needed = view->sizeHintForIndex(view->model()->index(i, 0)).width();
        if (needed > shown)
            cut << QStringLiteral("%1 (needs %2 of %3 px)").arg(box.itemText(i)).arg(needed).arg(shown);
    }
    box.hidePopup();
    return cut;
}

} // namespace

class WidenCombosTests : public QObject {
    Q_OBJECT
private slots:
    void InstalledOnceByTheApplication()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        const auto filters = app->findChildren<TWidenCombos *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(filters.size(), 1);
        QCOMPARE(TWidenCombos::Install(*app), filters.front());
        QCOMPARE(app->findChildren<TWidenCombos *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }

    void WidthRule_data()
    {
        QTest::addColumn<int>("boxWidth");
        QTest::addColumn<QList<int>>("texts");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expected");
        QTest::newRow("all entries fit: the box's width") << 150 << QList<int>{20, 141, 60} << 0 << 150;
        QTest::newRow("text + 8 just fits") << 150 << QList<int>{142} << 0 << 150;
        QTest::newRow("widest text + 8") << 150 << QList<int>{20, 200, 60} << 0 << 208;
        QTest::newRow("eight entries in eight rows: no scroll bar") << 50 << QList<int>(8, 100) << 0 << 108;
        QTest::newRow("nine entries scroll") << 50 << QList<int>(9, 100) << 0 << 125;
        QTest::newRow("nine short entries: still the box") << 200 << QList<int>(9, 10) << 0 << 200;
        QTest::newRow("no entries") << 90 << QList<int>{} << 0 << 90;
        QTest::newRow("icon column + widest text + 8") << 150 << QList<int>{20, 200, 60} << 22 << 230;
        QTest::newRow("icon column, text that fits without it") << 150 << QList<int>{130} << 22 << 160;
        QTest::newRow("icon column and a scroll bar") << 50 << QList<int>(9, 100) << 22 << 147;
        QTest::newRow("icon column, short entries: the box") << 200 << QList<int>{100} << 22 << 200;
    }
    void WidthRule()
    {
        QFETCH(int, boxWidth);
        QFETCH(QList<int>, texts);
        QFETCH(int, icon);
        QFETCH(int, expected);
        QCOMPARE(WidenedListWidth(boxWidth, std::vector<int>(texts.begin(), texts.end()), 8, 17, icon), expected);
    }

    void BoxWidths()
    {
        // Entries that all fit: exactly the box.
        const auto shortBox = MakeBox(400, {QStringLiteral("a"), QStringLiteral("bb")});
        QCOMPARE(ComboListWidth(*shortBox), 400);

        // The open dialog's preview type box: seven entries in eight rows,
        // each after its icon.
        // (The style's own drawing may ask for more than the rule; then
        // that.)
        const auto typeBox = MakeBox(40, TypeBoxEntries());
        const int iconColumn = ComboIconColumnWidth(*typeBox);
        QVERIFY(iconColumn >= typeBox->iconSize().width());
        const int typeRule = WidestText(*typeBox) + iconColumn + ComboListMargin;
        QCOMPARE(ComboListWidth(*typeBox), std::max(typeRule, ComboDrawnListWidth(*typeBox)));
        // Without icons, the text alone.
        const auto plainTypeBox = MakeBox(40, TypeBoxEntries(), false);
        const int plainRule = WidestText(*plainTypeBox) + ComboListMargin;
        QCOMPARE(ComboListWidth(*plainTypeBox), std::max(plainRule, ComboDrawnListWidth(*plainTypeBox)));

        // Twenty entries scroll.
        const auto categoryBox = MakeBox(40, Categories(20));
        const int scrollBar =
            categoryBox->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, categoryBox->view());
        QVERIFY(scrollBar > 0);
        const int categoryRule = WidestText(*categoryBox) + iconColumn + ComboListMargin + scrollBar;
        QCOMPARE(ComboListWidth(*categoryBox), std::max(categoryRule, ComboDrawnListWidth(*categoryBox)));
    }

    // The main window's type list and palette list, with their icons, open
    // wide enough for every entry: "Building (IsoTemperate)" and a long
    // palette name are not cut, in every style.
    void MainWindowListsShowWholeEntries_data()
    {
        QTest::addColumn<QString>("style");
        for (const QString &key : QStyleFactory::keys())
            QTest::newRow(qPrintable(key)) << key;
    }
    void MainWindowListsShowWholeEntries()
    {
        QFETCH(QString, style);
        const TStyleScope scope(style);
        TDataFixture data;
        data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
        data.AddPalette(QStringLiteral("RA2/a rather long palette file name of a unit of Yuri.pal"), 20);
        for (int i = 0; i < 10; ++i) // enough to scroll
            data.AddPalette(QStringLiteral("TD/temperat%1.pal").arg(i), 30 + i);
        // Also below the rows in view.
        data.AddPalette(QStringLiteral("ZZ/the longest palette file name of them all, far down the list.pal"), 50);
        TTestWindow window(data.Folders());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QComboBox *types = window.LeftPanel().TypeBox;
        QComboBox *palettes = window.LeftPanel().PaletteCombo;
        QVERIFY(IsIconComboBox(*types) && IsIconComboBox(*palettes));
        QVERIFY(types->findText(QStringLiteral("Building (IsoTemperate)")) >= 0);
        QVERIFY(types->findText(QStringLiteral("Building (IsoUrban)")) >= 0);
        QVERIFY(palettes->count() > palettes->maxVisibleItems());
        for (QComboBox *box : {types, palettes}) {
            const QStringList cut = CutRows(*box);
            QVERIFY2(cut.isEmpty(),
                     qPrintable(box->objectName() + QStringLiteral(": ") + cut.join(QStringLiteral(", "))));
        }
    }

    void WhichBoxes()
    {
        QVERIFY(IsIconComboBox(*MakeBox(40, TypeBoxEntries())));
        QVERIFY(!IsIconComboBox(*MakeBox(40, TypeBoxEntries(), false)));
        const auto folderBox = MakeBox(40, {QStringLiteral("/home")});
        folderBox->setEditable(true);
        QVERIFY(!IsIconComboBox(*folderBox));
    }

    void Move_data()
    {
        QTest::addColumn<QRect>("list");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<int>("anchorRight");
        QTest::addColumn<std::optional<int>>("left");
        const QRect screen(0, 0, 800, 600);
        QTest::newRow("inside stays") << QRect(100, 50, 300, 200) << screen << 400 << std::optional<int>();
        QTest::newRow("ending one short of the edge stays")
            << QRect(499, 50, 300, 200) << screen << 799 << std::optional<int>();
        QTest::newRow("touching the edge moves") << QRect(500, 50, 300, 200) << screen << 790 << std::optional(489);
        QTest::newRow("past the edge ends one inside the box")
            << QRect(700, 50, 300, 200) << screen << 790 << std::optional(489);
        QTest::newRow("second screen") << QRect(1500, 0, 300, 200) << QRect(800, 0, 1000, 700) << 1750
                                       << std::optional(1449);
        QTest::newRow("never past the left edge") << QRect(700, 0, 300, 200) << screen << 100 << std::optional(0);
        QTest::newRow("anchor past the edge comes back in")
            << QRect(600, 0, 300, 200) << screen << 1200 << std::optional(500);
    }
    void Move()
    {
        QFETCH(QRect, list);
        QFETCH(QRect, screen);
        QFETCH(int, anchorRight);
        QFETCH(std::optional<int>, left);
        QCOMPARE(KeptOnScreenLeft(list, screen, anchorRight), left);
    }

    // The filter at work: a box with icons at the right edge of the screen
    // opens a widened list that ends one pixel inside the box. The plain
    // style keeps the list at the box's width and so shows the widening
    // alone; Fusion widens the list for its icons itself, which stays.
    void OpeningAListAtTheRightEdge_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("exact");
        QTest::newRow("Windows") << QStringLiteral("Windows") << true;
        QTest::newRow("Fusion") << QStringLiteral("Fusion") << false;
    }
    void OpeningAListAtTheRightEdge()
    {
        QFETCH(QString, style);
        QFETCH(bool, exact);
        std::unique_ptr<QStyle> boxStyle(QStyleFactory::create(style));
        QVERIFY(boxStyle);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        const auto box = MakeBox(120, {QStringLiteral("TS/unittem.pal"),
                                       QStringLiteral("RA2/a rather long palette file name of a unit.pal")});
        box->setParent(&window);
        box->setStyle(boxStyle.get());
        box->move(0, 0);
        window.setGeometry(screen.x() + screen.width() - 130, screen.y() + 100, 130, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *filter = qApp->findChild<TWidenCombos *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(filter);

        box->showPopup();
        QWidget *list = ListWindow(*box);
        QTRY_VERIFY(list->isVisible());
        const int boxRight = box->mapToGlobal(QPoint(0, 0)).x() + box->width();
        QCOMPARE(filter->LastComboRight(), boxRight);
        if (exact)
            QCOMPARE(list->width(), ComboListWidth(*box));
        else
            QVERIFY(list->width() >= ComboListWidth(*box));
        QVERIFY(list->width() > box->width());
        QCOMPARE(list->x() + list->width(), boxRight - 1);
        box->hidePopup();

        // A box without icons keeps Qt's width but is moved the same way.
        const auto plain = MakeBox(120, {QStringLiteral("/a/rather/long/folder/name/of/some/kind/or/other")}, false);
        plain->setParent(&window);
        plain->show();
        plain->showPopup();
        QWidget *plainList = ListWindow(*plain);
        QTRY_VERIFY(plainList->isVisible());
        QVERIFY(plainList->x() + plainList->width() < screen.x() + screen.width());
        plain->hidePopup();
    }
};

int main(int argc, char **argv)
{
    TKorvaneApplication app(argc, argv);
    WidenCombosTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "WidenCombosTests.moc"
