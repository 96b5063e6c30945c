// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace korvane {

// Little-endian field access for the file layouts.
inline uint16_t GetU16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU24(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}
inline uint32_t GetU32(const uint8_t *p)
{
    // The cast comes before the shift: a byte of 0x80 or more, promoted to int, would reach the
    // sign bit when moved up by 24.
    return GetU24(p) | (uint32_t(p[3]) << 24);
}
inline void PutU16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t *p, uint32_t v)
{
    // Low half first, so 0x12345678 is stored as 78 56 34 12.
    PutU16(p, static_cast<uint16_t>(v));
    PutU16(p + 2, static_cast<uint16_t>(v >> 16));
}

} // namespace korvane
