// SPDX-License-Identifier: MIT
// Runs korvane-cli in-process and keeps what it printed.
#pragma once

#include "Cli.h"

#include <sstream>
#include <string>
#include <vector>

struct TCliRun {
    int Status;
    std::string Out, Err;
};

// paletteFolder: see RunCli; empty for the one beside the executable.
inline TCliRun RunCommand(const std::vector<std::string> &args, const std::string &paletteFolder = {})
{
    std::ostringstream out, err;
    const int status = korvane::cli::RunCli(args, out, err, paletteFolder);
    return {status, out.str(), err.str()};
}

// The same with input as standard input.
inline TCliRun RunCommandWithInput(const std::vector<std::string> &args, const std::string &input,
                                   const std::string &paletteFolder = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = korvane::cli::RunCli(args, in, out, err, paletteFolder);
    return {status, out.str(), err.str()};
}
