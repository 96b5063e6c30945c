// SPDX-License-Identifier: MIT
// korvane-datagen OUTDIR: writes the default data folders (palette,
// Backgrounds, SHPs, cscheme) below OUTDIR.
#include "DataGen.h"
#include "Errors.h"
#include "FileWrite.h"

#include <iostream>

int main(int argc, char **argv)
{
    // A file size limit fails a write with its message instead of ending the program.
    korvane::IgnoreFileSizeSignal();
    if (argc != 2) {
        std::cerr << "usage: korvane-datagen OUTDIR\n";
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
