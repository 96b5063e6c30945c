// SPDX-License-Identifier: MIT
// korvane-cli's standard output: a stream buffer over a file descriptor that
// keeps the system's reason of the first failed write, so that a full disk or
// a closed pipe behind standard output is reported instead of lost.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace korvane::cli {

class TDescriptorBuffer final : public std::streambuf {
public:
    // Writes to fd, which the buffer does not own until Close().
    explicit TDescriptorBuffer(int fd);
    ~TDescriptorBuffer() override;
    TDescriptorBuffer(const TDescriptorBuffer &) = delete;
    TDescriptorBuffer &operator=(const TDescriptorBuffer &) = delete;

    // Writes out what is buffered and closes the descriptor. Returns "" when
    // every write and the close succeeded, else the system's text of the
    // first failure ("No space left on device"). After a failure further
    // output is dropped.
    std::string Close();

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char *data, std::streamsize count) override;

private:
    bool WriteOut(const char *data, size_t count);
    bool Drain();

    int m_fd;
    bool m_closed = false;
    int m_error = 0;
    std::vector<char> m_buffer;
};

} // namespace korvane::cli
