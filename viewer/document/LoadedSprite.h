// SPDX-License-Identifier: MIT
#pragma once

#include "Load.h"

#include <QString>

namespace korvane::viewer {

// A sprite read from a file, handed from the window that read it to the one
// that shows it, so the file is read once.
struct TLoadedSprite {
    QString Path;       // the file it was read from
    TLoadResult Loaded; // exactly what LoadFromFile(Path) returned
};

} // namespace korvane::viewer
