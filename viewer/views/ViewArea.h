// SPDX-License-Identifier: MIT
#pragma once

#include "ImageView.h"

#include <QScrollArea>

#include <optional>

class QLabel;

namespace korvane::viewer {

// The view area: a borderless scroll box with two image controls at its
// top-left corner, the checker BackgroundImage underneath and the sprite
// image SHPImage on top. The scrolled canvas is as large as the larger of the
// two.
class TViewArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TViewArea(QWidget *parent = nullptr);

    TImageView *BackgroundImage() const { return m_backgroundImage; }
    TImageView *SHPImage() const { return m_shpImage; }

    // Resize one of the two images; the canvas follows.
    void SetBackgroundSize(const QSize &size);
    void SetSHPImageSize(const QSize &size);

    // The scroll position (the canvas point at the viewport's top-left).
    QPoint ScrollPosition() const;
    void SetScrollPosition(const QPoint &position);
    // Scrolls so that the middle of the canvas is in the middle of the view.
    void CentreCanvas();
    // Whether a middle-button drag is moving the view.
    bool Panning() const { return m_panFrom.has_value(); }

    // A message in place of the picture (a sprite that can't be drawn),
    // centred in the visible area over the canvas; empty: none.
    void ShowMessage(const QString &text);
    QString Message() const;
    bool MessageShown() const;

signals:
    // Ctrl + mouse wheel: steps notches up (positive) or down, with the
    // pointer at pos in the viewport's pixels.
    void zoomWheel(int steps, const QPoint &pos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Ctrl + wheel zooms (zoomWheel) instead of scrolling.
    void wheelEvent(QWheelEvent *event) override;
    // A middle-button drag anywhere in the view moves it (the drawing tools
    // do the same over the sprite itself).
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void FitCanvas();
    void PlaceMessage();

    QWidget *m_canvas;
    TImageView *m_backgroundImage;
    TImageView *m_shpImage;
    QLabel *m_message;
    std::optional<QPoint> m_panFrom; // global pointer position where the drag began
    QPoint m_panScroll;              // scroll position then
    int m_wheelRest = 0;             // wheel angle not yet a whole notch
};

} // namespace korvane::viewer
