// SPDX-License-Identifier: MIT
// korvane-datagen OUTDIR: writes the default data folders (palette,
// Backgrounds, SHPs, cscheme) below OUTDIR.
#include "DataGen.h"
#include "Errors.h"
#include "FileWrite.h"

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    // A file size limit fails a write with its message instead of ending the program.
    korvane::IgnoreFileSizeSignal();
    const std::string usage = "usage: korvane-datagen OUTDIR (a folder name not starting with \"-\"; ./-x for one "
                              "that does)\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    // An option is no folder name: "--help" would otherwise become a folder.
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::cerr << usage;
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
