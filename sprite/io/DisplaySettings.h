// SPDX-License-Identifier: MIT
// The display options a viewer applies to a sprite it has just loaded, in one
// place for the main window and korvane-cli.
#pragma once

#include "Render.h"
#include "SHP.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The state of the controls that act on how a sprite is drawn.
struct TDisplaySettings {
    std::optional<TGame> Game;             // a game chosen by hand; none keeps the sprite's own
    std::optional<TSpriteType> SpriteType; // a sprite type chosen by hand; none keeps the sprite's own
    std::string PaletteFile;               // a palette file picked by hand; empty for the automatic choice
    std::string PaletteFolder;             // palette folder of the sprite; empty for DefaultPaletteFolder()
    std::optional<uint32_t> SideColour;    // packed 0x00RRGGBB; none switches the side colour off
    int16_t Luminosity = 0;                // the luminosity offset, -50 to 50 in the windows
    bool TransparentShadows = false;
};

// Prepares a loaded sprite and the renderer that draws it, in this order:
//  1. the palette folder (PaletteFolder, else DefaultPaletteFolder()), the
//     folder of the automatic choice and of the renderer's iso palettes
//     (IsoPalettesIn); the side colour is switched off and the
//     transparent-shadow option set;
//  2. a hand-chosen sprite type and game are set on the sprite;
//  3. the luminosity (SetAmbient), also for a sprite with an embedded palette;
//  4. the side colour, when given (SetRemapEnabled, SetRemapColour);
//  5. the sprite's palette: PaletteFile when given (LoadPaletteFile);
//     otherwise the sprite's embedded palette when it has one; otherwise
//     ChooseGamePalette with the palette folder (the game's data of the
//     game folders in use first, then the folder).
// The palette, the one step that reads a file, comes last: when it fails,
// every other setting is already in place. Returns the name ChooseGamePalette
// gave (empty otherwise).
// Throws EAssertionFailed (unit "DisplaySettings") for a game or sprite type
// out of range, before anything changes, and EFileError when the palette file
// cannot be read (the palette then stays as it was).
std::string ApplyDisplaySettings(TSHP &sprite, TRenderer &renderer, const TDisplaySettings &settings);

// The iso palettes of a palette folder (ReadGameIsoPalette: the game's data
// first, then ReadIsoPalette below folder, ending in "/" or not), for
// TRenderer::SetIsoPaletteSource.
TRenderer::TIsoPaletteSource IsoPalettesIn(const std::string &folder);

} // namespace korvane
