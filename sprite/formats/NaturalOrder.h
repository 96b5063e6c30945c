// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The order in which folder entries are shown and walked everywhere (open
// dialog, scheme folder, folder reports): names compared without regard to
// ASCII letter case, runs of digits compared by their numeric value
// ("tank2" before "tank10"). Names that compare equal this way fall back to a
// plain byte comparison, so the order is total and repeatable.
bool NaturalLess(std::string_view a, std::string_view b);

// One entry of a folder listing.
struct TFolderEntry {
    std::string Name; // file name alone, no folder
    bool IsFolder = false;
    // A regular file (or a link to one); false for folders and special files
    // such as FIFOs and devices, which a walk over sprite files leaves out.
    bool IsRegularFile = false;
};

// The entries of a folder (not "." or ".."; hidden names included), folders
// first, then the rest, each group in NaturalLess order. An entry that is a
// symbolic link counts as what it points to. Throws EFileError naming the
// folder and the system's reason when it cannot be listed.
std::vector<TFolderEntry> ListFolder(const std::string &folder);

} // namespace korvane
