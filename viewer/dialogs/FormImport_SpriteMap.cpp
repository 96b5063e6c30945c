// SPDX-License-Identifier: MIT
#include "FormImport_SpriteMap.h"

#include "DataFolders.h"
#include "FrameImage.h"
#include "FramePlayer.h"
#include "Icons.h"
#include "ImageView.h"
#include "SpriteMapFiles.h"

#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvane::viewer {

namespace {

// Builds the sprite map import dialog and keeps one picture and one set of frame values in step
// with its fields, its Import button and its looping preview. A load sets the picture and values
// first and then writes the fields; later typing goes the other way, from the fields into the
// values. Both paths end in UpdateImportButton, so the button is judged by the same values the
// preview cuts with. Showing the dialog clears the accepted flag and starts the preview, hiding
// stops it, and the picture and values stay readable after closing.
QLineEdit *MakeEdit(const QString &name, QWidget *parent, const QRect &place)
{
    auto *edit = new QLineEdit(QStringLiteral("0000"), parent);
    edit->setObjectName(name);
    edit->setFrame(false); // flat
    edit->setGeometry(place);
    return edit;
}

QLabel *MakeLabel(const QString &name, const QString &text, QWidget *parent, const QPoint &at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

// Children are placed in fixed pixels relative to their own parent: the preview at 32, 24 in a
// group at 8, 8 lands at 40, 32 in the dialog. Those parents also delete them.
TFrmImport_SpriteMap::TFrmImport_SpriteMap(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmImport_SpriteMap"));
    setWindowTitle(QStringLiteral("Import - Sprite Map"));
    // A fixed-size dialog with only the close box in its title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);

    // Qt draws every widget double-buffered, the preview group included.
    PreviewGroup = new QGroupBox(QStringLiteral(" Preview "), this);
    PreviewGroup->setObjectName(QStringLiteral("PreviewGroup"));
    PreviewGroup->setGeometry(8, 8, 161, 137);
    PreviewImg = new TImageView(TImageView::TMode::FitCentred, PreviewGroup);
    PreviewImg->setObjectName(QStringLiteral("PreviewImg"));
    PreviewImg->setGeometry(32, 24, 98, 98);

    FullImageGroup = new QGroupBox(QStringLiteral(" Full Image "), this);
    FullImageGroup->setObjectName(QStringLiteral("FullImageGroup"));
    FullImageGroup->setGeometry(176, 8, 273, 273);
    FullImage = new TImageView(TImageView::TMode::FitCentred, FullImageGroup);
    FullImage->setObjectName(QStringLiteral("FullImage"));
    FullImage->setGeometry(16, 24, 241, 233);

    SettingsGroup = new QGroupBox(QStringLiteral(" Settings "), this);
    SettingsGroup->setObjectName(QStringLiteral("SettingsGroup"));
    SettingsGroup->setGeometry(8, 152, 161, 129);
    FrameSizeLabel =
        MakeLabel(QStringLiteral("FrameSizeLabel"), QStringLiteral("Frame Size:"), SettingsGroup, {16, 24});
    FrameWidth = MakeEdit(QStringLiteral("FrameWidth"), SettingsGroup, {16, 40, 57, 21});
    XLabel = new QLabel(QStringLiteral("X"), SettingsGroup);
    XLabel->setObjectName(QStringLiteral("XLabel"));
    XLabel->setGeometry(72, 40, 17, 21);
    XLabel->setAlignment(Qt::AlignCenter);
    QFont bold = XLabel->font();
    bold.setBold(true);
    XLabel->setFont(bold);
    FrameHeight = MakeEdit(QStringLiteral("FrameHeight"), SettingsGroup, {88, 40, 57, 21});
    FrameCountLabel =
        MakeLabel(QStringLiteral("FrameCountLabel"), QStringLiteral("Frame Count:"), SettingsGroup, {16, 72});
    FrameCount = MakeEdit(QStringLiteral("FrameCount"), SettingsGroup, {16, 88, 57, 21});

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 296, 441, 2);

    // QIcon greys the picture out by itself while the button is disabled.
    ImportButton = new QPushButton(Icons::Named(QStringLiteral("open")), QStringLiteral("Import"), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    ImportButton->setGeometry(296, 312, 73, 25);
    // Enter in a field presses Import, and does nothing while the button is disabled.
    ImportButton->setDefault(true);
    CancelButton = new QPushButton(Icons::Named(QStringLiteral("cancel")), QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(376, 312, 73, 25);

    AnimatePlayer = new TFramePlayer(this, AnimateInterval);

    // Connected after the fields have their starting text, so that text does not run the handler.
    // One handler serves all three because it rereads every field whichever changed.
    for (QLineEdit *edit : {FrameWidth, FrameHeight, FrameCount})
        connect(edit, &QLineEdit::textChanged, this, &TFrmImport_SpriteMap::FrameWidthChange);
    connect(AnimatePlayer, &TFramePlayer::Tick, this, &TFrmImport_SpriteMap::AnimateTimerTimer);
    connect(ImportButton, &QPushButton::clicked, this, &TFrmImport_SpriteMap::ImportButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TFrmImport_SpriteMap::CancelButtonClick);
}

bool TFrmImport_SpriteMap::LoadSpriteMap(const QString &fileName)
{
    // Read into a local first, so a refused picture or a thrown error leaves the loaded one in
    // place.
    TBitmap8 bitmap;
    if (!LoadSpriteMapFile(ToLibraryPath(fileName), bitmap))
        return false;
    LoadSpriteMap(std::move(bitmap), QFileInfo(fileName).fileName());
    return true;
}

void TFrmImport_SpriteMap::LoadSpriteMap(TBitmap8 bitmap, const QString &name)
{
    m_bitmap = std::move(bitmap);
    // Without the guard the first setText would run FrameWidthChange while the other fields still
    // hold old text. With an old width of 32 and a preset of 48, writing the count would read 32
    // back over the 48, and the width field would then be given 32.
    m_editGuard = true;
    FullImage->SetImage(ToQImage(m_bitmap));
    m_frames = SpriteMapPreset(m_bitmap, ToLibraryPath(name));
    FrameCount->setText(QString::number(m_frames.FrameCount));
    FrameWidth->setText(QString::number(m_frames.FrameWidth));
    FrameHeight->setText(QString::number(m_frames.FrameHeight));
    m_editGuard = false;
    m_previewCounter = 0;
    // A cell of the previous picture would otherwise stay visible until the next tick.
    PreviewImg->ClearImage();
    // Needed here because the guard kept the field handler from doing it.
    UpdateImportButton();
}

void TFrmImport_SpriteMap::FormShow()
{
    // The dialog object is reused, so an earlier Import must not count when this showing is
    // cancelled.
    m_accepted = false;
    AnimatePlayer->Play();
}

void TFrmImport_SpriteMap::FormHide()
{
    AnimatePlayer->Stop();
}

void TFrmImport_SpriteMap::FrameWidthChange()
{
    if (m_editGuard)
        return;
    // Text that is not an integer leaves its value alone, so the button and the preview may be
    // using a number no longer in the field.
    ReadInteger(FrameWidth->text().toStdString(), m_frames.FrameWidth);
    ReadInteger(FrameHeight->text().toStdString(), m_frames.FrameHeight);
    ReadInteger(FrameCount->text().toStdString(), m_frames.FrameCount);
    UpdateImportButton();
}

void TFrmImport_SpriteMap::AnimateTimerTimer()
{
    // The counter is the frame to show: the one after the frame shown last.
    m_previewCounter = TFramePlayer::NextFrame(m_previewCounter - 1, m_frames.FrameCount);
    // With 3 frames the counter reaches 3 after the last one is drawn, and the step above turns
    // that into 0 before the cell is cut.
    const TBitmap8 cell = SpriteMapCell(m_bitmap, m_frames, m_previewCounter);
    // A zero width means there is no cell to show. Returning before the increment makes the next
    // tick try the same frame, so the preview resumes once the fields are corrected.
    if (cell.Width == 0) {
        PreviewImg->ClearImage();
        return;
    }
    PreviewImg->SetImage(ToQImage(cell));
    ++m_previewCounter;
}

void TFrmImport_SpriteMap::ImportButtonClick()
{
    // Set before accept, which hides the dialog and emits its signals, so code run by those
    // already sees the flag.
    m_accepted = true;
    accept();
}

void TFrmImport_SpriteMap::CancelButtonClick()
{
    reject();
}

void TFrmImport_SpriteMap::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

// Tied to visibility and not to the buttons, so the preview stops however the dialog is closed.
void TFrmImport_SpriteMap::hideEvent(QHideEvent *event)
{
    FormHide();
    QDialog::hideEvent(event);
}

void TFrmImport_SpriteMap::UpdateImportButton()
{
    // Depends on the picture's size as well as the values, so it has to run after either changes.
    ImportButton->setEnabled(FramesFit(m_bitmap.Width, m_bitmap.Height, m_frames));
}

} // namespace korvane::viewer
