// SPDX-License-Identifier: MIT
#include "PaletteList.h"

#include "Errors.h"
#include "NaturalOrder.h"
#include "Palette.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace korvane {

namespace {

// The first count bytes of a file (fewer when it is shorter); none when it
// can't be read.
std::vector<uint8_t> ReadFileHead(const std::string &path, size_t count)
{
    // The buffer starts at full size because fread needs the room, then shrinks to what was read,
    // so callers can trust size().
    std::vector<uint8_t> head(count);
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    head.resize(std::fread(head.data(), 1, count, file));
    std::fclose(file);
    return head;
}

// Follows links and takes regular files only; a folder, a missing path or one that can't be
// examined gives false without throwing.
bool IsFile(const std::string &path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IsPalName(const std::string &name)
{
    std::string ext = fs::path(name).extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // of non-ASCII names can be as plain char. A file named just ".pal" has no extension by the
    // library's rules and is not matched.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".pal";
}

std::string GameOfFolder(const std::string &relative)
{
    // "TS/old/a.pal" gives "TS"; "a.pal" has no folder and gives an empty string. The comparison
    // is exact, so a folder in another letter case names no game.
    const size_t slash = relative.find('/');
    if (slash == std::string::npos)
        return {};
    std::string first = relative.substr(0, slash);
    for (const char *game : GameShortNames)
        if (first == game)
            return first;
    return {};
}

} // namespace

std::vector<TPaletteEntry> ListPalettes(const std::string &folder)
{
    const std::string base = WithTrailingSeparator(folder);
    std::vector<TPaletteEntry> entries;
    std::set<std::string> visited;
    // A std::function, because the lambda has to call itself. relative is empty for the top folder
    // and ends in "/" for the others.
    const std::function<void(const std::string &)> walk = [&](const std::string &relative) {
        std::error_code realError;
        const std::string real = fs::canonical(base + relative, realError).string();
        // A real path met before ends the branch, so a folder reachable by two links is listed
        // under the first name met. When the real path can't be found, the check is passed over
        // and the listing below decides.
        if (!realError && !visited.insert(real).second)
            return;
        std::vector<TFolderEntry> listed;
        // Only the top folder is listed outside the try block, so its error reaches the caller
        // while an unreadable sub-folder is dropped quietly.
        if (relative.empty()) {
            listed = ListFolder(base);
        } else {
            try {
                listed = ListFolder(base + relative);
            } catch (const EFileError &) {
                return;
            }
        }
        for (const TFolderEntry &entry : listed) {
            const std::string name = relative + entry.Name;
            if (entry.IsFolder) {
                walk(name + "/");
            } else if (IsPalName(entry.Name)) {
                std::error_code ec;
                const uintmax_t size = fs::file_size(base + name, ec);
                // On failure file_size returns the largest uintmax_t value, which must not pass
                // for a size; hence the 0.
                entries.push_back({name, GameOfFolder(name), ec ? 0 : size});
            }
        }
    };
    walk("");
    return entries;
}

std::string FindPalette(const std::string &given, const std::string &folder, TGame game)
{
    if (IsFile(given))
        return given;
    std::vector<std::string> places = {WithTrailingSeparator(folder)};
    // A game outside the table adds no folder of its own, which also keeps the index into
    // GameShortNames in range.
    if (ToIndex(game) < GameCount)
        places.push_back(WithTrailingSeparator(folder) + GameShortNames[ToIndex(game)] + "/");
    // Places are the outer loop, so both spellings are tried in the folder itself before the
    // game's folder: "unittem" finds folder/unittem.pal ahead of folder/TS/unittem.
    for (const std::string &place : places)
        for (const std::string &name : {given, given + ".pal"})
            if (IsFile(place + name))
                return place + name;
    return {};
}

std::string PaletteSizeWarning(const std::string &path)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size == PaletteFileSize)
        return {};
    // The other palette formats have sizes of their own.
    if (DetectPaletteFormat(ReadFileHead(path, 16), path) != TPaletteFormat::Game)
        return {};
    if (size > PaletteFileSize)
        return path + " is " + std::to_string(size) + " bytes, not 768: only its first 768 bytes were used";
    // Only complete triples count as colours: 301 bytes make 100 of them, 0 to 99, so the warning
    // names 100 to 255.
    const uintmax_t whole = size / 3;
    return path + " is " + std::to_string(size) + " bytes, not 768: colours " + std::to_string(whole) +
           " to 255 were left as they were (the built-in grey palette's unless the sprite embeds one)";
}

std::vector<std::string> AutomaticPaletteWarnings(const TSHP &sprite, const std::string &folder,
                                                  const std::string &chosenName)
{
    // These range checks must come first: the game's number indexes GameShortNames further down.
    if (sprite.EmbeddedPalette || ToIndex(sprite.Game) >= GameCount || sprite.Theater >= TheaterCount ||
        ToIndex(sprite.SpriteType) >= SpriteTypeCount)
        return {};
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return {"no palette folder " + folder +
                ": drawn with the built-in grey palette (--data DIR names a data "
                "folder with a palette/ folder; --palette FILE.pal a palette)"};
    // A name from the automatic choice means its file was found, so only its size is left to
    // check. It is relative to folder.
    if (!chosenName.empty()) {
        const std::string warning = PaletteSizeWarning(WithTrailingSeparator(folder) + chosenName);
        return warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{warning};
    }
    // The automatic choice found no file of its name: the fallback, if any.
    const std::string game = GameShortNames[ToIndex(sprite.Game)];
    const std::string name = AutomaticPaletteNames(sprite).front();
    const std::string fallback = WithTrailingSeparator(folder) + game + "/" + FallbackPaletteName + ".pal";
    if (IsFile(fallback)) {
        std::vector<std::string> warnings = {"no palette " + game + "/" + name + ".pal in " + folder + ": drawn with " +
                                             game + "/unittem.pal"};
        // The fallback's own size is checked too, so this case can return two warnings: the
        // missing file first, then the odd size.
        const std::string size = PaletteSizeWarning(fallback);
        if (!size.empty())
            warnings.push_back(size);
        return warnings;
    }
    return {"no palette " + game + "/" + name + ".pal nor " + game + "/unittem.pal in " + folder +
            ": drawn with the built-in grey palette"};
}

} // namespace korvane
