// SPDX-License-Identifier: MIT
#include "FormMain.h"

#include "Detect.h"
#include "Halve.h"
#include "HalveFiles.h"
#include "QtHelpers.h"
#include "SHP.h"
#include "Stream.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace korvane::halving {

// Builds the window that halves an SHP file and carries the user's choice from the file field to
// HalveFile. The constructor creates the controls, then the layout that places them. Names typed,
// browsed or given at start all land in FilenameEdit, whose change signal re-evaluates whether
// "Go!" is enabled. Halve reads its settings straight from the controls, so they are the only copy
// of that state. Exceptions from reading or halving are caught here and turned into message boxes.
const QString TFrmMain::Caption = QStringLiteral("Bisectra (TM)");
const QString TFrmMain::TDRefusedText = QStringLiteral("TD SHP's not supported currently. Lacking Save ability.");
const QString TFrmMain::DoneText = QStringLiteral("Done!");

namespace {

// The designed client size and the margins of the layout around the
// controls: 8 pixels left and top, the distances of "Browse" to the right edge
// and of "Go!" to the bottom edge.
constexpr int DesignWidth = 624;
constexpr int DesignHeight = 237;
constexpr int LeftMargin = 8;
constexpr int TopMargin = 8;
constexpr int RightMargin = 21;  // 624 - (528 + 75)
constexpr int BottomMargin = 44; // 237 - (168 + 25)

// Qt's file name encoding rather than plain UTF-8, so the std::string names the same file that
// QFileInfo sees for this text.
std::string LocalPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString LocalText(const char *text)
{
    return QString::fromLocal8Bit(text);
}

} // namespace

