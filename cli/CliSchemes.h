// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"
#include "TDSave.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The colour scheme commands of korvane-cli, each a thin front over the
// sprite library (CScheme.h), given options already parsed. Each returns the
// exit status: 0 success, 1 a file or folder that could not be read,
// recognised or written, 2 an unknown scheme or category (a usage error: the
// message and the hint to the command's help go to err).
namespace korvane::cli {

// The scheme folder used when no data folder is given: the "cscheme" of the
// data folder's lookup (DataFolderOfProcess).
std::string DefaultSchemeFolder();

// The bytes of standard input, for a file named "-" (TContext::StandardInput).
using TStandardInput = std::function<const std::vector<uint8_t> &()>;

struct TSchemesOptions {
    std::string SchemeFolder;            // the cscheme folder
    std::optional<std::string> Category; // a number 0 to 19 or a caption
    std::optional<std::string> File;     // list only schemes that change a colour it uses; "-" standard input
    bool SchemeFolderGiven = false;      // named by the user (--schemes), not the data folder's
    TStandardInput StandardInput;        // for File "-"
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
    TTDSaveMode TDMode = tdsDeltas; // the frames of the TD/RA1 layout
    bool SchemeFolderGiven = false; // named by the user (--schemes), not the data folder's
    TStandardInput StandardInput;   // for In "-"
    bool LayoutGiven = false;       // --layout given: an existing TD/RA1 OUT may be replaced
};

// "recolour": writes IN recoloured through the scheme to OUT (RecolourFile);
// IN "-" is standard input, OUT "-" is out (written in memory first, so that
// nothing reaches it when the writer refuses the sprite).
int RunRecolour(const TRecolourOptions &options, std::ostream &out, std::ostream &err);

} // namespace korvane::cli
