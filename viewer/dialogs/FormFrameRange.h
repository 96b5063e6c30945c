// SPDX-License-Identifier: MIT
#pragma once

#include "FrameOps.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QSpinBox;

namespace korvane::viewer {

// The small dialog of the Frames menu: a range of frames (first and last,
// in body frames or stored frames) and the values an operation needs besides
// (a position, a count, an offset, a canvas size and anchor). Each operation
// shows only the fields it uses (TFields).
class TFrmFrameRange : public QDialog {
    Q_OBJECT
public:
    enum TField : unsigned {
        FieldRange = 1,    // First, Last and the addressing
        FieldPosition = 2, // "Before frame" / "To frame"
        FieldCount = 4,
        FieldOffset = 8, // dx, dy
        FieldCanvas = 16 // width, height, anchor
    };

    explicit TFrmFrameRange(QWidget *parent = nullptr);

    // Readies the dialog for an operation on sprite: the title, the fields
    // shown, the range preset to the current frame (in body frames on a
    // sprite with shadow frames), the canvas to the sprite's.
    void Prepare(const QString &title, unsigned fields, const TSHP &sprite, int currentFrame,
                 const QString &positionCaption = QString());

    TFrameRange Range() const;
    TFrameAddressing Addressing() const;
    int Position() const;
    int Count() const;
    int Dx() const;
    int Dy() const;
    int CanvasWidth() const;
    int CanvasHeight() const;
    TAnchor Anchor() const;

    QSpinBox *FirstBox() const { return m_first; }
    QSpinBox *LastBox() const { return m_last; }
    QCheckBox *StoredBox() const { return m_stored; }

private:
    void ShowRow(QWidget *field, bool shown);

    QFormLayout *m_form = nullptr;
    QSpinBox *m_first = nullptr;
    QSpinBox *m_last = nullptr;
    QCheckBox *m_stored = nullptr;
    QSpinBox *m_position = nullptr;
    QSpinBox *m_count = nullptr;
    QSpinBox *m_dx = nullptr;
    QSpinBox *m_dy = nullptr;
    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
    QComboBox *m_anchor = nullptr;
};

} // namespace korvane::viewer
