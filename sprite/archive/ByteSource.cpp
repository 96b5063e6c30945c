// SPDX-License-Identifier: MIT
#include "ByteSource.h"

#include "Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane {

// Delivers bytes from a position in a file or in memory, and presents a range of either as a
// stream. ReadRange and TRangeStream clamp the request to what their range holds and leave the
// reading to the source's ReadAt. Reads that meet the end come back short instead of failing, so
// callers who need an exact count must compare sizes.
std::vector<uint8_t> TByteSource::ReadRange(uint64_t position, size_t count) const
{
    const uint64_t size = Size();
    // Tested before subtracting, since a position past the end would wrap to a huge unsigned
    // number.
    const uint64_t available = position < size ? size - position : 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(count, available)));
    bytes.resize(ReadAt(position, bytes.data(), bytes.size()));
    return bytes;
}

TFileSource::TFileSource(const std::string &path) : m_path(path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw EFileError("Cannot open \"" + path + "\". " + SystemErrorText(errno));
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        const bool regular = S_ISREG(info.st_mode);
        ::close(m_fd);
        // The destructor doesn't run when a constructor throws, so the descriptor has to be closed
        // here.
        m_fd = -1;
        throw EFileError("Cannot read \"" + path + "\". " +
                         (regular ? SystemErrorText(error) : std::string("It is not a regular file.")));
    }
    m_size = static_cast<uint64_t>(info.st_size);
}

TFileSource::~TFileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t TFileSource::ReadAt(uint64_t position, void *buffer, size_t count) const
{
    size_t done = 0;
    auto *out = static_cast<uint8_t *>(buffer);
    while (done < count) {
        // pread takes its own offset and leaves the descriptor's alone, so concurrent reads don't
        // disturb each other. It may deliver less than asked, hence the loop.
        const ssize_t n = ::pread(m_fd, out + done, count - done, static_cast<off_t>(position + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFileError("Cannot read \"" + m_path + "\". " + SystemErrorText(errno));
        }
        // End of file, also reached when the file has shrunk since m_size was taken.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t TMemorySource::ReadAt(uint64_t position, void *buffer, size_t count) const
{
    if (position >= m_bytes.size())
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_bytes.size() - position));
    if (n > 0)
        std::memcpy(buffer, m_bytes.data() + position, n);
    return n;
}

TRangeStream::TRangeStream(const TByteSource &source, uint64_t start, uint64_t size)
    : m_source(source), m_start(start), m_size(size)
{
}

size_t TRangeStream::Read(void *buffer, size_t count)
{
    if (m_pos >= m_size)
        return 0;
    // With size 10 and position 8, a request for 5 becomes 2, so a read never runs into the
    // neighbouring entry.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_size - m_pos));
    const size_t got = m_source.ReadAt(m_start + m_pos, buffer, n);
    m_pos += got;
    return got;
}

void TRangeStream::Write(const void *, size_t)
{
    throw EFileError("An archive entry is read in place and cannot be written.");
}

} // namespace korvane
