// SPDX-License-Identifier: MIT
#pragma once

#include "PencilTool.h"

namespace korvane::viewer {

// Eraser (E): the pencil with index 0 for either button; one undo step
// "Eraser" a stroke.
class TEraserTool : public TPencilTool {
public:
    TTool Kind() const override { return TTool::Eraser; }

protected:
    QString Name() const override { return QStringLiteral("Eraser"); }
    uint8_t StrokeIndex(uint8_t) const override { return 0; }
};

} // namespace korvane::viewer
