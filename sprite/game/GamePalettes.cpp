// SPDX-License-Identifier: MIT
#include "GamePalettes.h"

#include "Errors.h"
#include "Palette.h"
#include "PaletteList.h"

#include <filesystem>

namespace korvane {

// Resolves palettes by asking the game's mounted files through FindGamePalette and falling back to
// the data folder's own lookups. ChooseGamePalette changes the sprite's palette and reports where
// it came from, FindPaletteWithGame gives back only a path, and the readers hand over the colours.
// The label that ChooseGamePalette returns is also accepted as input by the lookups by name, so
// the prefix they compare with must stay the same as the one GamePaletteLabel writes.
std::string ChooseGamePalette(TSHP &sprite, const std::string &folder)
{
    for (const std::string &name : AutomaticPaletteNames(sprite))
        if (std::optional<TGamePalette> found = FindGamePalette(sprite.Game, name)) {
            sprite.Palette = found->Palette;
            return GamePaletteLabel(sprite.Game, found->File);
        }
    std::string chosen = ChoosePalette(sprite, folder);
    // With no automatic names there is no fallback to make, so the palette stays as ChoosePalette
    // left it.
    if (!chosen.empty() || AutomaticPaletteNames(sprite).empty())
        return chosen;
    // Nothing of the choice's names anywhere: the game's unit palette before
    // the data folder's (which ChoosePalette has already loaded, if any).
    if (std::optional<TGamePalette> found = FindGamePalette(sprite.Game, "unittem"))
        sprite.Palette = found->Palette;
    return {};
}

TPalette ReadGameIsoPalette(const std::string &folder, TGame game, TSpriteType type)
{
    if (std::optional<TGamePalette> found = FindGamePalette(game, IsoPaletteName(type)))
        return found->Palette;
    return ReadIsoPalette(folder, game, type);
}

std::string FindPaletteWithGame(const std::string &given, const std::string &folder, TGame game)
{
    // With an error code, a path that can't be examined counts as no file instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(given, ec))
        return given;
    // The lists' own label ("TS game: unittem.pal") names the game's too.
    std::string name = given;
    const std::string label = std::string(GameShortName(game)) + " game: ";
    if (name.compare(0, label.size(), label) == 0)
        name = name.substr(label.size());
    if (std::optional<TGamePalette> palette = FindGamePalette(game, name))
        return palette->File.Path;
    return FindPalette(given, folder, game);
}

void ReadListedPalette(const std::string &folder, const std::string &name, TPalette &destination)
{
    for (int g = 0; g < GameCount; ++g) {
        const std::string label = std::string(GameShortNames[g]) + " game: ";
        if (name.compare(0, label.size(), label) != 0)
            continue;
        // For "TS game: unittem.pal" the label takes 9 characters and "unittem.pal" is left. A
        // labelled name never falls through to the data folder: a miss is an error.
        const std::optional<TGamePalette> found = FindGamePalette(static_cast<TGame>(g), name.substr(label.size()));
        if (!found)
            throw EFileError("No palette " + name.substr(label.size()) + " in the " + GameShortNames[g] +
                             " game folder");
        destination = found->Palette;
        return;
    }
    ReadPaletteFile(WithTrailingSeparator(folder) + name, destination);
}

} // namespace korvane
