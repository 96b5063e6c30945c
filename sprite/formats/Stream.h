// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// A seekable byte stream. Read() returns how many bytes it delivered (fewer at
// the end of the data, never an error); Write() throws EFileError when it
// cannot write everything. Positions are byte offsets from the start.
class TStream {
public:
    virtual ~TStream() = default;
    virtual size_t Read(void *buffer, size_t count) = 0;
    virtual void Write(const void *buffer, size_t count) = 0;
    virtual uint64_t Position() const = 0;
    virtual void Seek(uint64_t position) = 0;
    virtual uint64_t Size() const = 0;

    // Reads everything from the current position to the end.
    std::vector<uint8_t> ReadRemainder();
    // All of the stream's bytes when they are in memory, so that a reader can
    // decode them where they are instead of copying them first; empty for a
    // stream that reads from elsewhere. Valid until the stream is changed.
    virtual std::span<const uint8_t> Memory() const { return {}; }
};

// A file opened for reading or created for writing. The constructor throws
// EFileError naming the file and the system's reason when it cannot open it.
class TFileStream : public TStream {
public:
    enum class Mode { Read, Create };
    TFileStream(const std::string &path, Mode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;

    size_t Read(void *buffer, size_t count) override;
    void Write(const void *buffer, size_t count) override;
    uint64_t Position() const override;
    void Seek(uint64_t position) override;
    uint64_t Size() const override;

    // Flushes and closes; throws EFileError when buffered data cannot be written.
    void Close();
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
    std::FILE *m_file = nullptr;
    uint64_t m_size = 0;
};

// A stream over memory. Built from bytes it is readable (and writable, growing
// as needed); Data() gives everything written so far.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::span<const uint8_t> bytes) : m_data(bytes.begin(), bytes.end()) {}
    explicit TMemoryStream(std::vector<uint8_t> bytes) : m_data(std::move(bytes)) {}

    size_t Read(void *buffer, size_t count) override;
    void Write(const void *buffer, size_t count) override;
    uint64_t Position() const override { return m_pos; }
    void Seek(uint64_t position) override { m_pos = position; }
    uint64_t Size() const override { return m_data.size(); }

    std::span<const uint8_t> Memory() const override { return m_data; }

    const std::vector<uint8_t> &Data() const { return m_data; }
    std::vector<uint8_t> &Data() { return m_data; }

private:
    std::vector<uint8_t> m_data;
    uint64_t m_pos = 0;
};

// A read-only stream over bytes that stay the caller's (no copy); they must
// outlive the stream. Write() throws EFileError.
class TByteViewStream : public TStream {
public:
    explicit TByteViewStream(std::span<const uint8_t> bytes) : m_data(bytes) {}

    size_t Read(void *buffer, size_t count) override;
    void Write(const void *buffer, size_t count) override;
    uint64_t Position() const override { return m_pos; }
    void Seek(uint64_t position) override { m_pos = position; }
    uint64_t Size() const override { return m_data.size(); }
    std::span<const uint8_t> Memory() const override { return m_data; }

private:
    std::span<const uint8_t> m_data;
    uint64_t m_pos = 0;
};

// Reads a whole file; EFileError naming the file and the system's reason
// when it cannot be opened or read.
std::vector<uint8_t> ReadFileBytes(const std::string &path);

// Reads and formats the system's reason for the last failed call (errno).
std::string SystemErrorText(int error);

} // namespace korvane
