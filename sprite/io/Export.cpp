// SPDX-License-Identifier: MIT
#include "Export.h"

#include "AsepriteSprite.h"

#include "Errors.h"
#include "FileWrite.h"
#include "IndexedPNG.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "SafeDerivedName.h"
#include "SpriteMapFiles.h"
#include "Stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace korvane {

// ---------------------------------------------------------------------------
// Frame file names.

namespace {

std::string ReplaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string RegexEscape(const std::string &text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The sprite name of a --recursive input may hold "/": one file name.
std::string FileSafeName(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

} // namespace

std::string FrameName(const std::string &nameTemplate, const std::string &spriteName, int index, const char *ext)
{
    std::ostringstream number;
    number << std::setw(5) << std::setfill('0') << index;
    return ReplaceAll(ReplaceAll(nameTemplate, "{name}", FileSafeName(spriteName)), "{frame}", number.str()) + ext;
}

std::vector<std::string> ExistingFrameFiles(const std::string &folder, const std::string &nameTemplate,
                                            const std::string &spriteName, const char *ext)
{
    const std::string pattern =
        ReplaceAll(ReplaceAll(RegexEscape(nameTemplate), RegexEscape("{name}"), RegexEscape(FileSafeName(spriteName))),
                   RegexEscape("{frame}"), "[0-9]{5,}") +
        RegexEscape(ext);
    const std::regex frameFile(pattern);
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        std::error_code typeError;
        if (std::regex_match(file, frameFile) && it->is_regular_file(typeError))
            found.push_back(file);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string FolderProblem(const std::string &folder)
{
    std::error_code ec;
    fs::path path = fs::absolute(folder, ec);
    if (ec)
        return ec.message();
    for (; !path.empty(); path = path.parent_path()) {
        const fs::file_status status = fs::status(path, ec);
        if (status.type() == fs::file_type::not_found) {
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

// ---------------------------------------------------------------------------
// Export.

const char *ExportFrameExtension(TExportFormat format)
{
    return format == TExportFormat::Raw ? ".raw" : ".png";
}

bool IsOneFileExport(TExportFormat format)
{
    return format == TExportFormat::SpriteMap || format == TExportFormat::GIF || format == TExportFormat::APNG ||
           format == TExportFormat::Aseprite;
}

std::string WrittenFramesSentence(const std::string &folder, int written, int count)
{
    if (written == 1)
        return "only frame 0 of " + std::to_string(count) + " was written to " + folder;
    if (written > 1)
        return "only frames 0 to " + std::to_string(written - 1) + " of " + std::to_string(count) +
               " were written to " + folder;
    return {};
}

namespace {

std::string NoAreaSentence(const TExportRequest &request)
{
    return request.SourceName + ": the canvas has no area, so there are no pictures to write";
}

// Makes the folder, noting on made the folders it made (deepest first);
// false, with the reason on result, when it can't. A folder that exists but
// can't be written into is said so.
bool MakeFolder(const std::string &folder, TExportResult &result, std::vector<std::string> &made)
{
    try {
        const std::vector<std::string> now = MakeFolders(folder);
        made.insert(made.end(), now.begin(), now.end());
    } catch (const EFileError &e) {
        result.Problems.emplace_back(e.what());
        result.Failed = true;
        return false;
    }
    return true;
}

// The lock of a folder that frame files are being written into: one export
// at a time, so that the frames of two sprites never mix. Held through an
// open lock file; released, and the file removed, when destroyed.
class TFolderLock {
public:
    TFolderLock() = default;
    TFolderLock(const TFolderLock &) = delete;
    TFolderLock &operator=(const TFolderLock &) = delete;
    ~TFolderLock()
    {
        if (m_fd < 0)
            return;
        // Removed while still held: a later export makes a fresh one.
        ::unlink(m_path.c_str());
        UnlistForRemovalOnSignal(m_listed);
        ::close(m_fd);
    }

    // Takes the lock of folder; the reason ("" on success) when it can't.
    std::string Take(const std::string &folder)
    {
        m_path = (fs::path(folder) / ExportLockFileName).string();
        for (;;) {
            const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0)
                return "Cannot write into folder \"" + folder + "\". " + SystemErrorText(errno);
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(fd);
                if (error == EWOULDBLOCK)
                    return "Another export is writing into \"" + folder +
                           "\"; wait for it to end or choose another "
                           "folder";
                return "Cannot lock \"" + m_path + "\". " + SystemErrorText(error);
            }
            // The file may have been removed by the export that held it just
            // before: then the lock is on a file nobody else will find.
            struct stat held {
            }, named{};
            if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                m_fd = fd;
                // A signal that ends the process removes it too.
                m_listed = ListForRemovalOnSignal(m_path);
                return {};
            }
            ::close(fd);
        }
    }

private:
    std::string m_path;
    int m_fd = -1;
    int m_listed = -1;
};

// Makes the folder and clears the frame files of this naming from it
// (Overwrite) or refuses to mix with them; false, with the reason on result,
// when it can't go on.
bool PrepareFrameFolder(const TExportRequest &request, TExportResult &result, std::vector<std::string> &made,
                        TFolderLock &lock)
{
    if (!MakeFolder(request.Folder, result, made))
        return false;
    if (const std::string problem = lock.Take(request.Folder); !problem.empty()) {
        result.Problems.push_back(problem);
        result.Failed = true;
        return false;
    }
    const char *ext = ExportFrameExtension(request.Format);
    std::vector<std::string> old = ExistingFrameFiles(request.Folder, request.NameTemplate, request.SpriteName, ext);
    if (old.empty())
        return true;
    if (!request.Overwrite) {
        result.ExistingFrameFiles = std::move(old);
        result.Failed = true;
        return false;
    }
    std::error_code ec;
    for (const std::string &file : old) {
        const fs::path path = fs::path(request.Folder) / file;
        if (!fs::remove(path, ec) && ec) {
            result.Problems.push_back("Cannot remove \"" + path.string() + "\". " + ec.message());
            result.Failed = true;
            return false;
        }
    }
    return true;
}

std::string FramePath(const TExportRequest &request, int index)
{
    return (fs::path(request.Folder) /
            FrameName(request.NameTemplate, request.SpriteName, index, ExportFrameExtension(request.Format)))
        .string();
}

// Writes frame after frame with write(f, path); a write's ESpriteError stops
// it with the message and the sentence of what was written.
template <typename TWrite>
void WriteFrames(const TExportRequest &request, int count, TExportResult &result, TWrite write)
{
    int written = 0;
    try {
        for (; written < count; ++written) {
            const std::string path = FramePath(request, written);
            if (!write(written, path))
                break;
            result.Files.push_back(path);
        }
    } catch (const ESpriteError &e) {
        // A file's failure names the file; any other (a frame too large to
        // draw) is named by its sprite.
        const bool namesFile = dynamic_cast<const EFileError *>(&e) != nullptr;
        result.Problems.push_back(namesFile ? std::string(e.what()) : request.SourceName + ": " + e.what());
        result.Failed = true;
        if (const std::string sentence = WrittenFramesSentence(request.Folder, written, count); !sentence.empty())
            result.Problems.push_back(sentence);
    }
    result.Frames += written;
}

void ExportRaw(const TSHP &sprite, const TExportRequest &request, uint64_t pixelLimit, TExportResult &result,
               std::vector<std::string> &made)
{
    // A canvas without area has no bytes to write: said as the picture
    // formats say it, instead of 0-byte frame files.
    if (sprite.Width <= 0 || sprite.Height <= 0) {
        result.Problems.push_back(NoAreaSentence(request));
        return;
    }
    TFolderLock lock;
    if (!PrepareFrameFolder(request, result, made, lock))
        return;
    WriteFrames(request, sprite.FrameCount(), result, [&](int f, const std::string &path) {
        WriteFileReplacing(path, sprite.CanvasPixels(f, pixelLimit));
        return true;
    });
}

void ExportPNG(TRenderer &renderer, const TExportRequest &request, TExportResult &result,
               std::vector<std::string> &made)
{
    const TSHP &sprite = *renderer.Sprite();
    // Everything that reads a file comes before the first frame is written:
    // the iso palette that frame 3 of an iso building is drawn with.
    if (sprite.Width > 0 && sprite.Height > 0 && IsIsoType(sprite.SpriteType) && sprite.FrameCount() > 3)
        renderer.IsoPalette();
    TFolderLock lock;
    if (!PrepareFrameFolder(request, result, made, lock))
        return;
    const int count = sprite.FrameCount();
    bool noArea = false;
    WriteFrames(request, count, result, [&](int f, const std::string &path) {
        const std::optional<TPNGImage> image = DrawFramePNG(renderer, f, request.Shadows);
        if (!image || image->Empty()) {
            noArea = true;
            return false;
        }
        SavePNGFile(*image, path);
        // Keep about one rendered frame in memory, however long the sprite.
        renderer.FreeFrameAndShadow(f);
        return true;
    });
    if (noArea)
        result.Problems.push_back(NoAreaSentence(request));
}

void ExportPNG8(const TSHP &sprite, const TExportRequest &request, uint64_t pixelLimit, TExportResult &result,
                std::vector<std::string> &made)
{
    if (sprite.Width <= 0 || sprite.Height <= 0) {
        result.Problems.push_back(NoAreaSentence(request));
        return;
    }
    // Each frame's picture is made from its canvas, both held at once: refused
    // up front, before the folder is touched, when the two pass the limit.
    const uint64_t canvas = uint64_t(sprite.Width) * uint64_t(sprite.Height);
    if (2 * canvas > pixelLimit) {
        result.Problems.push_back(request.SourceName + ": a palette PNG of the " + std::to_string(sprite.Width) +
                                  " x " + std::to_string(sprite.Height) + " canvas holds its canvas and its picture, " +
                                  std::to_string((2 * canvas) >> 20) + " MiB, more than the limit of " +
                                  std::to_string(pixelLimit >> 20) + " MiB of pixel memory");
        result.Failed = true;
        return;
    }
    TFolderLock lock;
    if (!PrepareFrameFolder(request, result, made, lock))
        return;
    WriteFrames(request, sprite.FrameCount(), result, [&](int f, const std::string &path) {
        SaveFrameIndexedPNG(sprite, f, path);
        return true;
    });
}

// Whether the one file of an export may be written: false, with the reason
// on result, when a file (or link) of its name is there and Overwrite was not
// asked for, as earlier frame files refuse a frame export.
bool MayWriteOneFile(const std::string &path, const TExportRequest &request, TExportResult &result)
{
    struct stat existing {};
    if (request.Overwrite || ::lstat(path.c_str(), &existing) != 0)
        return true;
    result.Problems.push_back(path + " already exists; --overwrite replaces it");
    result.Failed = true;
    return false;
}

void ExportSpriteMapTo(const TSHP &sprite, const TExportRequest &request, uint64_t pixelLimit, TExportResult &result,
                       std::vector<std::string> &made)
{
    const std::string chosen = WithTrailingSeparator(request.Folder) + request.FileName;
    if (sprite.Width > 0 && sprite.Height > 0 && sprite.FrameCount() > 0 &&
        !MayWriteOneFile(ReplaceSpriteMapExtension(
                             chosen, SpriteMapSuffix(sprite.Width, sprite.Height, sprite.FrameCount(), request.Sheet)),
                         request, result))
        return;
    if (!MakeFolder(request.Folder, result, made))
        return;
    try {
        result.Files.push_back(ExportSpriteMap(sprite, chosen, request.Sheet, pixelLimit));
        result.Frames += sprite.FrameCount();
    } catch (const ESpriteError &e) {
        result.Problems.push_back(request.SourceName + ": " + e.what());
        result.Failed = true;
    }
}

void ExportAnimation(TRenderer &renderer, const TExportRequest &request, TExportResult &result,
                     std::vector<std::string> &made)
{
    const TSHP &sprite = *renderer.Sprite();
    TAnimationOptions options = request.Animation;
    options.Shadows = request.Shadows;
    if (const std::string problem = AnimationProblem(sprite, options, renderer.PixelMemoryLimit()); !problem.empty()) {
        result.Problems.push_back(request.SourceName + ": " + problem);
        result.Failed = true;
        return;
    }
    const bool gif = request.Format == TExportFormat::GIF;
    const std::string path =
        (fs::path(request.Folder) / fs::path(request.FileName).stem()).string() + (gif ? ".gif" : ".png");
    if (!MayWriteOneFile(path, request, result) || !MakeFolder(request.Folder, result, made))
        return;
    if (gif)
        SaveAnimatedGIF(renderer, options, path);
    else
        SaveAnimatedPNG(renderer, options, path);
    result.Files.push_back(path);
    result.Frames += sprite.FrameCount();
}

// Why the names the export makes from the sprite's names can't be used ("" when
// they can): a folder below ChosenFolder, a frame file name or the one file's
// name that is no plain name, or a folder below ChosenFolder that is a link.
std::string DerivedNamesProblem(const TExportRequest &request)
{
    const auto refused = [&](const std::string &name, const std::string &reason) {
        return request.SourceName + ": the name " + QuotedName(name) + " can't name an output: " + reason +
               "; rename the file";
    };
    if (IsOneFileExport(request.Format)) {
        const std::string stem = fs::path(request.FileName).stem().string();
        if (const std::string reason = DerivedNameProblem(stem); !reason.empty())
            return refused(stem, reason);
        return {};
    }
    if (!request.ChosenFolder.empty()) {
        const std::string below = fs::path(request.Folder).lexically_relative(request.ChosenFolder).generic_string();
        if (const std::string reason = DerivedPathProblem(below); !reason.empty())
            return refused(below, reason);
        if (const std::string link = DerivedFolderProblem(request.ChosenFolder, below); !link.empty())
            return request.SourceName + ": " + link;
    }
    const std::string frame =
        FrameName(request.NameTemplate, request.SpriteName, 0, ExportFrameExtension(request.Format));
    if (const std::string reason = DerivedNameProblem(frame); !reason.empty())
        return refused(frame, reason);
    return {};
}

void ExportAseprite(const TSHP &sprite, const TExportRequest &request, TExportResult &result,
                    std::vector<std::string> &made)
{
    TAsepriteExport exported;
    try {
        exported = AsepriteFromSprite(sprite, request.Animation.FramesPerSecond);
    } catch (const ESpriteError &e) {
        result.Problems.push_back(request.SourceName + ": " + e.what());
        result.Failed = true;
        return;
    }
    const std::string path = (fs::path(request.Folder) / fs::path(request.FileName).stem()).string() + ".aseprite";
    if (!MayWriteOneFile(path, request, result) || !MakeFolder(request.Folder, result, made))
        return;
    SaveAsepriteFile(exported.Document, path);
    result.Files.push_back(path);
    result.Frames += sprite.FrameCount();
    for (const std::string &note : exported.Notes)
        result.Problems.push_back(request.SourceName + ": " + note);
}

} // namespace

TExportResult ExportSprite(TRenderer &renderer, const TExportRequest &request)
{
    if (!renderer.Sprite())
        throw ESpriteError("There is no sprite to export.");
    const TSHP &sprite = *renderer.Sprite();
    const uint64_t pixelLimit = renderer.PixelMemoryLimit();
    // Every file below is named by the program: never written through a link.
    const TDerivedOutputScope derived;
    if (std::string problem = DerivedNamesProblem(request); !problem.empty()) {
        TExportResult refused;
        refused.Problems.push_back(std::move(problem));
        refused.Failed = true;
        return refused;
    }
    // New files are synced to disk together at the end rather than one by
    // one (the batch around the export may defer them further).
    TDeferredSync deferredSync;
    TExportResult result;
    // The folders made for this export go again when nothing was written
    // into them, also when the export throws.
    std::vector<std::string> made;
    struct TCleanUp {
        const std::vector<std::string> &Made;
        const TExportResult &Result;
        ~TCleanUp()
        {
            if (Result.Files.empty())
                RemoveFoldersIfEmpty(Made);
        }
    } cleanUp{made, result};
    switch (request.Format) {
    case TExportFormat::Raw:
        ExportRaw(sprite, request, pixelLimit, result, made);
        break;
    case TExportFormat::PNG:
        ExportPNG(renderer, request, result, made);
        break;
    case TExportFormat::SpriteMap:
        ExportSpriteMapTo(sprite, request, pixelLimit, result, made);
        break;
    case TExportFormat::PNG8:
        ExportPNG8(sprite, request, pixelLimit, result, made);
        break;
    case TExportFormat::GIF:
    case TExportFormat::APNG:
        ExportAnimation(renderer, request, result, made);
        break;
    case TExportFormat::Aseprite:
        ExportAseprite(sprite, request, result, made);
        break;
    }
    for (std::string &problem : deferredSync.Finish()) {
        result.Problems.push_back(std::move(problem));
        result.Failed = true;
    }
    return result;
}

std::vector<std::string> MakeFolders(const std::string &folder)
{
    std::vector<std::string> made;
    std::error_code ec;
    fs::path path = fs::path(folder).lexically_normal();
    if (!path.empty() && !path.has_filename())
        path = path.parent_path();
    // The missing folders up to the first that exists, from the top down.
    std::vector<fs::path> missing;
    for (fs::path p = path; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.insert(missing.begin(), p);
        if (p == p.parent_path())
            break;
    }
    for (const fs::path &part : missing) {
        if (::mkdir(part.c_str(), 0777) == 0) {
            made.insert(made.begin(), part.string());
        } else if (errno != EEXIST) {
            const int error = errno;
            RemoveFoldersIfEmpty(made);
            throw EFileError("Cannot create folder \"" + folder + "\". " + SystemErrorText(error));
        }
    }
    if (!fs::is_directory(folder, ec)) {
        RemoveFoldersIfEmpty(made);
        throw EFileError("Cannot create folder \"" + folder + "\". " + SystemErrorText(ENOTDIR));
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        RemoveFoldersIfEmpty(made);
        throw EFileError("Cannot write into folder \"" + folder + "\". " + SystemErrorText(error));
    }
    return made;
}

void RemoveFoldersIfEmpty(const std::vector<std::string> &made)
{
    for (const std::string &folder : made)
        if (::rmdir(folder.c_str()) != 0)
            break;
}

} // namespace korvane
