// SPDX-License-Identifier: MIT
// The names of an archive's files, which archives don't store: the name
// list entry some archives hold, the global name list file users of other
// tools have, and names worked out from the games' rules and art INI files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The 32 bytes a name list starts with: 24 ASCII characters, then
// 1A 04 17 27 10 19 80 00.
extern const std::array<uint8_t, 32> MixNameListSignature;

// The game numbers of a name list.
inline constexpr int32_t NameListTD = 0, NameListRA1 = 1, NameListTS = 2, NameListRA2 = 5, NameListRA2X = 6;

struct TMixNameList {
    int32_t Game = 0;
    std::vector<std::string> Names;
};

// A name list entry: the signature (its last 8 bytes are what is checked),
// then i32 size, type, version, game and count, then count NUL-terminated
// names. Nothing when the bytes are not one; a list cut short gives the
// names that are complete. Never allocates more than the bytes hold.
std::optional<TMixNameList> ParseMixNameList(std::span<const uint8_t> bytes);
// The bytes of a name list of these names for game.
std::vector<uint8_t> MakeMixNameList(const std::vector<std::string> &names, int32_t game);

// The file name of a global name list in the data folder.
inline constexpr const char *GlobalNameListFileName = "global mix database.dat";

// A global name list: four lists (the first game's to the fourth's), each an
// i32 count and count pairs of NUL-terminated name and description. The
// names of each list, as far as the bytes go.
std::array<std::vector<std::string>, 4> ParseGlobalNameList(std::span<const uint8_t> bytes);
// Every name of a global name list file; EFileError when it can't be read.
std::vector<std::string> ReadGlobalNameListFile(const std::string &path);

// The file names a rules or art INI file implies: every section name and
// every value of an Image key, lower-cased, each with the sprite
// extensions (.shp, the theater extensions, .vxl, .hva).
std::vector<std::string> NamesFromINI(std::string_view text);

} // namespace korvane
