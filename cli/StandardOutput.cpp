// SPDX-License-Identifier: MIT
#include "StandardOutput.h"

#include "Stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane::cli {

namespace {
// Collects a stream's output in a fixed block and passes it to a file descriptor. The stream
// buffer's entry points lead to Drain and WriteOut, which share the first error: once it is set,
// no more is written, and Close returns its text.
constexpr size_t BufferSize = size_t(1) << 16;
}

TDescriptorBuffer::TDescriptorBuffer(int fd) : m_fd(fd), m_buffer(BufferSize)
{
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

// Writes out the rest but leaves the descriptor open, and a failure here goes unreported; call
// Close to learn of it.
TDescriptorBuffer::~TDescriptorBuffer()
{
    if (!m_closed)
        Drain();
}

bool TDescriptorBuffer::WriteOut(const char *data, size_t count)
{
    if (m_error != 0)
        return false;
    while (count > 0) {
        // A write may take only a part: if 4096 of 65536 bytes are accepted, the loop goes on with
        // the other 61440.
        const ssize_t n = ::write(m_fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool TDescriptorBuffer::Drain()
{
    const auto pending = static_cast<size_t>(pptr() - pbase());
    // The count is taken first because setp moves the write position back to the start. Bytes
    // whose write fails are dropped, not tried again.
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return pending == 0 || WriteOut(m_buffer.data(), pending);
}

TDescriptorBuffer::int_type TDescriptorBuffer::overflow(int_type c)
{
    if (!Drain())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int TDescriptorBuffer::sync()
{
    return Drain() ? 0 : -1;
}

std::streamsize TDescriptorBuffer::xsputn(const char *data, std::streamsize count)
{
    const auto size = static_cast<size_t>(count);
    // Large blocks (a converted sprite) go straight out after what is buffered.
    if (size >= m_buffer.size()) {
        if (!Drain() || !WriteOut(data, size))
            return 0;
        return count;
    }
    // A block that gets here is smaller than the buffer, so it fits once the buffer is drained.
    if (static_cast<size_t>(epptr() - pptr()) < size && !Drain())
        return 0;
    std::memcpy(pptr(), data, size);
    pbump(static_cast<int>(size));
    return count;
}

std::string TDescriptorBuffer::Close()
{
    if (!m_closed) {
        Drain();
        m_closed = true;
        // An earlier write error is kept in preference to one from closing.
        if (::close(m_fd) != 0 && m_error == 0 && errno != EINTR)
            m_error = errno;
    }
    return m_error == 0 ? std::string() : SystemErrorText(m_error);
}

} // namespace korvane::cli
