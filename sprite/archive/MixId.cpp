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

// CRC-32 tables for four bytes a step (slicing by 4): Tables[0] is the
// plain byte table, Tables[k] a byte followed by k zero bytes.
struct TCrcTables {
    std::array<std::array<uint32_t, 256>, 4> Tables{};
    TCrcTables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            Tables[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            for (size_t t = 1; t < 4; ++t)
                Tables[t][i] = (Tables[t - 1][i] >> 8) ^ Tables[0][Tables[t - 1][i] & 0xFF];
        }
    }
};

const TCrcTables &Crc()
{
    static const TCrcTables tables;
    return tables;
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
    const auto &t = Crc().Tables;
    uint32_t crc = 0xFFFFFFFFu;
    const size_t length = name.size();
    // Whole words of the name, four bytes a step.
    size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        crc ^= uint32_t(UpperByte(name[i])) | uint32_t(UpperByte(name[i + 1])) << 8 |
               uint32_t(UpperByte(name[i + 2])) << 16 | uint32_t(UpperByte(name[i + 3])) << 24;
        crc = t[3][crc & 0xFF] ^ t[2][(crc >> 8) & 0xFF] ^ t[1][(crc >> 16) & 0xFF] ^ t[0][crc >> 24];
    }
    if (i < length) {
        // The last part word: its characters, one byte of the length's
        // remainder, then copies of the character at the last multiple-of-4
        // position until the word is full.
        uint8_t word[4] = {};
        size_t n = 0;
        for (; i + n < length; ++n)
            word[n] = UpperByte(name[i + n]);
        word[n++] = uint8_t(length % 4);
        for (; n < 4; ++n)
            word[n] = UpperByte(name[i]);
        for (uint8_t c : word)
            crc = t[0][(crc ^ c) & 0xFF] ^ (crc >> 8);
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
