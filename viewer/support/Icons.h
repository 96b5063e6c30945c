// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

#include <QIcon>
#include <QString>

namespace korvane::viewer {

// The pictures of the windows, compiled in as resources (icons/*.svg). Every
// accessor returns the same shared QIcon each time, so a caller can compare
// icons by QIcon::cacheKey().
namespace Icons {

// The image list of the main window: entries 4 to 7 are the four game icons in
// the order of the Game values, entry 8 the user figure.
inline constexpr int GameIconBase = 4;
inline constexpr int UserIcon = 8;
inline constexpr int NoIcon = -1;

const QIcon &Game(int game); // TD, RA1, TS, RA2; a null icon outside 0 to 3
const QIcon &User();
const QIcon &SpriteType(int type); // stAnimation to stUnit; a null icon outside 0 to 6
inline const QIcon &Game(TGame game)
{
    return Game(ToIndex(game));
}
inline const QIcon &SpriteType(TSpriteType type)
{
    return SpriteType(ToIndex(type));
}
// An entry of the image list by index (GameIconBase + game, UserIcon); a null
// icon for NoIcon or any other index.
const QIcon &ImageListEntry(int index);
// A named picture of icons/ without its extension: "open", "zoom-in", ...
QIcon Named(const QString &name);
const QIcon &Application();

} // namespace Icons

} // namespace korvane::viewer
