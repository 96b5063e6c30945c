// SPDX-License-Identifier: MIT
#include "DisplaySettings.h"

#include "DataFolder.h"
#include "Errors.h"
#include "GamePalettes.h"
#include "Palette.h"

namespace korvane {

std::string ApplyDisplaySettings(TSHP &sprite, TRenderer &renderer, const TDisplaySettings &settings)
{
    if (settings.Game && ToIndex(*settings.Game) >= GameCount)
        throw EAssertionFailed("ApplyDisplaySettings - Game out of range", "DisplaySettings");
    if (settings.SpriteType && ToIndex(*settings.SpriteType) >= SpriteTypeCount)
        throw EAssertionFailed("ApplyDisplaySettings - SpriteType out of range", "DisplaySettings");

    const std::string folder =
        settings.PaletteFolder.empty() ? DefaultPaletteFolder() : WithTrailingSeparator(settings.PaletteFolder);
    renderer.SetIsoPaletteSource(IsoPalettesIn(folder));
    // Off first, since the renderer may still hold an earlier sprite's side colour; it comes on
    // again below only when SideColour is set.
    renderer.SetRemapEnabled(false);
    renderer.SetTransparentShadows(settings.TransparentShadows);
    // Type and game must be set before the palette step, because ChooseGamePalette is given just
    // the sprite and the folder.
    if (settings.SpriteType)
        sprite.SpriteType = *settings.SpriteType;
    if (settings.Game)
        sprite.Game = *settings.Game;
    renderer.SetAmbient(settings.Luminosity);
    if (settings.SideColour) {
        renderer.SetRemapEnabled(true);
        renderer.SetRemapColour(*settings.SideColour);
    }
    // A hand-picked file wins over an embedded palette too, and returns before the automatic
    // choice.
    if (!settings.PaletteFile.empty()) {
        LoadPaletteFile(sprite, settings.PaletteFile);
        return {};
    }
    if (!sprite.EmbeddedPalette)
        return ChooseGamePalette(sprite, folder);
    return {};
}

TRenderer::TIsoPaletteSource IsoPalettesIn(const std::string &folder)
{
    // The lambda owns a copy of the folder, so it can be called after the argument is gone;
    // palettes are read at that call, not here.
    return [folder = WithTrailingSeparator(folder)](TGame game, TSpriteType type) {
        return ReadGameIsoPalette(folder, game, type);
    };
}

} // namespace korvane
