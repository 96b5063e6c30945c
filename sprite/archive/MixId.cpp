// SPDX-License-Identifier: MIT
#include "MixId.h"

#include <array>
#include <bit>
#include <cctype>
#include <cstdio>

namespace korvane {

namespace {

uint8_t UpperByte(char c)
{
    const auto u = static_cast<uint8_t>(c);
    return u >= 'a' && u <= 'z' ? uint8_t(u - 32) : u;
}

const std::array<uint32_t, 256> &CrcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

const char *MixHashName(TMixHash hash)
{
    return hash == TMixHash::TD ? "td" : "ts";
}

// Both hashes read the upper-cased name byte by byte; nothing is allocated,
// since listings hash every known name.
uint32_t MixIdTD(std::string_view name)
{
    uint32_t id = 0;
    for (size_t i = 0; i < name.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4 && i + k < name.size(); ++k)
            word |= uint32_t(UpperByte(name[i + k])) << (8 * k);
        id = std::rotl(id, 1) + word;
    }
    return id;
}

uint32_t MixIdTS(std::string_view name)
{
    const auto &table = CrcTable();
    uint32_t crc = 0xFFFFFFFFu;
    const auto add = [&](uint8_t c) { crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8); };
    for (char c : name)
        add(UpperByte(c));
    const size_t length = name.size();
    if (length % 4 != 0) {
        // One byte of the length's remainder, then copies of the character
        // at the last multiple-of-4 position until the length is one.
        const uint8_t repeat = UpperByte(name[length & ~size_t(3)]);
        add(uint8_t(length % 4));
        for (size_t n = length + 1; n % 4 != 0; ++n)
            add(repeat);
    }
    return ~crc;
}

uint32_t MixId(std::string_view name, TMixHash hash)
{
    return hash == TMixHash::TD ? MixIdTD(name) : MixIdTS(name);
}

std::string FormatMixId(uint32_t id)
{
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%08X", id);
    return text.data();
}

std::optional<uint32_t> ParseMixId(std::string_view text)
{
    if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.size() != 8)
        return std::nullopt;
    uint32_t id = 0;
    for (char c : text) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
        if (d < 0)
            return std::nullopt;
        id = id << 4 | uint32_t(d);
    }
    return id;
}

std::optional<TMixHash> HashOfNameListGame(int32_t game)
{
    switch (game) {
    case 0:
    case 1:
        return TMixHash::TD;
    case 2:
    case 5:
    case 6:
        return TMixHash::TS;
    default:
        return std::nullopt;
    }
}

} // namespace korvane
