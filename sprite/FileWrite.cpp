// SPDX-License-Identifier: MIT
// The one way every file of the library and the programs is written: a
// temporary file beside the target, renamed over it once complete.
#include "FileWrite.h"
#include "Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace fs = std::filesystem;

namespace {

// A new file written beside its target under a temporary name. Commit()
// writes out what is buffered, syncs the file to disk and renames it over the
// target; until then the target is untouched, and a file that is destroyed
// without a successful Commit() removes its temporary file. Every failure is
// an EFileError naming the target and the system's reason.
class TReplacingFile final : public TStream {
public:
    explicit TReplacingFile(const std::string &target);
    ~TReplacingFile() override;
    TReplacingFile(const TReplacingFile &) = delete;
    TReplacingFile &operator=(const TReplacingFile &) = delete;

    size_t Read(void *, size_t) override { return 0; } // written only
    void Write(const void *buffer, size_t count) override;
    uint64_t Position() const override { return m_pos; }
    void Seek(uint64_t position) override;
    uint64_t Size() const override { return m_size; }

    void Commit();

private:
    static constexpr size_t BufferSize = size_t(1) << 20;

    [[noreturn]] void Fail(const char *what, int error) const;
    void Flush();
    void WriteAt(const uint8_t *data, size_t count, uint64_t position);

    std::string m_target;      // the name the caller gave, used in messages
    std::string m_destination; // the file that the rename replaces
    std::string m_temp;        // empty once renamed
    int m_fd = -1;
    std::vector<uint8_t> m_buffer; // bytes for file position m_bufferStart on
    uint64_t m_bufferStart = 0;
    uint64_t m_pos = 0;
    uint64_t m_size = 0;
};

TReplacingFile::TReplacingFile(const std::string &target) : m_target(target), m_destination(target)
{
    // Nothing may throw once the temporary file exists: no destructor would
    // remove it.
    m_buffer.reserve(BufferSize);
    std::error_code ec;
    // Write through a symbolic link rather than replace the link itself.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path real = fs::weakly_canonical(fs::path(target), ec);
        if (!ec)
            m_destination = real.string();
    }

    struct stat existing {};
    const bool exists = ::stat(m_destination.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        Fail("Cannot create file", EISDIR);

    const fs::path destination(m_destination);
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        std::string temp = (folder / ("." + destination.filename().string() + ".tmp-" + suffix)).string();
        // 0666 lets the umask decide a new file's permissions, as for any
        // file the user creates.
        m_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temp = std::move(temp);
            break;
        }
        if (errno != EEXIST || attempt >= 100)
            Fail("Cannot create file", errno);
    }

    if (exists) {
        // Keep the replaced file's owner and permission bits where the system
        // lets us; a save is not refused for either.
        bool kept = true;
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
            kept = ::fchown(m_fd, existing.st_uid, existing.st_gid) == 0;
        kept = ::fchmod(m_fd, existing.st_mode & 07777) == 0 && kept;
        static_cast<void>(kept);
    }
}

TReplacingFile::~TReplacingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
}

void TReplacingFile::Fail(const char *what, int error) const
{
    throw EFileError(std::string(what) + " \"" + m_target + "\". " + SystemErrorText(error));
}

void TReplacingFile::WriteAt(const uint8_t *data, size_t count, uint64_t position)
{
    while (count > 0) {
        const ssize_t written = ::pwrite(m_fd, data, count, static_cast<off_t>(position));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot write file", errno);
        }
        if (written == 0)
            Fail("Cannot write file", ENOSPC);
        data += written;
        count -= static_cast<size_t>(written);
        position += static_cast<uint64_t>(written);
    }
}

void TReplacingFile::Flush()
{
    if (!m_buffer.empty())
        WriteAt(m_buffer.data(), m_buffer.size(), m_bufferStart);
    m_buffer.clear();
    m_bufferStart = m_pos;
}

void TReplacingFile::Write(const void *buffer, size_t count)
{
    if (count == 0)
        return;
    if (m_pos != m_bufferStart + m_buffer.size())
        Flush();
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    if (m_buffer.size() + count > BufferSize) {
        Flush();
        if (count >= BufferSize) {
            WriteAt(bytes, count, m_pos);
            m_pos += count;
            m_bufferStart = m_pos;
            m_size = std::max(m_size, m_pos);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    m_pos += count;
    m_size = std::max(m_size, m_pos);
}

void TReplacingFile::Seek(uint64_t position)
{
    Flush();
    m_pos = position;
    m_bufferStart = position;
}

void TReplacingFile::Commit()
{
    Flush();
    if (::fsync(m_fd) != 0)
        Fail("Cannot write file", errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        Fail("Cannot write file", errno);
    if (::rename(m_temp.c_str(), m_destination.c_str()) != 0)
        Fail("Cannot replace file", errno);
    m_temp.clear();
    // Make the rename itself durable; the file is already complete, so a
    // folder that cannot be synced is no reason to report a failure.
    const fs::path folder =
        fs::path(m_destination).has_parent_path() ? fs::path(m_destination).parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

void WriteFileReplacing(const std::string &path, const std::function<void(TStream &)> &write)
{
    TReplacingFile file(path);
    write(file);
    file.Commit();
}

void WriteFileReplacing(const std::string &path, std::span<const uint8_t> bytes)
{
    WriteFileReplacing(path, [&](TStream &stream) { stream.Write(bytes.data(), bytes.size()); });
}

} // namespace korvane
