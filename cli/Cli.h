// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvane::cli {

// Runs korvane-cli with the arguments after the program name. Returns the exit
// status: 0 success (also for --help and --version, printed on out), 1 a file
// could not be read, recognised or written, 2 a usage error (the message and
// the usage text go to err). paletteFolder holds the palettes of the automatic
// choice and the iso palettes (TD/, RA1/, TS/, RA2/); empty for
// DefaultPaletteFolder(), the one beside the executable.
int RunCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
           const std::string &paletteFolder = {});

// The folder of the running executable, with a trailing separator.
std::string ProgramDir();

} // namespace korvane::cli
