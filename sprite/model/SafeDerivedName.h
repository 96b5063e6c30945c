// SPDX-License-Identifier: MIT
// Checking a file or folder name that the program derives from an input
// (a sprite's file stem, the {name} of a frame file template, the name of an
// entry inside an archive) before anything is written under it. Such a name
// comes from bytes or file names someone else chose, so it must stay one
// plain name inside the folder the user named: a name that climbs out ("..")
// or reaches into another folder ("a/b") could make a run write or remove
// files anywhere the user may write.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Why name can't be used as one file or folder name derived from an input,
// or "" when it can. Refused: the empty name, "." and "..", a name holding
// "/" or "\" (a separator here or on the system the name may come from), and
// a name holding a control character (bytes 0x00-0x1F and 0x7F), which can't
// be shown in a message or typed back. Bytes 0x80 and up (UTF-8 or not) are
// allowed. The reason is a phrase such as "it is \"..\"" or "it holds a
// \"/\"", to follow "the name ... can't be used: ".
std::string DerivedNameProblem(std::string_view name);

// The same for a relative path of several names derived from inputs (the
// path of a sprite below a folder walked, "units/tank"): each part between
// "/" is checked as above, and the path may not start or end with "/".
std::string DerivedPathProblem(std::string_view path);

// name with every byte a message can't show as itself (control characters,
// "\") written as \xHH, in quotes: for messages about a refused name.
std::string QuotedName(std::string_view name);

} // namespace korvane
