// SPDX-License-Identifier: MIT
// The 32-bit IDs under which archives keep their files: archives store no
// names, only a hash of the upper-cased name. The first two games use one
// hash, the last two another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class TMixHash {
    TD, // Tiberian Dawn and Red Alert: rotate-and-add over little-endian words
    TS, // Tiberian Sun and Red Alert 2: CRC-32 of the padded name
};

// "td" or "ts", as the listing names the hash.
const char *MixHashName(TMixHash hash);

// The ID of name (upper-cased first; any bytes).
uint32_t MixId(std::string_view name, TMixHash hash);
uint32_t MixIdTD(std::string_view name);
uint32_t MixIdTS(std::string_view name);

// An ID written as 8 hexadecimal digits (upper-case), as listings show
// unnamed entries.
std::string FormatMixId(uint32_t id);
// The ID that text writes when it is exactly 8 hexadecimal digits (either
// case, an optional "0x" before them); nothing otherwise.
std::optional<uint32_t> ParseMixId(std::string_view text);

// The hash that the games of a name list's game number use: 0 and 1 TD, 2,
// 5 and 6 TS; nothing for another number.
std::optional<TMixHash> HashOfNameListGame(int32_t game);

} // namespace korvane