TFrmMain::TFrmMain(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(Caption);
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    // Must come before BuildLayout, which adds the control pointers set here to its rows.
    CreateControls();
    BuildLayout();
    resize(DesignWidth, DesignHeight);
    layout()->activate(); // the controls are in place before the first showing
    // Subtracting the window's own centre gives its top left corner: on a free area of 1920 x 1080
    // at the origin, (959, 539) - (311, 118) puts it at (648, 421).
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmMain::SetStartFile(const QString &fileName)
{
    if (!fileName.isEmpty())
        FilenameEdit->setText(QFileInfo(fileName).absoluteFilePath());
}

void TFrmMain::CreateControls()
{
    FilenameEdit = new QLineEdit(this);
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    FilenameEdit->setFixedHeight(21);
    // The handler uses GoButton, which is created further down, so no text may be set in the field
    // before then.
    connect(FilenameEdit, &QLineEdit::textChanged, this, &TFrmMain::FilenameEditChange);

    BrowseButton = new QPushButton(QStringLiteral("Browse"), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->setFixedSize(75, 21);
    connect(BrowseButton, &QPushButton::clicked, this, &TFrmMain::BrowseButtonClick);

    CompressionMode = new QGroupBox(QStringLiteral(" Compression "), this);
    CompressionMode->setObjectName(QStringLiteral("CompressionMode"));
    CompressionMode->setFixedSize(185, 129);
    m_compressionItems = new QButtonGroup(this);
    auto *items = new QVBoxLayout(CompressionMode);
    items->setContentsMargins(6, 2, 2, 2); // room for the longest caption in 185 pixels
    for (int i = 0; i < CompressionCount; ++i) {
        auto *item = new QRadioButton(QString::fromLatin1(CompressionName(i)), CompressionMode);
        // The id is the loop index, and Halve later passes that same number to CompressionFromInt;
        // reordering the items would change which mode each one selects.
        m_compressionItems->addButton(item, i);
        items->addWidget(item);
    }
    SetCompressionIndex(0);

    HasShadowsCheck = new QCheckBox(QStringLiteral("Has Shadows"), this);
    HasShadowsCheck->setObjectName(QStringLiteral("HasShadowsCheck"));
    HasShadowsCheck->setFixedSize(97, 17);

    GoButton = new QPushButton(QStringLiteral("Go!"), this);
    GoButton->setObjectName(QStringLiteral("GoButton"));
    GoButton->setFixedHeight(25);
    // The field starts empty and has emitted no change yet, so the disabled state has to be set by
    // hand.
    GoButton->setEnabled(false);
    connect(GoButton, &QPushButton::clicked, this, &TFrmMain::GoButtonClick);

    // Qt's own dialog, so that the filter matches every letter case of ".shp".
    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setNameFilter(QStringLiteral("SHP (*.SHP)"));
    OpenDialog->setDirectory(QDir::homePath());
}

// At the designed size: the file field at (8, 8) 513 wide with "Browse" 7
// pixels to its right, the compression group at (8, 32), "Has Shadows" at
// (200, 40) and "Go!" at (8, 168) 593 wide, ending 2 pixels left of "Browse". The free height goes between the
// compression group and "Go!".
void TFrmMain::BuildLayout()
{
    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(7);
    fileRow->addWidget(FilenameEdit, 1);
    fileRow->addWidget(BrowseButton);

    auto *shadowColumn = new QVBoxLayout;
    // The group's top is at 8 + 21 + 3 = 32; 8 more puts the check box at 40. Its left edge is 8 +
    // 185 + 7 = 200.
    shadowColumn->setContentsMargins(0, 8, 0, 0);
    shadowColumn->addWidget(HasShadowsCheck, 0, Qt::AlignLeft | Qt::AlignTop);
    shadowColumn->addStretch(1);
    auto *optionsRow = new QHBoxLayout;
    optionsRow->setSpacing(7);
    optionsRow->addWidget(CompressionMode, 0, Qt::AlignLeft | Qt::AlignTop);
    optionsRow->addLayout(shadowColumn);
    optionsRow->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(LeftMargin, TopMargin, RightMargin, BottomMargin);
    layout->setSpacing(0);
    layout->addLayout(fileRow);
    layout->addSpacing(3);
    layout->addLayout(optionsRow);
    // At the designed height this stretch takes 237 - 8 - 21 - 3 - 129 - 25 - 44 = 7 pixels, and
    // it absorbs any extra height.
    layout->addStretch(1);
    // "Go!" ends 2 pixels left of "Browse".
    auto *goRow = new QHBoxLayout;
    goRow->setContentsMargins(0, 0, 2, 0);
    goRow->addWidget(GoButton);
    layout->addLayout(goRow);
}

int TFrmMain::CompressionIndex() const
{
    // checkedId() is -1 when no item is checked; that counts as item 0.
    return std::max(0, m_compressionItems->checkedId());
}

void TFrmMain::SetCompressionIndex(int index)
{
    // An index without a button leaves the selection as it was. The group is exclusive, so
    // checking one item unchecks the previous one.
    if (QAbstractButton *item = m_compressionItems->button(index))
        item->setChecked(true);
}

bool TFrmMain::CanHalve(const QString &fileName)
{
    // FileNameExtension works on encoded bytes; its result is decoded again so that lower-casing
    // is done on characters.
    const QString extension = QFile::decodeName(QByteArray::fromStdString(FileNameExtension(LocalPath(fileName))));
    return extension.toLower() == QLatin1String(".shp") && QFileInfo(fileName).isFile();
}

void TFrmMain::FilenameEditChange()
{
    GoButton->setEnabled(CanHalve(FilenameEdit->text()));
}

void TFrmMain::BrowseChosen(const QString &fileName)
{
    // The type is tested before the field is touched, so a refused or unreadable file leaves the
    // earlier name and the state of "Go!" alone.
    bool isTD = false;
    try {
        TFileStream stream(LocalPath(fileName), TFileStream::Mode::Read);
        isTD = IsTDSHP(stream);
    } catch (const std::exception &e) {
        ShowError(LocalText(e.what()));
        return;
    }
    if (isTD) {
        ShowMessage(TDRefusedText);
        return;
    }
    FilenameEdit->setText(fileName);
    // setText emits no change signal for identical text, yet the file may have appeared or gone
    // since the last check.
    FilenameEditChange(); // also when the text was already there
}

TFrmMain::THalveOutcome TFrmMain::Halve()
{
    THalveOutcome outcome;
    {
        // The inner block ends the wait cursor before a message box opens; otherwise the box would
        // wait for its click under an hourglass.
        TWaitCursor wait;
        try {
            // The field's text is used exactly as CanHalve tested it, without trimming. A file
            // that has vanished since then is not checked for here.
            const std::string written = HalveFile(LocalPath(FilenameEdit->text()), HasShadowsCheck->isChecked(),
                                                  CompressionFromInt(CompressionIndex()).value_or(cmNone));
            outcome = {true, QFile::decodeName(QByteArray::fromStdString(written)), DoneText};
        } catch (const std::exception &e) {
            outcome = {false, {}, LocalText(e.what())};
        }
    }
    if (outcome.Succeeded)
        ShowMessage(outcome.Message);
    else
        ShowError(outcome.Message);
    return outcome;
}

std::optional<QString> TFrmMain::ChooseFile()
{
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return std::nullopt;
    // selectedFiles() returns a temporary list; the name is copied into the result before that
    // list is destroyed.
    return OpenDialog->selectedFiles().constFirst();
}

void TFrmMain::ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void TFrmMain::ShowError(const QString &text)
{
    QMessageBox::critical(this, windowTitle(), text);
}

QString TFrmMain::BrowseFolder() const
{
    const QString typed = FilenameEdit->text().trimmed();
    if (!typed.isEmpty()) {
        // A relative name resolves against the current directory, so a bare "unit.shp" gives that
        // directory and "/art/unit.shp" gives "/art". The file itself need not exist.
        QString beside = QFileInfo(typed).absolutePath();
        if (QDir(beside).exists())
            return beside;
    }
    return OpenDialog->directory().absolutePath();
}

void TFrmMain::BrowseButtonClick()
{
    // Set before each showing, since the field may name another folder by now.
    OpenDialog->setDirectory(BrowseFolder());
    if (const std::optional<QString> chosen = ChooseFile())
        BrowseChosen(*chosen);
}

void TFrmMain::GoButtonClick()
{
    // The outcome can be dropped because Halve has already shown it to the user.
    Halve();
}

} // namespace korvane::halving
