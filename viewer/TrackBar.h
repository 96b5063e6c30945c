// SPDX-License-Identifier: MIT
#pragma once

#include <QSlider>

namespace korvane::viewer {

// A horizontal track bar that never holds the keyboard focus: it is not a tab
// stop, clicking it does not focus it, and a focus handed to it anyway (for
// example by setFocus()) is given up at once. It never draws a focus rectangle.
class TSTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TSTrackBar(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace korvane::viewer
