// SPDX-License-Identifier: MIT
#include "FormSaveOptions.h"

#include "Errors.h"
#include "Icons.h"
#include "SHP.h"
#include "TDSave.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvane::viewer {

// Asks, before a save, for the target name, the layout, that layout's compression mode and a sum
// of header flag bits. The radio choices live in button groups whose ids are the layout values or
// mode indexes, so the results are read straight from the checked id. The two compression groups
// share one box on screen but are independent: a layout change only switches which is visible. The
// flag boxes are read through a table of guarded pointers, filled by the constructor and again by
// each exec, and both the sum and the label text are worked out from it.
const std::array<uint16_t, TFrmSaveOptions::ForceFlagBoxCount> TFrmSaveOptions::ForceFlagBits = {
    1, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768,
};

// The library's one table of the four captions.
const std::array<const char *, 4> TFrmSaveOptions::CompressionCaptions = {
    CompressionName(cmAuto),
    CompressionName(cmHalf),
    CompressionName(cmAll),
    CompressionName(cmNone),
};

// The constructor pairs index 0 with ffTS and index 1 with ffTD, so the order here must match it.
const std::array<const char *, 2> TFrmSaveOptions::LayoutCaptions = {"TS/RA2", "TD/RA1"};

namespace {

// The bit a force-flag box stands for; its caption only shows it.
const char *const BitValueProperty = "BitValue";
constexpr int BoxesPerColumn = 5;

QString Hex4(unsigned value)
{
    // The mask keeps the text at four digits when adding 2 overflows: FFFE + 2 is 10000 and shows
    // as 0000.
    return QStringLiteral("%1").arg(value & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TFrmSaveOptions::TFrmSaveOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSaveOptions"));
    setWindowTitle(QStringLiteral("Save Options"));
    setModal(true);

    FilenameLabel = new QLabel(QStringLiteral("Filename:"), this);
    FilenameLabel->setObjectName(QStringLiteral("FilenameLabel"));
    FilenameEdit = new QLineEdit(this);
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    FilenameEdit->setReadOnly(true); // changed only through "Change"
    FilenameEdit->setFocusPolicy(Qt::NoFocus);
    FilenameEdit->setMinimumWidth(320);
    ChangeButton = new QPushButton(QStringLiteral("Change"), this);
    ChangeButton->setObjectName(QStringLiteral("ChangeButton"));

    LayoutGroup = new QGroupBox(QStringLiteral(" Layout "), this);
    LayoutGroup->setObjectName(QStringLiteral("LayoutGroup"));
    LayoutButtons = new QButtonGroup(this);
    auto *layouts = new QHBoxLayout(LayoutGroup);
    for (const auto &[caption, format] :
         {std::pair{LayoutCaptions[0], ToIndex(ffTS)}, std::pair{LayoutCaptions[1], ToIndex(ffTD)}}) {
        auto *radio = new QRadioButton(QString::fromLatin1(caption), LayoutGroup);
        layouts->addWidget(radio);
        LayoutButtons->addButton(radio, format);
    }
    LayoutButtons->button(ToIndex(ffTS))->setChecked(true);

    CompressionMode = new QGroupBox(QStringLiteral(" Compression "), this);
    CompressionMode->setObjectName(QStringLiteral("CompressionMode"));
    CompressionButtons = new QButtonGroup(this);
    auto *modes = new QVBoxLayout(CompressionMode);
    for (int mode = 0; mode < static_cast<int>(CompressionCaptions.size()); ++mode) {
        auto *radio =
            new QRadioButton(QString::fromLatin1(CompressionCaptions[static_cast<size_t>(mode)]), CompressionMode);
        modes->addWidget(radio);
        CompressionButtons->addButton(radio, mode);
    }
    CompressionButtons->button(0)->setChecked(true);
    // Both sets of radios have the same parent. In one group, picking a TD/RA1 mode would clear
    // the TS/RA2 mode; with two groups each set keeps its own checked button.
    TDCompressionButtons = new QButtonGroup(this);
    for (int mode = 0; mode < TDSaveModeCount; ++mode) {
        auto *radio = new QRadioButton(QString::fromLatin1(TDSaveModeNames[mode]), CompressionMode);
        modes->addWidget(radio);
        TDCompressionButtons->addButton(radio, mode);
    }
    TDCompressionButtons->button(tdsDeltas)->setChecked(true);

    ForceFlagsGroup = new QGroupBox(QStringLiteral(" Force Flags "), this);
    ForceFlagsGroup->setObjectName(QStringLiteral("ForceFlagsGroup"));
    auto *flags = new QGridLayout(ForceFlagsGroup);
    for (int i = 0; i < ForceFlagBoxCount; ++i) {
        const uint16_t bit = ForceFlagBits[static_cast<size_t>(i)];
        auto *box = new QCheckBox(QString::number(bit), ForceFlagsGroup);
        // There is no CheckBox9: the names skip the number.
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i < 8 ? i + 1 : i + 2));
        // The value travels with the box, so the sum does not depend on the order in which the
        // table holds the boxes.
        box->setProperty(BitValueProperty, static_cast<int>(bit));
        // Bit 0 is the writer's: set for frames that hold transparent pixels.
        box->setEnabled(bit != 1);
        // Fills column by column: index 7, the box for 256, goes to row 7 % 5 = 2 and column 7 / 5
        // = 1, below 64 and 128.
        flags->addWidget(box, i % BoxesPerColumn, i / BoxesPerColumn);
        CheckBoxes[static_cast<size_t>(i)] = box;
        // Ticking a box inside this loop would run the handler before ForceFlagLabel exists, so
        // any preset tick has to come after the label is made.
        connect(box, &QCheckBox::toggled, this, &TFrmSaveOptions::RefreshForceFlagLabel);
    }
    ForceFlagLabel = new QLabel(QStringLiteral("HEX:"), ForceFlagsGroup);
    ForceFlagLabel->setObjectName(QStringLiteral("ForceFlagLabel"));
    flags->addWidget(ForceFlagLabel, BoxesPerColumn, 0, 1, 3);
    // Nothing in the program shows the group: the force flags stay 0.
    ForceFlagsGroup->hide();

