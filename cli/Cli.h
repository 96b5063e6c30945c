// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::cli {

// Runs korvane-cli with the arguments after the program name. Returns the exit
// status: 0 success (also for --help and --version, printed on out), 1 a file
// could not be read, recognised or written, 2 a usage error (the message and
// a line pointing to the command's help go to err). A sprite named "-" is
// read from standard input (std::cin). paletteFolder holds the palettes of the automatic
// choice and the iso palettes (TD/, RA1/, TS/, RA2/); empty for
// DefaultPaletteFolder(), the data folder's (DataFolderOfProcess); the colour
// schemes are then those of its "cscheme". "--data DIR" before the
// command makes DIR the data folder, DIR/palette/ the palette folder and
// DIR/cscheme the scheme folder instead.
int RunCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
           const std::string &paletteFolder = {});
// The same with in as standard input.
int RunCli(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err,
           const std::string &paletteFolder);
// The same, with the palette and scheme folders of the data folder that
// dataFolder names (korvane-cli passes the library's lookup); dataFolder is
// called only when "--data" is not given. This is korvane-cli's own run: a
// batch catches SIGINT and SIGTERM while it runs (RunBatch).
int RunCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
           const std::function<std::string()> &dataFolder);

// The folder of the running executable, with a trailing separator.
std::string ProgramDir();

} // namespace korvane::cli
