// SPDX-License-Identifier: MIT
// korvane-datagen OUTDIR: writes the default data folders (palette,
// Backgrounds, SHPs, cscheme) below OUTDIR.
#include "Allocator.h"
#include "DataGen.h"
#include "Errors.h"
#include "FileWrite.h"

#include <cstring>
#include <iostream>

namespace {

constexpr const char *Usage = "usage: korvane-datagen OUTDIR\n"
                              "writes the default data folders (palette, Backgrounds, SHPs, cscheme) below OUTDIR\n";

} // namespace

int main(int argc, char **argv)
{
    korvane::SetAllocatorThresholds();
    // A file size limit fails a write with its message instead of ending the program.
    korvane::IgnoreFileSizeSignal();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << Usage;
        return 0;
    }
    // Any other word starting with '-' is an option this program lacks, not a
    // folder to fill (write into "./-x" to mean a folder of that name).
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << Usage;
        return 2;
    }
    try {
        const std::vector<std::string> files = korvane::datagen::GenerateDefaultData(argv[1]);
        std::cout << "korvane-datagen: " << files.size() << " files written below " << argv[1] << "\n";
    } catch (const korvane::ESpriteError &e) {
        std::cerr << "korvane-datagen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
