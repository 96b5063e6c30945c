// SPDX-License-Identifier: MIT
// Positioned reads: what the archive reader works on. An archive's entries
// are byte ranges of one source; nothing is read until it is asked for.
#pragma once

#include "Stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// Bytes that can be read at any position, from any thread at once.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads up to count bytes at position; returns how many were delivered
    // (fewer only at the end). EFileError when the read fails.
    virtual size_t ReadAt(uint64_t position, void *buffer, size_t count) const = 0;

    // Exactly count bytes at position, or fewer when the source ends first.
    std::vector<uint8_t> ReadRange(uint64_t position, size_t count) const;
};

// A file opened for reading; its size is taken when it is opened. The
// constructor throws EFileError naming the file and the reason.
class TFileSource : public TByteSource {
public:
    explicit TFileSource(const std::string &path);
    ~TFileSource() override;
    TFileSource(const TFileSource &) = delete;
    TFileSource &operator=(const TFileSource &) = delete;

    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t position, void *buffer, size_t count) const override;
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    uint64_t m_size = 0;
};

// Bytes in memory; the caller keeps them alive.
class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t Size() const override { return m_bytes.size(); }
    size_t ReadAt(uint64_t position, void *buffer, size_t count) const override;

private:
    std::span<const uint8_t> m_bytes;
};

// A read-only stream over size bytes of a source from start, so that the
// file tests and readers of the format level read an entry in place.
class TRangeStream : public TStream {
public:
    TRangeStream(const TByteSource &source, uint64_t start, uint64_t size);
    size_t Read(void *buffer, size_t count) override;
    // Throws EFileError: the stream only reads.
    void Write(const void *buffer, size_t count) override;
    uint64_t Position() const override { return m_pos; }
    void Seek(uint64_t position) override { m_pos = position; }
    uint64_t Size() const override { return m_size; }

private:
    const TByteSource &m_source;
    uint64_t m_start, m_size, m_pos = 0;
};

} // namespace korvane
