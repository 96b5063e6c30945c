// SPDX-License-Identifier: MIT
#include "FrameNames.h"

#include "Stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iomanip>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace korvane::cli {

namespace {

// Scanning resumes after the inserted text, so a replacement that contains from is not expanded
// again. from must not be empty, or the loop would never end.
std::string ReplaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string RegexEscape(const std::string &text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // In the replacement, $& stands for the matched character, so "." becomes "\.".
    return std::regex_replace(text, special, R"(\$&)");
}

} // namespace

std::string FrameNameTemplateProblem(const std::string &nameTemplate)
{
    const std::string rest = ReplaceAll(ReplaceAll(nameTemplate, "{name}", ""), "{frame}", "");
    // 7 is the length of "{frame}": "{name}_{frame}" shrinks from 14 characters to 7, which gives
    // 1.
    const size_t frames = (nameTemplate.size() - ReplaceAll(nameTemplate, "{frame}", "").size()) / 7;
    if (frames != 1)
        return "--name needs {frame} exactly once, as in {name}_{frame}";
    if (nameTemplate.find('/') != std::string::npos)
        return "--name names a file, without \"/\"";
    if (rest.find_first_of("{}") != std::string::npos)
        return "--name knows only {name} and {frame}";
    return {};
}

std::string FrameName(const std::string &nameTemplate, const std::string &spriteName, int index, const char *ext)
{
    std::ostringstream number;
    // The width is a minimum: 12 gives 00012, while 123456 keeps its six digits.
    number << std::setw(5) << std::setfill('0') << index;
    // The sprite name of a --recursive input may hold "/": one file name.
    std::string name = spriteName;
    std::replace(name.begin(), name.end(), '/', '_');
    return ReplaceAll(ReplaceAll(nameTemplate, "{name}", name), "{frame}", number.str()) + ext;
}

std::vector<std::string> ExistingFrameFiles(const std::string &folder, const std::string &nameTemplate,
                                            const std::string &spriteName, const char *ext)
{
    std::string name = spriteName;
    std::replace(name.begin(), name.end(), '/', '_');
    // The template is escaped before its placeholders are replaced, so they are looked up in
    // escaped form. "frame_{frame}" with ".png" becomes frame_[0-9]{5,}\.png.
    const std::string pattern =
        ReplaceAll(ReplaceAll(RegexEscape(nameTemplate), RegexEscape("{name}"), RegexEscape(name)),
                   RegexEscape("{frame}"), "[0-9]{5,}") +
        RegexEscape(ext);
    const std::regex frameFile(pattern);
    std::vector<std::string> found;
    std::error_code ec;
    // A folder that can't be opened sets ec and gives an empty list; an error midway ends the
    // listing with the names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        std::error_code typeError;
        if (std::regex_match(file, frameFile) && it->is_regular_file(typeError))
            found.push_back(file);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Climbs from folder to its nearest existing ancestor, which must be a directory that allows
// creating entries. An empty result means no problem was found.
std::string FolderProblem(const std::string &folder)
{
    std::error_code ec;
    fs::path path = fs::absolute(folder, ec);
    if (ec)
        return ec.message();
    for (; !path.empty(); path = path.parent_path()) {
        const fs::file_status status = fs::status(path, ec);
        // Tested before ec, because a missing path may set ec too and should only move the search
        // up.
        if (status.type() == fs::file_type::not_found) {
            // The root is its own parent, so without this the loop would not end.
            if (path == path.parent_path())
                break;
            continue;
        }
        if (ec)
            return ec.message();
        if (status.type() != fs::file_type::directory)
            return SystemErrorText(ENOTDIR);
        if (::access(path.c_str(), W_OK | X_OK) != 0)
            return SystemErrorText(errno);
        return {};
    }
    return {};
}

} // namespace korvane::cli
