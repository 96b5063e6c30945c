// SPDX-License-Identifier: MIT
#include "SafeDerivedName.h"

#include <cstdio>

namespace korvane {

namespace {

// Judges names and paths by their bytes alone, without touching the disk: the path check runs the
// name check on each part and passes its reason up, an empty string meaning accepted, while the
// quoting shares the same test for control bytes.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

std::string DerivedNameProblem(std::string_view name)
{
    if (name.empty())
        return "it is empty";
    if (name == "." || name == "..")
        return "it is \"" + std::string(name) + "\"";
    for (const char c : name) {
        if (c == '/')
            return "it holds a \"/\"";
        if (c == '\\')
            return R"(it holds a "\")";
        if (IsControl(static_cast<unsigned char>(c)))
            return "it holds a control character";
    }
    return {};
}

std::string DerivedPathProblem(std::string_view path)
{
    if (path.empty())
        return "it is empty";
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        std::string problem = DerivedNameProblem(part);
        if (!problem.empty())
            return part.empty() ? "it holds an empty part" : problem;
        if (end == std::string_view::npos)
            return {};
        // For "units/" start becomes 6, the length, so the next part is empty and the path is
        // refused; a leading or doubled "/" ends the same way.
        start = end + 1;
    }
}

std::string QuotedName(std::string_view name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The quote is escaped too, so the closing one stays unambiguous: a"b is shown as
        // "a\x22b".
        if (IsControl(byte) || c == '\\' || c == '"') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

} // namespace korvane
