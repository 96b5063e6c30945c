// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

// The colour scheme commands of korvane-cli, each a thin front over the
// sprite library (CScheme.h), given options already parsed. Each returns the
// exit status: 0 success, 1 an unknown scheme or category, or a file that
// could not be read, recognised or written (the message goes to err).
namespace korvane::cli {

// The scheme folder used when none is given: "cscheme" beside the program.
std::string DefaultSchemeFolder();

struct TSchemesOptions {
    std::string SchemeFolder;            // the cscheme folder
    std::optional<std::string> Category; // a number 0 to 19 or a caption
    std::optional<std::string> File;     // list only schemes that change a colour it uses
};

// "schemes": one line per scheme listed, "INDEX<TAB>CATEGORY<TAB>NAME", in
// the order of the scheme list; INDEX is what "recolour --scheme" takes.
// CATEGORY is the caption of the scheme's category ("All" for a category
// of 20 or more). A damaged bank is reported on err and the schemes read
// are listed.
int RunSchemes(const TSchemesOptions &options, std::ostream &out, std::ostream &err);

struct TRecolourOptions {
    std::string SchemeFolder;
    std::string In;
    std::string Out;
    std::string Scheme; // a position in the list or a name
    TCompression Compression = cmAuto;
    bool TDLayout = false;
};

// "recolour": writes IN recoloured through the scheme to OUT (RecolourFile).
int RunRecolour(const TRecolourOptions &options, std::ostream &out, std::ostream &err);

} // namespace korvane::cli
