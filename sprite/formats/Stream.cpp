// SPDX-License-Identifier: MIT
#include "Stream.h"

#include "Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace korvane {

// Byte streams over a file, an owned memory buffer or a borrowed view of bytes, plus a helper that
// reads a whole file. The two memory readers clamp a request to what is left and advance their own
// position, while the file stream leaves the position to stdio and tracks only its size. File
// failures are thrown as EFileError with the system's reason. A file writer ends with Close(), the
// only step that reports a failed final flush.
std::string SystemErrorText(int error)
{
    return std::strerror(error);
}

std::vector<uint8_t> TStream::ReadRemainder()
{
    const uint64_t pos = Position();
    const uint64_t size = Size();
    std::vector<uint8_t> bytes;
    // Without this check, a position past the end would make size - pos wrap to a huge unsigned
    // count.
    if (pos >= size)
        return bytes;
    bytes.resize(size - pos);
    // Read() may deliver fewer bytes than asked for, so the second resize cuts off the unfilled
    // tail.
    bytes.resize(Read(bytes.data(), bytes.size()));
    return bytes;
}

TFileStream::TFileStream(const std::string &path, Mode mode) : m_path(path)
{
    m_file = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "wb");
    if (!m_file) {
        // errno is saved first, since building the message allocates memory and may change it.
        const int error = errno;
        throw EFileError(std::string(mode == Mode::Read ? "Cannot open file \"" : "Cannot create file \"") + path +
                         "\". " + SystemErrorText(error));
    }
    // The size is measured once by seeking to the end; the seek back lets the first Read() start
    // at byte 0. In Create mode the size starts at 0 and grows in Write().
    if (mode == Mode::Read) {
        if (std::fseek(m_file, 0, SEEK_END) == 0) {
            const long end = std::ftell(m_file);
            m_size = end > 0 ? static_cast<uint64_t>(end) : 0;
        }
        std::fseek(m_file, 0, SEEK_SET);
    }
}

TFileStream::~TFileStream()
{
    // A failed close goes unreported here, because a destructor must not throw.
    if (m_file)
        std::fclose(m_file);
}

size_t TFileStream::Read(void *buffer, size_t count)
{
    if (count == 0)
        return 0;
    return std::fread(buffer, 1, count, m_file);
}

void TFileStream::Write(const void *buffer, size_t count)
{
    if (count == 0)
        return;
    if (std::fwrite(buffer, 1, count, m_file) != count) {
        const int error = errno;
        throw EFileError("Cannot write file \"" + m_path + "\". " + SystemErrorText(error));
    }
    // The maximum keeps the size when a write after a Seek() back ends before the old end.
    m_size = std::max(m_size, Position());
}

uint64_t TFileStream::Position() const
{
    const long pos = std::ftell(m_file);
    return pos > 0 ? static_cast<uint64_t>(pos) : 0;
}

void TFileStream::Seek(uint64_t position)
{
    if (std::fseek(m_file, static_cast<long>(position), SEEK_SET) != 0) {
        const int error = errno;
        throw EFileError("Cannot seek in file \"" + m_path + "\". " + SystemErrorText(error));
    }
}

uint64_t TFileStream::Size() const
{
    return m_size;
}

void TFileStream::Close()
{
    if (!m_file)
        return;
    std::FILE *file = m_file;
    // Cleared before anything can throw, so the destructor never closes the file a second time.
    m_file = nullptr;
    const bool flushed = std::fflush(file) == 0;
    // Each errno is taken right after its call, and the flush error wins because it came first.
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!flushed || !closed)
        throw EFileError("Cannot write file \"" + m_path + "\". " +
                         SystemErrorText(!flushed ? flushError : closeError));
}

size_t TMemoryStream::Read(void *buffer, size_t count)
{
    if (m_pos >= m_data.size() || count == 0)
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_data.size() - m_pos));
    std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return n;
}

size_t TByteViewStream::Read(void *buffer, size_t count)
{
    if (m_pos >= m_data.size() || count == 0)
        return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_data.size() - m_pos));
    std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return n;
}

void TByteViewStream::Write(const void *, size_t)
{
    throw EFileError("Cannot write to a read-only stream of bytes");
}

void TMemoryStream::Write(const void *buffer, size_t count)
{
    if (count == 0)
        return;
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    if (m_pos == m_data.size()) {
        // Appending: no zero fill before the copy.
        m_data.insert(m_data.end(), bytes, bytes + count);
    } else {
        // After a Seek() past the end, the resize fills the gap with zeros: with 4 bytes held,
        // position 6 and count 2, the buffer grows to 8 and bytes 4 and 5 are zero.
        if (m_pos + count > m_data.size())
            m_data.resize(m_pos + count);
        std::memcpy(m_data.data() + m_pos, bytes, count);
    }
    m_pos += count;
}

std::vector<uint8_t> ReadFileBytes(const std::string &path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw EFileError("Cannot open file \"" + path + "\". " + SystemErrorText(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    // Reading until nothing arrives needs no size up front; ferror() then tells a read error from
    // the end of the file.
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    if (std::ferror(file.get()))
        throw EFileError("Cannot read file \"" + path + "\". " + SystemErrorText(errno));
    return bytes;
}

} // namespace korvane
