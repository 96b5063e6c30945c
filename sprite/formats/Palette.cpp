// SPDX-License-Identifier: MIT
// Palette files, the palette folder, the automatic palette choice and the iso
// theater palettes.
#include "Palette.h"

#include "Errors.h"
#include "PaletteFormats.h"
#include "Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

namespace fs = std::filesystem;

const char *const TheaterPalettes[GameCount][TheaterCount] = {
    // Default, Temperate, Snow, Urban, Lunar, Desert, New Urban, Interior, Winter
    {"", "temperat", "", "", "", "desert", "", "", "winter"},                 // TD
    {"", "temperat", "snow", "", "", "", "", "interior", ""},                 // RA1
    {"", "isotem", "isosno", "", "", "", "", "", ""},                         // TS
    {"", "isotem", "isosno", "isourb", "isolun", "isodes", "isourn", "", ""}, // RA2
};

const char *const TypePalettes[GameCount][SpriteTypeCount] = {
    // Animation, Building, IsoSnow, IsoTemperate, IsoUrban, Cameo, Unit
    {"", "", "", "", "", "", "temperat"},                         // TD
    {"temperat", "temperat", "", "", "", "temperat", "temperat"}, // RA1
    {"anim", "unittem", "", "", "", "cameo", "unittem"},          // TS
    {"anim", "unittem", "", "", "", "cameo", "unittem"},          // RA2
};

namespace {

constexpr size_t PaletteFileSize = sizeof(TPalette);

// FileExists: a regular file (or a link to one), with the file system's own
// rules for letter case.
bool IsFile(const std::string &path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

TPaletteRead ReadAnyPaletteFile(const std::string &path, TPalette &destination)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        const int error = errno;
        throw EFileError("Cannot open file \"" + path + "\". " + SystemErrorText(error));
    }
    const auto readFailed = [&] {
        const int error = errno;
        return EFileError("Cannot read file \"" + path + "\". " + SystemErrorText(error));
    };
    // The game's format reads its first 768 bytes only, however long the
    // file; the other formats are read whole, within MaxPaletteFileSize.
    std::vector<uint8_t> bytes(PaletteFileSize);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    if (bytes.size() < PaletteFileSize && std::ferror(file.get()))
        throw readFailed();
    if (DetectPaletteFormat(bytes, path) != TPaletteFormat::Game && bytes.size() == PaletteFileSize) {
        uint8_t chunk[65536];
        size_t count = 0;
        while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
            if (bytes.size() + count > MaxPaletteFileSize)
                throw EFileError("\"" + path + "\" holds more than " + std::to_string(MaxPaletteFileSize) +
                                 " bytes, more than any palette file.");
            bytes.insert(bytes.end(), chunk, chunk + count);
        }
        if (std::ferror(file.get()))
            throw readFailed();
    }
    return ReadAnyPaletteBytes(bytes, path, destination);
}

void ReadPaletteFile(const std::string &path, TPalette &destination)
{
    ReadAnyPaletteFile(path, destination);
}

void ReadPaletteBytes(std::span<const uint8_t> bytes, TPalette &destination)
{
    // The file holds red, green, blue; TRGB holds blue, green, red.
    const size_t count = std::min(bytes.size(), PaletteFileSize);
    for (size_t k = 0; k < count; ++k) {
        TRGB &entry = destination[k / 3];
        const auto value = static_cast<uint8_t>(bytes[k] * 4);
        switch (k % 3) {
        case 0:
            entry.R = value;
            break;
        case 1:
            entry.G = value;
            break;
        default:
            entry.B = value;
            break;
        }
    }
}

void LoadPaletteFile(TSHP &sprite, const std::string &path)
{
    TPalette palette = sprite.Palette;
    ReadPaletteFile(path, palette);
    sprite.Palette = palette;
}

std::vector<std::string> AutomaticPaletteNames(const TSHP &sprite)
{
    const int game = ToIndex(sprite.Game);
    if (game >= GameCount || sprite.Theater >= TheaterCount || ToIndex(sprite.SpriteType) >= SpriteTypeCount)
        return {}; // outside every table: no palette file belongs to it
    std::string name = TheaterPalettes[game][sprite.Theater];
    if (name.empty())
        name = TypePalettes[game][ToIndex(sprite.SpriteType)];
    if (name.empty())
        name = TypePalettes[game][ToIndex(stUnit)];
    if (name == "isourn")
        return {name, "isoubn"};
    return {name};
}

const char *IsoPaletteName(TSpriteType type)
{
    return type == stBuildingIsoSnow ? "isosno" : type == stBuildingIsoTemperate ? "isotem" : "isourb";
}

std::string ChoosePalette(TSHP &sprite, const std::string &folder)
{
    const std::vector<std::string> names = AutomaticPaletteNames(sprite);
    if (names.empty())
        return {};
    const char *game = GameShortNames[ToIndex(sprite.Game)];
    const std::string gameFolder = WithTrailingSeparator(folder) + game + "/";
    for (const std::string &name : names) {
        const std::string chosen = gameFolder + name + ".pal";
        if (IsFile(chosen)) {
            LoadPaletteFile(sprite, chosen);
            return std::string(game) + "/" + name + ".pal";
        }
    }
    const std::string fallback = gameFolder + "unittem.pal";
    if (IsFile(fallback))
        LoadPaletteFile(sprite, fallback);
    return {};
}

TPalette ReadIsoPalette(const std::string &folder, TGame game, TSpriteType type)
{
    const char *name = IsoPaletteName(type);
    if (ToIndex(game) >= GameCount)
        throw EAssertionFailed("TSHP.GetIsoPalette - Game out of range", "SHP");
    // Entries a short file does not reach stay black.
    TPalette palette{};
    ReadPaletteFile(WithTrailingSeparator(folder) + GameShortNames[ToIndex(game)] + "/" + name + ".pal", palette);
    return palette;
}

} // namespace korvane
