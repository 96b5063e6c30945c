// SPDX-License-Identifier: MIT
#include "NaturalOrder.h"

#include "Errors.h"
#include "Stream.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Orders names for people and lists folders in that order. NaturalCompare walks two names in step,
// taking digit runs as numbers and other characters without ASCII case; NaturalLess breaks its
// ties by bytes, and ListFolder sorts with that after putting folders first.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares the natural keys; 0 when they are equal.
int NaturalCompare(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Skip leading zeros, then the longer run is the larger number;
            // runs of equal length compare digit by digit.
            size_t si = i;
            size_t sj = j;
            // Zeros carry no value: "007" and "7" both leave "7", and "0" and "00" both leave an
            // empty run, so they tie.
            while (si < a.size() && a[si] == '0')
                ++si;
            while (sj < b.size() && b[sj] == '0')
                ++sj;
            size_t ei = si;
            size_t ej = sj;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            // Comparing lengths avoids converting to an integer, so no run is too long: "2"
            // against "10" is 1 digit against 2, hence smaller.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (size_t k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k])
                    return a[si + k] < b[sj + k] ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Unsigned, so that bytes above 127 sort after ASCII whether or not char is signed.
        const auto ca = static_cast<unsigned char>(Lower(a[i]));
        const auto cb = static_cast<unsigned char>(Lower(b[j]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

bool NaturalLess(std::string_view a, std::string_view b)
{
    const int order = NaturalCompare(a, b);
    if (order != 0)
        return order < 0;
    // Reached for pairs such as "a01" and "a1", which differ only in bytes.
    return a < b;
}

std::vector<TFolderEntry> ListFolder(const std::string &folder)
{
    std::vector<TFolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        throw EFileError("Cannot read folder \"" + folder + "\". " + ec.message());
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        // Kept apart from ec: an entry that cannot be queried, such as a dangling link, is listed
        // with both flags false instead of ending the listing.
        std::error_code statError;
        const bool isFolder = it->is_directory(statError) && !statError;
        const bool isRegularFile = !isFolder && it->is_regular_file(statError) && !statError;
        entries.push_back({it->path().filename().string(), isFolder, isRegularFile});
    }
    // A failed increment can also leave the iterator at the end, so the loop may finish without
    // its break; a partial list must not be returned.
    if (ec)
        throw EFileError("Cannot read folder \"" + folder + "\". " + ec.message());
    std::sort(entries.begin(), entries.end(), [](const TFolderEntry &a, const TFolderEntry &b) {
        if (a.IsFolder != b.IsFolder)
            return a.IsFolder;
        return NaturalLess(a.Name, b.Name);
    });
    return entries;
}

} // namespace korvane
