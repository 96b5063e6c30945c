// SPDX-License-Identifier: MIT
#pragma once

#include "ImageView.h"

#include <QScrollArea>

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

private:
    void FitCanvas();

    QWidget *m_canvas;
    TImageView *m_backgroundImage;
    TImageView *m_shpImage;
};

} // namespace korvane::viewer