    ButtonsRule = new QFrame(this);
    ButtonsRule->setObjectName(QStringLiteral("ButtonsRule"));
    ButtonsRule->setFrameShape(QFrame::HLine);
    ButtonsRule->setFrameShadow(QFrame::Sunken);

    SaveButton = new QPushButton(Icons::Named(QStringLiteral("save")), QStringLiteral("Save"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setDefault(true);
    CancelButton = new QPushButton(Icons::Named(QStringLiteral("cancel")), QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(FilenameEdit, 1);
    fileRow->addWidget(ChangeButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FilenameLabel);
    layout->addLayout(fileRow);
    layout->addWidget(LayoutGroup);
    layout->addWidget(CompressionMode);
    layout->addWidget(ForceFlagsGroup);
    layout->addWidget(ButtonsRule);
    layout->addLayout(buttons);
    // The dialog follows its layout's size hint, so it also shrinks or grows when ShowLayoutModes
    // swaps one set of radios for the other.
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed-size dialog frame

    connect(ChangeButton, &QPushButton::clicked, this, &TFrmSaveOptions::ChangeFileName);
    // One change emits idToggled twice, for the radio going off and for the one coming on. Acting
    // only on the second refreshes once, with the new mode in place.
    connect(CompressionButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RefreshForceFlagLabel();
    });
    connect(LayoutButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            ShowLayoutModes();
    });
    connect(SaveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // A caller may put another function here; ChangeFileName needs only a path or an empty text
    // back.
    AskFileName = [this](const QString &current) { return DefaultAskFileName(current); };
    // Fills the table ahead of the first exec, so ForceFlagsValue already works on a dialog that
    // has not been shown.
    for (size_t i = 0; i < CheckBoxes.size(); ++i)
        m_forceFlagBoxes[i] = CheckBoxes[i];
    // The default layout was checked before its signal was connected, so the first hiding of the
    // TD/RA1 radios has to be done here.
    ShowLayoutModes();
}

// --- results -------------------------------------------------------------------

QString TFrmSaveOptions::FileName() const
{
    return FilenameEdit->text();
}

void TFrmSaveOptions::SetFileName(const QString &path)
{
    FilenameEdit->setText(path);
}

TFileFormat TFrmSaveOptions::Layout() const
{
    // Anything but ffTD, including the -1 of no checked radio, reads as TS/RA2.
    return LayoutButtons->checkedId() == ToIndex(ffTD) ? ffTD : ffTS;
}

void TFrmSaveOptions::SetLayout(TFileFormat fileFormat)
{
    // A real change of layout runs ShowLayoutModes through the signal and then again below; it
    // only sets visibility, so the repeat changes nothing.
    LayoutButtons->button(ToIndex(fileFormat == ffTD ? ffTD : ffTS))->setChecked(true);
    ShowLayoutModes(); // also when the layout was already chosen
}

int TFrmSaveOptions::TDCompressionIndex() const
{
    const int mode = TDCompressionButtons->checkedId();
    // checkedId is -1 when no radio is checked; the answer is then the constructor's preset.
    return mode < 0 ? int(tdsDeltas) : mode;
}

void TFrmSaveOptions::SetTDCompressionIndex(int mode)
{
    // button returns null for an id the group does not have, so an unknown mode keeps the current
    // choice.
    if (QAbstractButton *radio = TDCompressionButtons->button(mode))
        radio->setChecked(true);
}

int TFrmSaveOptions::CompressionIndex() const
{
    const int mode = CompressionButtons->checkedId();
    return mode < 0 ? 0 : mode;
}

void TFrmSaveOptions::SetCompressionIndex(int mode)
{
    // Checking a different radio also refreshes the flag label through idToggled.
    if (QAbstractButton *radio = CompressionButtons->button(mode))
        radio->setChecked(true);
}

uint16_t TFrmSaveOptions::ForceFlagsValue() const
{
    // Each bit has one box, so adding equals ORing: 4 and 32 ticked give 36, or 0024 in
    // hexadecimal. The table has no box for 2, so even all fifteen give 65533, which fits in 16
    // bits. A box deleted since the table was filled is null and is skipped.
    unsigned value = 0;
    for (const QPointer<QCheckBox> &box : m_forceFlagBoxes)
        if (box && box->isChecked())
            value += box->property(BitValueProperty).toUInt();
    return static_cast<uint16_t>(value & 0xFFFFu);
}

QString TFrmSaveOptions::ForceFlagLabelText(int mode, uint16_t flags)
{
    // Adding 2 sets that bit, as long as flags does not hold it already, which a value from
    // ForceFlagsValue cannot. Flags of 4 in mode 0 give "HEX: 0004 or 0006".
    const QString plain = Hex4(flags), compressed = Hex4(flags + 2u);
    switch (mode) {
    case 0:
        return QStringLiteral("HEX: %1 or %2").arg(plain, compressed);
    case 1:
        return QStringLiteral("HEX: %1 / %2").arg(plain, compressed);
    case 2:
        return QStringLiteral("HEX: ") + compressed;
    // Mode 3, and also any number outside 0 to 3.
    default:
        return QStringLiteral("HEX: ") + plain;
    }
}

// --- events ------------------------------------------------------------------------

int TFrmSaveOptions::exec()
{
    // Only exec does this; showing the dialog with show or open leaves the table as last filled.
    CollectForceFlagBoxes();
    return QDialog::exec();
}

void TFrmSaveOptions::CollectForceFlagBoxes()
{
    // Collected into a local, so a wrong count throws with the old table untouched.
    std::array<QCheckBox *, ForceFlagBoxCount> found{};
    size_t count = 0;
    // children lists direct children only, so a box moved into a nested widget would not be
    // counted.
    for (QObject *child : ForceFlagsGroup->children()) {
        auto *box = qobject_cast<QCheckBox *>(child);
        if (!box)
            continue; // the label and the layout
        if (count < found.size())
            found[count] = box;
        // Counts past the end of the array too, so a sixteenth box is noticed without being
        // stored.
        ++count;
    }
    if (count != found.size())
        throw EAssertionFailed("C <> 15", "FormSaveOptions");
    for (size_t i = 0; i < found.size(); ++i)
        m_forceFlagBoxes[i] = found[i];
}

void TFrmSaveOptions::ChangeFileName()
{
    // An unset function counts as a cancel.
    const QString path = AskFileName ? AskFileName(FileName()) : QString();
    if (!path.isEmpty())
        SetFileName(path);
}

void TFrmSaveOptions::RefreshForceFlagLabel()
{
    // Recomputed from the current state and not from signal arguments, so the box and mode signals
    // can share it.
    ForceFlagLabel->setText(ForceFlagLabelText(CompressionIndex(), ForceFlagsValue()));
}

void TFrmSaveOptions::ShowLayoutModes()
{
    // Hiding a radio does not uncheck it, so the mode chosen for one layout is still there after
    // switching to the other and back.
    const bool td = Layout() == ffTD;
    for (QAbstractButton *radio : CompressionButtons->buttons())
        radio->setVisible(!td);
    for (QAbstractButton *radio : TDCompressionButtons->buttons())
        radio->setVisible(td);
}

QString TFrmSaveOptions::DefaultAskFileName(const QString &)
{
    QFileDialog dialog(this, QStringLiteral("Change"));
    dialog.setFileMode(QFileDialog::AnyFile); // a new file may be named
    // In open mode, naming an existing file brings no overwrite question from the dialog.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("*.shp (*.shp)")});
    dialog.setDirectory(OpenFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString path = dialog.selectedFiles().constFirst();
    // Reached only after a confirmed choice; a cancel has already returned and keeps the old
    // folder.
    OpenFolder = QFileInfo(path).absolutePath(); // the next question starts there
    return path;
}

} // namespace korvane::viewer
