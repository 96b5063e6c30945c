// SPDX-License-Identifier: MIT
#include "FormFrameRange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace korvane::viewer {

namespace {

// Builds one dialog that serves several frame operations: the constructor lays out a row for each
// value, and Prepare presets some of them from the sprite and hides the rows an operation has no
// use for. The getters hand back what the boxes hold, unchecked, and nothing here changes a
// sprite. A hidden row keeps its value, so its getter still answers. Count, dx and dy are not
// preset by Prepare and carry over from one use of the dialog to the next.
QSpinBox *NewSpin(QWidget *parent, int minimum, int maximum)
{
    auto *box = new QSpinBox(parent);
    // A new box holds 0, and setRange moves that into the range: boxes with a minimum of 1 start
    // at 1, the others stay at 0.
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

TFrmFrameRange::TFrmFrameRange(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFrameRange"));
    m_form = new QFormLayout(this);
    // The boxes take any number: the library checks the range and says what
    // is wrong, so the dialog never narrows a choice silently.
    m_first = NewSpin(this, -65535, 65535);
    m_last = NewSpin(this, -65535, 65535);
    m_stored = new QCheckBox(QStringLiteral("Shadow frames one by one (stored frames)"), this);
    m_position = NewSpin(this, -65535, 65535);
    m_count = NewSpin(this, 1, 65535);
    m_dx = NewSpin(this, -65535, 65535);
    m_dy = NewSpin(this, -65535, 65535);
    m_width = NewSpin(this, 1, 65535);
    m_height = NewSpin(this, 1, 65535);
    m_anchor = new QComboBox(this);
    for (const char *name : AnchorNames)
        m_anchor->addItem(QString::fromLatin1(name));
    // Works because the items follow the order of TAnchor; Anchor() casts the index back the same
    // way.
    m_anchor->setCurrentIndex(static_cast<int>(TAnchor::Centre));

    m_form->addRow(QStringLiteral("First frame:"), m_first);
    m_form->addRow(QStringLiteral("Last frame:"), m_last);
    m_form->addRow(QString(), m_stored);
    m_form->addRow(QStringLiteral("Position:"), m_position);
    m_form->addRow(QStringLiteral("Count:"), m_count);
    m_form->addRow(QStringLiteral("Right by (dx):"), m_dx);
    m_form->addRow(QStringLiteral("Down by (dy):"), m_dy);
    m_form->addRow(QStringLiteral("Width:"), m_width);
    m_form->addRow(QStringLiteral("Height:"), m_height);
    m_form->addRow(QStringLiteral("Anchor:"), m_anchor);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_form->addRow(buttons);
}

// Hides the field's label with it, which hiding the widget alone would not do. The field must be
// one added to m_form.
void TFrmFrameRange::ShowRow(QWidget *field, bool shown)
{
    m_form->setRowVisible(field, shown);
}

void TFrmFrameRange::Prepare(const QString &title, unsigned fields, const TSHP &sprite, int currentFrame,
                             const QString &positionCaption)
{
    setWindowTitle(title);
    const bool pairs = sprite.HasShadowFrames();
    // The current frame in body frames: a shadow frame stands for its body.
    const int half = sprite.FrameCount() / 2;
    // With 20 stored frames half is 10: frame 13 becomes 3, frame 4 stays 4. With 21 frames, frame
    // 20 has no partner and is left alone by the 2 * half test.
    const int frame = pairs && currentFrame >= half && currentFrame < 2 * half ? currentFrame - half : currentFrame;
    m_first->setValue(frame);
    m_last->setValue(frame);
    // Cleared on each call, so a sprite without shadow frames, whose check box is hidden below,
    // gets Pairs from Addressing().
    m_stored->setChecked(false);
    m_position->setValue(frame);
    m_width->setValue(std::max(sprite.Width, 1));
    m_height->setValue(std::max(sprite.Height, 1));
    // An empty caption leaves the label as it is, which may be the caption of an earlier call.
    if (auto *label = qobject_cast<QLabel *>(m_form->labelForField(m_position)); label && !positionCaption.isEmpty())
        label->setText(positionCaption);

    // The fields are bits: 5 is FieldRange with FieldCount and shows First, Last and Count.
    ShowRow(m_first, fields & FieldRange);
    ShowRow(m_last, fields & FieldRange);
    ShowRow(m_stored, (fields & (FieldRange | FieldPosition)) && pairs);
    ShowRow(m_position, fields & FieldPosition);
    ShowRow(m_count, fields & FieldCount);
    ShowRow(m_dx, fields & FieldOffset);
    ShowRow(m_dy, fields & FieldOffset);
    ShowRow(m_width, fields & FieldCanvas);
    ShowRow(m_height, fields & FieldCanvas);
    ShowRow(m_anchor, fields & FieldCanvas);
    // The number of visible rows has changed, so the window is fitted to them again.
    adjustSize();
}

TFrameRange TFrmFrameRange::Range() const
{
    // The order isn't enforced: First 7 and Last 3 are returned as {7, 3}.
    return TFrameRange{m_first->value(), m_last->value()};
}

TFrameAddressing TFrmFrameRange::Addressing() const
{
    return m_stored->isChecked() ? TFrameAddressing::Stored : TFrameAddressing::Pairs;
}

int TFrmFrameRange::Position() const
{
    return m_position->value();
}

int TFrmFrameRange::Count() const
{
    return m_count->value();
}

int TFrmFrameRange::Dx() const
{
    return m_dx->value();
}

int TFrmFrameRange::Dy() const
{
    return m_dy->value();
}

int TFrmFrameRange::CanvasWidth() const
{
    return m_width->value();
}

int TFrmFrameRange::CanvasHeight() const
{
    return m_height->value();
}

TAnchor TFrmFrameRange::Anchor() const
{
    return static_cast<TAnchor>(m_anchor->currentIndex());
}

} // namespace korvane::viewer
