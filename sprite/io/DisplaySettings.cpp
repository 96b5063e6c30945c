// SPDX-License-Identifier: MIT
#include "DisplaySettings.h"

#include "Errors.h"
#include "Palette.h"

namespace korvane {

std::string ApplyDisplaySettings(TSHP &sprite, TRenderer &renderer, const TDisplaySettings &settings)
{
    if (settings.Game && ToIndex(*settings.Game) >= GameCount)
        throw EAssertionFailed("ApplyDisplaySettings - Game out of range", "DisplaySettings");
    if (settings.SpriteType && ToIndex(*settings.SpriteType) >= SpriteTypeCount)
        throw EAssertionFailed("ApplyDisplaySettings - SpriteType out of range", "DisplaySettings");

    if (!settings.PaletteFolder.empty())
        renderer.SetPaletteFolder(settings.PaletteFolder);
    renderer.SetRemapEnabled(false);
    renderer.SetTransparentShadows(settings.TransparentShadows);
    if (settings.SpriteType)
        sprite.SpriteType = *settings.SpriteType;
    if (settings.Game)
        sprite.Game = *settings.Game;
    renderer.SetAmbient(settings.Luminosity);
    if (settings.SideColour) {
        renderer.SetRemapEnabled(true);
        renderer.SetRemapColour(*settings.SideColour);
    }
    if (!settings.PaletteFile.empty()) {
        LoadPaletteFile(sprite, settings.PaletteFile);
        return {};
    }
    if (!sprite.EmbeddedPalette)
        return ChoosePalette(sprite, renderer.PaletteFolder());
    return {};
}

} // namespace korvane
