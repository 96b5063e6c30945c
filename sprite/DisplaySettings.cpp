// SPDX-License-Identifier: MIT
#include "DisplaySettings.h"

#include "Errors.h"
#include "Palette.h"

namespace korvane {

// Carries a set of optional display choices over to a sprite. Both enum values are checked before
// the first setter runs, so a bad one throws with the sprite unchanged. The palette comes last: a
// named file wins, then an embedded palette stays, else one is chosen from the folder.
void ApplyDisplaySettings(TSHP &sprite, const TDisplaySettings &settings)
{
    if (settings.Game && ToIndex(*settings.Game) >= GameCount)
        throw EAssertionFailed("ApplyDisplaySettings - Game out of range", "DisplaySettings");
    if (settings.SpriteType && ToIndex(*settings.SpriteType) >= SpriteTypeCount)
        throw EAssertionFailed("ApplyDisplaySettings - SpriteType out of range", "DisplaySettings");

    if (!settings.PaletteFolder.empty())
        sprite.SetPaletteFolder(settings.PaletteFolder);
    // Remapping left on by an earlier call must not survive when no side colour is given.
    sprite.SetRemapEnabled(false);
    sprite.SetTransparentShadows(settings.TransparentShadows);
    if (settings.SpriteType)
        sprite.SetSpriteType(*settings.SpriteType);
    if (settings.Game)
        sprite.SetGame(*settings.Game);
    sprite.SetAmbient(settings.Luminosity);
    if (settings.SideColour) {
        sprite.SetRemapEnabled(true);
        sprite.SetRemapColour(*settings.SideColour);
    }
    if (!settings.PaletteFile.empty())
        sprite.LoadPaletteFile(settings.PaletteFile);
    else if (!sprite.EmbeddedPalette)
        sprite.ChoosePalette(sprite.PaletteFolder());
}

} // namespace korvane
