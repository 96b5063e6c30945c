// SPDX-License-Identifier: MIT
#include "JsonLine.h"

namespace korvane::cli {

namespace {

// Prints a JSON value on a single line with a space after each colon and comma. Append walks
// objects and arrays itself and leaves other values to dump, which replaces bytes that aren't
// UTF-8 instead of throwing.
std::string Scalar(const nlohmann::ordered_json &value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Append(const nlohmann::ordered_json &value, std::string &line)
{
    if (value.is_object()) {
        line += '{';
        // Empty before the first member, so no comma leads or trails, and an empty object gives
        // "{}".
        const char *separator = "";
        for (const auto &[key, item] : value.items()) {
            line += separator;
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

bool IsUtf8(const std::string &text)
{
    try {
        // With its default error handling dump throws on invalid UTF-8, which serves as the test.
        static_cast<void>(nlohmann::ordered_json(text).dump());
        return true;
    } catch (const nlohmann::ordered_json::type_error &) {
        return false;
    }
}

std::string HexBytes(const std::string &text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // High half first: byte 0xE9 gives "e9".
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

} // namespace korvane::cli
