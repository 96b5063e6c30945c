// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

// korvane-cli report [--interesting] [--crlf] FOLDER: the header report of the
// sprite files below a folder, as Korvane's Debug menu writes it.

namespace korvane::cli {

struct TReportOptions {
    std::string Folder;
    bool Interesting = false; // only the frames that are not boring
    bool CRLF = false;        // CR LF line ends, as in the report files; else LF
};

// Prints the report's lines on out and the summary "P SHP(s) Processed. I
// SHP(s) ignored (Not TD/TS SHP)" on err; returns 0. When the folder (or a
// folder below it) cannot be listed or a file cannot be loaded, prints only
// the error on err and returns 1.
int RunReport(const TReportOptions &options, std::ostream &out, std::ostream &err);

} // namespace korvane::cli
