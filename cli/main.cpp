// SPDX-License-Identifier: MIT
#include "Cli.h"

#include "DataFolder.h"

#include <iostream>

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The data folder is looked up only when --data does not name one.
    const auto dataFolder = [] {
        const korvane::TDataFolder &data = korvane::DataFolderOfProcess();
        for (const std::string &problem : data.Copy.Problems)
            std::cerr << "korvane-cli: warning: " << problem << "\n";
        return data.Path;
    };
    return korvane::cli::RunCli(args, std::cout, std::cerr, dataFolder);
}
