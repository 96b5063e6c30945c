// SPDX-License-Identifier: MIT
#include "DisplaySettings.h"

#include "Errors.h"
#include "Palette.h"

void ApplyDisplaySettings(TSHP &sprite, const TDisplaySettings &settings)
{
    if (settings.Game && *settings.Game >= GameCount)
        throw EAssertionFailed("ApplyDisplaySettings - Game out of range", "DisplaySettings");
    if (settings.SpriteType && *settings.SpriteType >= SpriteTypeCount)
        throw EAssertionFailed("ApplyDisplaySettings - SpriteType out of range", "DisplaySettings");

    sprite.SetRemapEnabled(false);
    sprite.SetTransparentShadows(settings.TransparentShadows);
    if (settings.SpriteType)
        sprite.SetSpriteType(*settings.SpriteType);
    if (settings.Game) {
        // Game is a plain field: the shadow decision and the remap range read
        // it at render time, so the frames are drawn again.
        sprite.Game = *settings.Game;
        sprite.InvalidateFrames();
    }
    sprite.SetAmbient(settings.Luminosity);
    if (settings.SideColour) {
        sprite.SetRemapEnabled(true);
        sprite.SetRemapColour(*settings.SideColour);
    }
    if (!settings.PaletteFile.empty())
        sprite.LoadPaletteFile(settings.PaletteFile);
    else if (!sprite.EmbeddedPalette)
        sprite.ChoosePalette(settings.PaletteFolder.empty() ? PaletteDir() : settings.PaletteFolder);
}
