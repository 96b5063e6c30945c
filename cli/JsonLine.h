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

} // namespace korvane::cli
