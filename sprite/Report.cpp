// SPDX-License-Identifier: MIT
#include "Report.h"

#include "ByteOrder.h"
#include "FileWrite.h"
#include "NaturalOrder.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace korvane {

namespace {

// value in decimal, filled in front to width characters; never cut.
std::string Padded(uint32_t value, size_t width, char fill)
{
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

// value as exactly digits upper-case hexadecimal digits (the value fits).
std::string Hex(uint32_t value, int digits)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = hexDigits[value & 0xF];
    return text;
}

// From the last dot on, so that a name such as ".shp" has an extension too.
std::string Extension(const std::string &name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

void Scan(const std::string &folder, std::set<fs::path> &walked, std::vector<std::string> &paths)
{
    // A link back to a folder above would otherwise walk forever.
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (!ec && !walked.insert(real).second)
        return;
    for (const TFolderEntry &entry : ListFolder(folder)) {
        const std::string path = folder + entry.Name;
        if (entry.IsFolder)
            Scan(path + "/", walked, paths);
        else if (IsSHPExtension(Extension(entry.Name)))
            paths.push_back(path);
    }
}

} // namespace

std::vector<std::string> ScanSpriteFiles(const std::string &folder)
{
    std::vector<std::string> paths;
    std::set<fs::path> walked;
    Scan(WithTrailingSeparator(folder), walked, paths);
    return paths;
}

bool IsBoringFrame(const uint8_t *header)
{
    if (GetU16(header + 4) == 0 || GetU16(header + 6) == 0)
        return true;
    return GetU16(header + 8) < 4 && GetU16(header + 10) == 0 && header[15] == 0 && GetU32(header + 16) == 0;
}

std::string FrameReportLine(int index, const uint8_t *header)
{
    std::string line = "Frame " + Padded(static_cast<uint32_t>(index), 4, '0') + ": ";
    line += Padded(GetU16(header), 4, ' ') + "," + Padded(GetU16(header + 2), 4, ' ');
    line += " " + Padded(GetU16(header + 4), 4, ' ') + " x " + Padded(GetU16(header + 6), 4, ' ');
    line += " " + Hex(GetU16(header + 8), 4) + " " + Hex(GetU16(header + 10), 4);
    // The radar colour is stored blue, green, red; the report reads red first.
    line += " " + Padded(header[14], 3, '0') + "," + Padded(header[13], 3, '0') + "," + Padded(header[12], 3, '0') +
            "," + Padded(header[15], 3, '0');
    line += " " + Hex(GetU32(header + 16), 8) + " " + Hex(GetU32(header + 20), 8);
    return line;
}

bool WriteSpriteReport(const TSHP &sprite, const std::string &relativeName, TReportFrames frames,
                       std::vector<std::string> &lines)
{
    if (sprite.FileFormat == ffNone)
        return false;
    const bool interesting = frames == TReportFrames::Interesting;
    if (sprite.Width == 0 || sprite.Height == 0) {
        if (!interesting)
            lines.insert(lines.end(), {relativeName, "Width or Height is Zero!", ""});
        return true;
    }
    if (sprite.FileFormat == ffTD)
        return true;
    constexpr size_t fileHeaderSize = 8;
    if (sprite.RawHeader.size() < fileHeaderSize || sprite.RawFrameHeaders.empty()) {
        lines.insert(lines.end(), {relativeName, "Error: Stored Headers are Nil.... Error Loading?", ""});
        return true;
    }

    const uint8_t *file = sprite.RawHeader.data();
    const uint16_t count = GetU16(file + 6);
    std::string header = relativeName + " " + std::to_string(GetU16(file + 2)) + "x" +
                         std::to_string(GetU16(file + 4)) + " Count: " + std::to_string(count);
    // In the interesting-frames report the header line waits for the first
    // frame line, so a sprite of boring frames leaves no line.
    bool headerAdded = !interesting;
    if (headerAdded)
        lines.push_back(header);
    // The reader keeps a frame header for every frame the file header counts;
    // a shorter copy is read as far as it goes.
    const size_t stored = std::min<size_t>(count, sprite.RawFrameHeaders.size() / ReportFrameHeaderSize);
    for (size_t i = 0; i < stored; ++i) {
        const uint8_t *frame = sprite.RawFrameHeaders.data() + i * ReportFrameHeaderSize;
        if (interesting && IsBoringFrame(frame))
            continue;
        if (!headerAdded) {
            lines.push_back(header);
            headerAdded = true;
        }
        lines.push_back(FrameReportLine(static_cast<int>(i), frame));
    }
    if (headerAdded)
        lines.emplace_back();
    return true;
}

TFolderReport MakeFolderReport(const std::string &folder, TReportFrames frames)
{
    const std::string base = WithTrailingSeparator(folder);
    TFolderReport report;
    for (const std::string &path : ScanSpriteFiles(base)) {
        // Loaded and reported one at a time: a failing load still stops the
        // report before anything is written, and only one sprite is held.
        TSHP sprite;
        sprite.KeepHeaders = true;
        sprite.HeadersOnly = true;
        sprite.LoadFromFile(path);
        ++report.Counts.Processed;
        if (!WriteSpriteReport(sprite, path.substr(base.size()), frames, report.Lines))
            ++report.Counts.Ignored;
    }
    return report;
}

std::string JoinReportLines(const std::vector<std::string> &lines, std::string_view lineEnd)
{
    std::string text;
    for (const std::string &line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

const char *ReportFileName(TReportFrames frames)
{
    return frames == TReportFrames::Interesting ? "SHPs_debug_notboring.txt" : "SHPs_debug.txt";
}

TReportCounts SaveFolderReport(const std::string &folder, const std::string &reportPath, TReportFrames frames)
{
    std::error_code ec;
    TFolderReport report;
    if (fs::is_directory(folder, ec))
        report = MakeFolderReport(folder, frames);
    const std::string text = JoinReportLines(report.Lines);
    try {
        WriteFileReplacing(reportPath, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    } catch (const EFileError &e) {
        throw EReportNotSaved(e.what());
    }
    return report.Counts;
}

std::string ReportSummary(const TReportCounts &counts)
{
    return std::to_string(counts.Processed) + " SHP(s) Processed. " + std::to_string(counts.Ignored) +
           " SHP(s) ignored (Not TD/TS SHP)";
}

std::string ReportSavedMessage(const TReportCounts &counts)
{
    return "SHPs_debug.txt saved. " + ReportSummary(counts);
}

} // namespace korvane
