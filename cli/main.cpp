// SPDX-License-Identifier: MIT
#include "Allocator.h"
#include "Cli.h"
#include "StandardOutput.h"

#include "DataFolder.h"
#include "FileWrite.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char **argv)
{
    korvane::SetAllocatorThresholds();
    // A file size limit fails a write with its message, also on standard
    // output, rather than ending the program.
    korvane::IgnoreFileSizeSignal();
    std::vector<std::string> args(argv + 1, argv + argc);
    // The data folder is looked up only when --data does not name one.
    const auto dataFolder = [] {
        const korvane::TDataFolder &data = korvane::DataFolderOfProcess();
        for (const std::string &problem : data.Copy.Problems)
            std::cerr << "korvane-cli: warning: " << problem << "\n";
        return data.Path;
    };
    // Standard output goes through a buffer that keeps the reason of a failed
    // write or close: output that did not arrive is an error, not success.
    korvane::cli::TDescriptorBuffer outBuffer(STDOUT_FILENO);
    std::ostream out(&outBuffer);
    int status = korvane::cli::RunCli(args, out, std::cerr, dataFolder);
    out.flush();
    if (const std::string problem = outBuffer.Close(); !problem.empty()) {
        std::cerr << "korvane-cli: Cannot write to standard output. " << problem << "\n";
        if (status == 0)
            status = 1;
    }
    return status;
}
