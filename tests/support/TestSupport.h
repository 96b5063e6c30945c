// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// Little-endian byte builder for hand-made sprite files.
class TBytes {
public:
    TBytes &U8(uint8_t v);
    TBytes &U16(uint16_t v);
    TBytes &U24(uint32_t v);
    TBytes &U32(uint32_t v);
    TBytes &Raw(std::initializer_list<uint8_t> bytes);
    TBytes &Raw(const std::vector<uint8_t> &bytes);
    TBytes &Zeros(size_t n);
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t> &Data() const { return m_bytes; }
    std::vector<uint8_t> &Data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The corpus folder from KORVANE_CORPUS, when it exists.
std::optional<std::string> CorpusDir();

std::string Sha256Hex(const uint8_t *data, size_t size);

// A fresh folder below the system's temporary folder, removed on destruction.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir &) = delete;
    TTempDir &operator=(const TTempDir &) = delete;
    const std::string &Path() const { return m_path; }
    std::string File(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> ReadBytes(const std::string &path);

// Loads bytes through LoadFromStream.
void LoadBytes(TSHP &sprite, const std::vector<uint8_t> &bytes);
