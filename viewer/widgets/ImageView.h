// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QWidget>

namespace korvane::viewer {

// An image control: shows one QImage, drawn with its alpha over whatever lies
// beneath (an opaque image covers it). How the picture meets the widget's
// size is the view's mode.
class TImageView : public QWidget {
    Q_OBJECT
public:
    enum class TMode {
        // Stretched to the widget's size keeping its proportions, from the
        // top-left corner, pixel for pixel (nearest neighbour): sprites are
        // pixel art and must stay sharp when zoomed.
        Stretch,
        // Unscaled from the top-left corner; what lies outside is cut off.
        Unscaled,
        // Natural size, centred; scaled down with its proportions (smoothly)
        // when larger than the widget.
        FitCentred,
        // Scaled to fill the widget in one direction keeping its proportions,
        // centred: enlarged pixel for pixel (nearest neighbour), shrunk
        // smoothly.
        Fit,
        // The image is a tile repeated over the whole widget from its top-left
        // corner, unscaled. No picture of the widget's size is ever made, so
        // a checker behind a sprite zoomed 20 times costs one tile.
        Tiled,
    };

    explicit TImageView(TMode mode, QWidget *parent = nullptr);

    void SetImage(const QImage &image);
    void ClearImage() { SetImage(QImage()); }
    const QImage &Image() const { return m_image; }
    TMode Mode() const { return m_mode; }
    // Where the picture lands inside the widget (empty without a picture).
    QRect PictureRect() const;
    // Leaves the middle button to the widget's parent (a view that pans with
    // it) instead of reporting it as MouseDown.
    void SetPassesMiddleButton(bool passes) { m_passesMiddleButton = passes; }

signals:
    // A mouse button went down at pos, in the widget's own pixels.
    void MouseDown(Qt::MouseButton button, const QPoint &pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TMode m_mode;
    QImage m_image;
    bool m_passesMiddleButton = false;
};

} // namespace korvane::viewer
