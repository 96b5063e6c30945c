// SPDX-License-Identifier: MIT
// The names of exported frame files: "frame_00000.png" by default, or a
// --name template with {name} (the sprite's name) and {frame} (the frame
// number, five digits at least), and the frame files of such a naming that a
// folder already holds.
#pragma once

#include <string>
#include <vector>

namespace korvane::cli {

// The template of today's names.
inline constexpr const char *DefaultFrameNameTemplate = "frame_{frame}";

// Why a --name template can't be used ("" when it can): it needs {frame}
// exactly once, no "/" and no other "{...}".
std::string FrameNameTemplateProblem(const std::string &nameTemplate);

// The file name (no folder) of frame index: the template with {name} and
// {frame} filled in, then ext (".png").
std::string FrameName(const std::string &nameTemplate, const std::string &spriteName, int index, const char *ext);

// The regular files directly in folder whose names FrameName gives for some
// frame number (five digits or more) with this template, sprite name and ext,
// in name order. None when folder does not exist.
std::vector<std::string> ExistingFrameFiles(const std::string &folder, const std::string &nameTemplate,
                                            const std::string &spriteName, const char *ext);

// Why folder could not be made ("" when it exists or could be): the first
// part of its path that exists is not a folder, or can't be written to;
// checked without making anything.
std::string FolderProblem(const std::string &folder);

} // namespace korvane::cli
