// SPDX-License-Identifier: MIT
// ini_parse_stream for the WebAssembly build, by libinih's rules with its
// default settings: lines of up to 199 characters, a byte order mark skipped
// on the first line, white space (C locale) dropped around lines, names and
// values, ";" and "#" comment lines, ";" after white space starting an
// inline comment, "[section]", "name=value" or "name:value", an indented
// line after a name continuing that name's value (another handler call),
// section and name kept to 49 characters. Errors never stop the parse.
#include "ini.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int MaxLine = 200;
constexpr size_t MaxSection = 50;
constexpr size_t MaxName = 50;
constexpr const char *StartCommentPrefixes = ";#";
constexpr const char *InlineCommentPrefixes = ";";

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

char *RightStrip(char *s)
{
    char *p = s + std::strlen(s);
    while (p > s && IsSpace(*--p))
        *p = '\0';
    return s;
}

char *LeftSkip(char *s)
{
    while (*s && IsSpace(*s))
        ++s;
    return s;
}

// The first of chars (any when chars is null) or of an inline comment
// prefix after white space; the terminator when there is none.
char *FindCharsOrComment(char *s, const char *chars)
{
    bool wasSpace = false;
    while (*s && (!chars || !std::strchr(chars, *s)) && !(wasSpace && std::strchr(InlineCommentPrefixes, *s))) {
        wasSpace = IsSpace(*s);
        ++s;
    }
    return s;
}

void CopyCut(char *to, const char *from, size_t size)
{
    std::strncpy(to, from, size - 1);
    to[size - 1] = '\0';
}

} // namespace

extern "C" int ini_parse_stream(ini_reader reader, void *stream, ini_handler handler, void *user)
{
    char line[MaxLine];
    char section[MaxSection] = "";
    char previousName[MaxName] = "";
    int number = 0;
    int error = 0;
    while (reader(line, MaxLine, stream) != nullptr) {
        ++number;
        char *start = line;
        if (number == 1 && static_cast<unsigned char>(start[0]) == 0xEF &&
            static_cast<unsigned char>(start[1]) == 0xBB && static_cast<unsigned char>(start[2]) == 0xBF)
            start += 3;
        start = RightStrip(LeftSkip(start));
        if (std::strchr(StartCommentPrefixes, *start)) {
            // A comment, or an empty line (the terminator matches).
        } else if (*previousName && *start && start > line) {
            char *end = FindCharsOrComment(start, nullptr);
            if (*end)
                *end = '\0';
            RightStrip(start);
            if (!handler(user, section, previousName, start) && !error)
                error = number;
        } else if (*start == '[') {
            char *end = FindCharsOrComment(start + 1, "]");
            if (*end == ']') {
                *end = '\0';
                CopyCut(section, start + 1, sizeof section);
                *previousName = '\0';
            } else if (!error) {
                error = number;
            }
        } else if (*start) {
            char *end = FindCharsOrComment(start, "=:");
            if (*end == '=' || *end == ':') {
                *end = '\0';
                char *name = RightStrip(start);
                char *value = end + 1;
                end = FindCharsOrComment(value, nullptr);
                if (*end)
                    *end = '\0';
                value = LeftSkip(value);
                RightStrip(value);
                CopyCut(previousName, name, sizeof previousName);
                if (!handler(user, section, name, value) && !error)
                    error = number;
            } else if (!error) {
                error = number;
            }
        }
    }
    return error;
}
