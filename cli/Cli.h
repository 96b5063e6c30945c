// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::cli {

// Runs korvane-cli with the arguments after the program name. Returns the exit
// status: 0 success (also for --help and --version, printed on out), 1 a file
// could not be read, recognised or written, 2 a usage error (the message and
// the usage text go to err).
// "--data DIR" before the command makes DIR the data folder (its palette/ the
// folder of the automatic palette choice). Without it, dataFolder, when
// given, names the data folder (korvane-cli passes the library's lookup);
// when not given the palette folder stays as it is.
int RunCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
           const std::function<std::string()> &dataFolder = {});

// The folder of the running executable, with a trailing separator.
std::string ProgramDir();

} // namespace korvane::cli
