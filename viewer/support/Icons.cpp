// SPDX-License-Identifier: MIT
#include "Icons.h"

#include <array>

// Q_INIT_RESOURCE must run at global scope; it pulls the resources of the
// static viewer library into every program that links it.
static void InitIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace korvane::viewer::Icons {

namespace {

QIcon Load(const QString &name)
{
    // The comma expression registers the resources once, on the first load and before a ":/icons/"
    // path is looked up; the flag itself carries no information.
    static const bool initialised = (InitIconResources(), true);
    (void)initialised;
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

QIcon Load(const char *name)
{
    return Load(QString::fromLatin1(name));
}

// Gives the accessors that return references something that outlives the call when an index is out
// of range.
const QIcon &NullIcon()
{
    static const QIcon icon;
    return icon;
}

} // namespace

const QIcon &Game(int game)
{
    // The position in the array is the game's index. Loading waits for the first call, so no icon
    // is built during static initialisation.
    static const std::array<QIcon, 4> icons = {Load("game-td"), Load("game-ra1"), Load("game-ts"), Load("game-ra2")};
    if (game < 0 || game >= static_cast<int>(icons.size()))
        return NullIcon();
    return icons[static_cast<size_t>(game)];
}

const QIcon &User()
{
    static const QIcon icon = Load("user");
    return icon;
}

const QIcon &SpriteType(int type)
{
    // The position is the index of the sprite type, so a new picture must go where its type's
    // value points.
    static const std::array<QIcon, 7> icons = {
        Load("type-animation"), Load("type-building"), Load("type-iso-snow"), Load("type-iso-temperate"),
        Load("type-iso-urban"), Load("type-cameo"),    Load("type-unit")};
    if (type < 0 || type >= static_cast<int>(icons.size()))
        return NullIcon();
    return icons[static_cast<size_t>(type)];
}

const QIcon &ImageListEntry(int index)
{
    if (index == UserIcon)
        return User();
    // Index 6 becomes Game(2), the "game-ts" picture; 3 lies below the base and falls through to
    // the null icon.
    if (index >= GameIconBase && index < GameIconBase + 4)
        return Game(index - GameIconBase);
    return NullIcon();
}

QIcon Named(const QString &name)
{
    return Load(name);
}

const QIcon &Application()
{
    static const QIcon icon = Load("korvane");
    return icon;
}

} // namespace korvane::viewer::Icons
