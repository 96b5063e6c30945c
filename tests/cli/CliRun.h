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

inline TCliRun RunCommand(const std::vector<std::string> &args)
{
    std::ostringstream out, err;
    const int status = korvane::cli::RunCli(args, out, err);
    return {status, out.str(), err.str()};
}
