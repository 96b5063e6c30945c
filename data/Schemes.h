// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::datagen {

// The default colour schemes: a scheme bank "default.bcs" and a few
// ".cscheme" INI files. Each scheme moves the indices of one palette ramp
// onto another ramp of the default palettes.

struct TSchemeDef {
    std::string Name;
    uint8_t GameType = 0; // category index
    std::array<uint8_t, 256> Data{};
};

// The schemes of the bank, in file order.
std::vector<TSchemeDef> BankSchemes();

// The bank file: a 16-bit count, then each scheme as its category byte, the
// 256 entries, a 16-bit name length and the name.
std::vector<uint8_t> SchemeBankBytes(const std::vector<TSchemeDef> &schemes);

// One ".cscheme" file of the default set: its path below the cscheme folder
// and the scheme it holds.
struct TSchemeFile {
    std::string File;
    TSchemeDef Scheme;
    bool Hexadecimal = false; // values written as 0x.. and $..
};
std::vector<TSchemeFile> SchemeFiles();

// The INI text of a scheme file: [Info] Name and gametype, [Data] the
// entries that differ from their own index.
std::string SchemeFileText(const TSchemeFile &file);

} // namespace korvane::datagen
