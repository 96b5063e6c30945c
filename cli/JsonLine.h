// SPDX-License-Identifier: MIT
// korvane-cli's JSON output: one value on one line.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace korvane::cli {

// The value on one line with ": " after each key and ", " between items, as
// in {"a": 1, "b": [2, 3]}; objects keep their key order. Strings are UTF-8
// with JSON's escapes; bytes that are not UTF-8 become U+FFFD.
std::string JsonLine(const nlohmann::ordered_json &value);

// Whether text is valid UTF-8 (JSON can hold it as it is).
bool IsUtf8(const std::string &text);
// The bytes of text as two lower-case hexadecimal digits each ("b\xE9" is
// "62e9"): a file name that is no UTF-8, for a script to reopen.
std::string HexBytes(const std::string &text);

} // namespace korvane::cli
