// SPDX-License-Identifier: MIT
#include "Report.h"

#include "FileWrite.h"
#include "NaturalOrder.h"

#include <filesystem>
#include <functional>
#include <set>

#include <sys/stat.h>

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

// The folders walked, by device and inode: one stat a folder, where a
// canonical path costs a lookup of every part of it (quadratic in the depth).
using TWalkedFolders = std::set<std::pair<dev_t, ino_t>>;

void Scan(const std::string &folder, TWalkedFolders &walked, std::vector<TScannedFile> &found)
{
    // A link back to a folder above would otherwise walk forever.
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && !walked.emplace(info.st_dev, info.st_ino).second)
        return;
    std::vector<TFolderEntry> entries;
    try {
        entries = ListFolder(folder);
    } catch (const EFileError &e) {
        found.push_back({folder, TScannedFile::TKind::UnreadableFolder, e.what()});
        return;
    }
    for (const TFolderEntry &entry : entries) {
        const std::string path = folder + entry.Name;
        if (entry.IsFolder)
            Scan(path + "/", walked, found);
        else if (IsSHPExtension(Extension(entry.Name)))
            // A FIFO would block the walk's reader forever, a device read without end.
            found.push_back(
                {path, entry.IsRegularFile ? TScannedFile::TKind::Sprite : TScannedFile::TKind::NotRegularFile, {}});
    }
}

} // namespace

std::vector<TScannedFile> ScanSpriteFolder(const std::string &folder)
{
    std::vector<TScannedFile> found;
    TWalkedFolders walked;
    Scan(WithTrailingSeparator(folder), walked, found);
    return found;
}

std::vector<std::string> ScanSpriteFiles(const std::string &folder)
{
    std::vector<std::string> paths;
    for (const TScannedFile &file : ScanSpriteFolder(folder)) {
        if (file.Kind == TScannedFile::TKind::UnreadableFolder)
            throw EFileError(file.Problem);
        if (file.Kind == TScannedFile::TKind::Sprite)
            paths.push_back(file.Path);
    }
    return paths;
}

bool IsBoringFrame(const uint8_t *header)
{
    const TTSFrameHeader frame = ParseTSFrameHeader(std::span(header, TSFrameHeaderSize));
    if (frame.Width == 0 || frame.Height == 0)
        return true;
    return frame.Flags < 4 && frame.Reserved10 == 0 && frame.Reserved15 == 0 && frame.Reserved16 == 0;
}

std::string FrameReportLine(int index, const uint8_t *header)
{
    const TTSFrameHeader frame = ParseTSFrameHeader(std::span(header, TSFrameHeaderSize));
    std::string line = "Frame " + Padded(static_cast<uint32_t>(index), 4, '0') + ": ";
    line += Padded(frame.X, 4, ' ') + "," + Padded(frame.Y, 4, ' ');
    line += " " + Padded(frame.Width, 4, ' ') + " x " + Padded(frame.Height, 4, ' ');
    line += " " + Hex(frame.Flags, 4) + " " + Hex(frame.Reserved10, 4);
    line += " " + Padded(frame.Radar.R, 3, '0') + "," + Padded(frame.Radar.G, 3, '0') + "," +
            Padded(frame.Radar.B, 3, '0') + "," + Padded(frame.Reserved15, 3, '0');
    line += " " + Hex(frame.Reserved16, 8) + " " + Hex(frame.Offset, 8);
    return line;
}

bool WriteSpriteReport(const TLoadResult &loaded, const std::string &relativeName, TReportFrames frames,
                       std::vector<std::string> &lines)
{
    if (loaded.Format == ffNone)
        return false;
    const TSHP &sprite = loaded.Sprite;
    const bool interesting = frames == TReportFrames::Interesting;
    if (sprite.Width == 0 || sprite.Height == 0) {
        if (!interesting)
            lines.insert(lines.end(), {relativeName, "Width or Height is Zero!", ""});
        return true;
    }
    if (loaded.Format == ffTD)
        return true;
    if (loaded.RawHeader.size() < TSHeaderSize || loaded.RawFrameHeaders.empty()) {
        lines.insert(lines.end(), {relativeName, "Error: Stored Headers are Nil.... Error Loading?", ""});
        return true;
    }

    const TTSHeader file = ParseTSHeader(loaded.RawHeader);
    std::string header = relativeName + " " + std::to_string(file.Width) + "x" + std::to_string(file.Height) +
                         " Count: " + std::to_string(file.Count);
    // In the interesting-frames report the header line waits for the first
    // frame line, so a sprite of boring frames leaves no line.
    bool headerAdded = !interesting;
    if (headerAdded)
        lines.push_back(header);
    // The reader keeps a frame header for every frame the file header counts;
    // a shorter copy is read as far as it goes.
    const size_t stored = std::min<size_t>(file.Count, loaded.RawFrameHeaders.size() / TSFrameHeaderSize);
    for (size_t i = 0; i < stored; ++i) {
        const uint8_t *frame = TSFrameHeaderBytes(loaded.RawFrameHeaders, i).data();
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

TReportCounts ReportFolderFiles(const std::string &folder, TReportFrames frames,
                                const std::function<void(const std::vector<std::string> &)> &sink)
{
    const std::string base = WithTrailingSeparator(folder);
    TReportCounts counts;
    std::vector<std::string> lines;
    for (const std::string &path : ScanSpriteFiles(base)) {
        // Loaded and reported one at a time: only one sprite and its lines
        // are held.
        TLoadOptions options;
        options.KeepHeaders = true;
        options.HeadersOnly = true;
        const TLoadResult loaded = LoadFromFile(path, options);
        ++counts.Processed;
        lines.clear();
        if (!WriteSpriteReport(loaded, path.substr(base.size()), frames, lines))
            ++counts.Ignored;
        if (!lines.empty())
            sink(lines);
    }
    return counts;
}

TFolderReport MakeFolderReport(const std::string &folder, TReportFrames frames)
{
    TFolderReport report;
    report.Counts = ReportFolderFiles(folder, frames, [&](const std::vector<std::string> &lines) {
        report.Lines.insert(report.Lines.end(), lines.begin(), lines.end());
    });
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
