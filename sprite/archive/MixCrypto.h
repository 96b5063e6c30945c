// SPDX-License-Identifier: MIT
// The cryptography of the archive format, written out so that the browser
// build (which links no outside library) runs the same code: Blowfish in ECB
// mode, SHA-1, and the modular power on 320-bit numbers that turns an
// archive's key source into its Blowfish key. Small and portable; held
// against OpenSSL's libcrypto by the tests on random data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane {

// Blowfish with a key of 1 to 56 bytes (longer keys use their first 56).
// Blocks are 8 bytes, read as two big-endian 32-bit halves, as the cipher is
// defined.
class TBlowfish {
public:
    explicit TBlowfish(std::span<const uint8_t> key);

    void EncryptBlock(uint32_t &left, uint32_t &right) const;
    void DecryptBlock(uint32_t &left, uint32_t &right) const;
    // Every whole 8-byte block of data in place (ECB); a shorter tail is left
    // as it is.
    void EncryptECB(std::span<uint8_t> data) const;
    void DecryptECB(std::span<uint8_t> data) const;

private:
    uint32_t Round(uint32_t x) const;

    std::array<uint32_t, 18> m_p{};
    std::array<std::array<uint32_t, 256>, 4> m_s{};
};

using TSha1Digest = std::array<uint8_t, 20>;

// SHA-1, fed in pieces of any size.
class TSha1 {
public:
    TSha1();
    void Update(std::span<const uint8_t> bytes);
    // The digest of everything fed; the object is spent afterwards.
    TSha1Digest Finish();

private:
    void Block(const uint8_t *block);

    std::array<uint32_t, 5> m_h{};
    std::array<uint8_t, 64> m_buffer{};
    size_t m_buffered = 0;
    uint64_t m_length = 0;
};

TSha1Digest Sha1(std::span<const uint8_t> bytes);

// A number of the archive key format: 40 bytes, little-endian.
using TKeyNumber = std::array<uint8_t, 40>;

// base ^ exponent mod modulus, with exponent as little-endian bytes (any
// length). modulus must not be 0; base may be larger than modulus.
TKeyNumber ModPower(const TKeyNumber &base, std::span<const uint8_t> exponent, const TKeyNumber &modulus);

// The published key of the archive format: the public modulus (whose public
// exponent is 65537) and the matching private exponent, both as the games'
// key file holds them.
const TKeyNumber &MixPublicModulus();
const TKeyNumber &MixPrivateExponent();
inline constexpr uint32_t MixPublicExponent = 65537;

// The Blowfish key that an 80-byte key source stands for: each 40-byte half
// raised to the public exponent, the low 39 bytes of both results joined,
// the first 56 of those.
std::array<uint8_t, 56> MixKeyFromSource(std::span<const uint8_t, 80> source);
// The key source for a Blowfish key: the key split into 39 + 17 bytes, each
// raised to the private exponent. MixKeyFromSource gives key back.
std::array<uint8_t, 80> MixSourceFromKey(std::span<const uint8_t, 56> key);

} // namespace korvane
