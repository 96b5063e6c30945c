// SPDX-License-Identifier: MIT
#pragma once

#include <QSlider>

namespace korvane::viewer {

// A horizontal track bar that never holds the keyboard focus: it is not a tab
// stop, clicking it does not focus it, and a focus handed to it anyway (for
// example by setFocus()) is given up at once. It never draws a focus rectangle.
// A left click on the groove beside the handle moves the handle there at
// once (and a drag goes on from there), whatever the style does with such a
// click by itself.
class TSTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TSTrackBar(QWidget *parent = nullptr);

    // The value whose handle is centred nearest to x (widget coordinates),
    // within the range.
    int ValueAt(int x) const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace korvane::viewer
