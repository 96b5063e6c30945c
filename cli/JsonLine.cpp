// SPDX-License-Identifier: MIT
#include "JsonLine.h"

namespace korvane::cli {

namespace {

// Builds the line recursively: Append writes the brackets and separators of objects and arrays
// itself and leaves keys and plain values to Scalar, which uses the library's dump.
std::string Scalar(const nlohmann::ordered_json &value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Append(const nlohmann::ordered_json &value, std::string &line)
{
    if (value.is_object()) {
        line += '{';
        // Empty until the first item is written, so an empty object gives {}.
        const char *separator = "";
        for (const auto &[key, item] : value.items()) {
            line += separator;
            // The key converts to a JSON string here, which adds its quotes and escapes.
            line += Scalar(key);
            line += ": ";
            Append(item, line);
            separator = ", ";
        }
        line += '}';
    } else if (value.is_array()) {
        line += '[';
        const char *separator = "";
        for (const auto &item : value) {
            line += separator;
            Append(item, line);
            separator = ", ";
        }
        line += ']';
    } else {
        line += Scalar(value);
    }
}

} // namespace

std::string JsonLine(const nlohmann::ordered_json &value)
{
    std::string line;
    Append(value, line);
    return line;
}

} // namespace korvane::cli
