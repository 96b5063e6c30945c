// SPDX-License-Identifier: MIT
#include "MixCrypto.h"

#include "BlowfishTables.h"

#include <algorithm>
#include <bit>
#include <string_view>

namespace korvane {

namespace {

// Provides the ciphers and the hash for archive headers and bodies: Blowfish, SHA-1, and the
// modular power that turns an 80-byte key source into a 56-byte Blowfish key and back.
// MixKeyFromSource and MixSourceFromKey run the same ModPower with the public and the private
// exponent. The key then goes to TBlowfish, whose constructor does the costly schedule once, after
// which blocks are processed without changing it. Blowfish and SHA-1 load their words big-endian,
// whereas the big numbers are little-endian, so the two conventions must not be mixed.
uint32_t LoadBig32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void StoreBig32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace

TBlowfish::TBlowfish(std::span<const uint8_t> key)
{
    std::copy(std::begin(blowfish::InitialP), std::end(blowfish::InitialP), m_p.begin());
    for (size_t s = 0; s < 4; ++s)
        std::copy(std::begin(blowfish::InitialS[s]), std::end(blowfish::InitialS[s]), m_s[s].begin());
    // Key bytes past the 56th are ignored. An empty key skips the mixing, which also avoids a
    // remainder by zero.
    const size_t length = std::min<size_t>(key.size(), 56);
    if (length > 0) {
        size_t k = 0;
        for (uint32_t &p : m_p) {
            uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                // The key repeats as often as needed: the 18 words take 72 bytes, so a 56-byte key
                // starts over after word 14 and its first 16 bytes are used twice.
                word = word << 8 | key[k];
                k = (k + 1) % length;
            }
            p ^= word;
        }
    }
    // One block is encrypted over and over, each result being the input of the next and replacing
    // two table words at once. The later encryptions depend on the words already replaced, so the
    // order, m_p first and then the boxes, is part of the algorithm.
    uint32_t left = 0, right = 0;
    for (size_t i = 0; i < m_p.size(); i += 2) {
        EncryptBlock(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto &box : m_s) {
        for (size_t i = 0; i < box.size(); i += 2) {
            EncryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

uint32_t TBlowfish::Round(uint32_t x) const
{
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void TBlowfish::EncryptBlock(uint32_t &left, uint32_t &right) const
{
    uint32_t l = left, r = right;
    // Two rounds per pass with the halves trading roles, which saves the swap between rounds. The
    // crossed assignment at the end accounts for the swaps left out.
    for (size_t i = 0; i < 16; i += 2) {
        l ^= m_p[i];
        r ^= Round(l);
        r ^= m_p[i + 1];
        l ^= Round(r);
    }
    l ^= m_p[16];
    r ^= m_p[17];
    left = r;
    right = l;
}

void TBlowfish::DecryptBlock(uint32_t &left, uint32_t &right) const
{
    uint32_t l = left, r = right;
    // The same network with the subkeys taken from 17 down to 0, which undoes EncryptBlock.
    for (size_t i = 17; i > 1; i -= 2) {
        l ^= m_p[i];
        r ^= Round(l);
        r ^= m_p[i - 1];
        l ^= Round(r);
    }
    l ^= m_p[1];
    r ^= m_p[0];
    left = r;
    right = l;
}

void TBlowfish::EncryptECB(std::span<uint8_t> data) const
{
    // Blocks are independent of each other. A tail shorter than 8 bytes stays untouched, so
    // callers pad the data beforehand.
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
        uint32_t l = LoadBig32(&data[i]), r = LoadBig32(&data[i + 4]);
        EncryptBlock(l, r);
        StoreBig32(&data[i], l);
        StoreBig32(&data[i + 4], r);
    }
}

void TBlowfish::DecryptECB(std::span<uint8_t> data) const
{
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
        uint32_t l = LoadBig32(&data[i]), r = LoadBig32(&data[i + 4]);
        DecryptBlock(l, r);
        StoreBig32(&data[i], l);
        StoreBig32(&data[i + 4], r);
    }
}

TSha1::TSha1() : m_h{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

void TSha1::Block(const uint8_t *block)
{
    std::array<uint32_t, 80> w{};
    for (size_t i = 0; i < 16; ++i)
        w[i] = LoadBig32(block + 4 * i);
    // Expands the 16 message words to 80, each from four earlier ones, so the loop has to run
    // upwards.
    for (size_t i = 16; i < 80; ++i)
        w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4];
    for (size_t i = 0; i < 80; ++i) {
        uint32_t f = 0, k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = t;
    }
    // The result is added to the previous state rather than replacing it, which chains the blocks
    // together.
    m_h[0] += a;
    m_h[1] += b;
    m_h[2] += c;
    m_h[3] += d;
    m_h[4] += e;
}

void TSha1::Update(std::span<const uint8_t> bytes)
{
    m_length += bytes.size();
    size_t i = 0;
    if (m_buffered > 0) {
        // Fills up a partial block left by an earlier call. If it still isn't full, the bytes just
        // wait in the buffer.
        const size_t take = std::min(bytes.size(), m_buffer.size() - m_buffered);
        std::copy_n(bytes.begin(), take, m_buffer.begin() + ptrdiff_t(m_buffered));
        m_buffered += take;
        i = take;
        if (m_buffered < m_buffer.size())
            return;
        Block(m_buffer.data());
        m_buffered = 0;
    }
    for (; i + 64 <= bytes.size(); i += 64)
        Block(bytes.data() + i);
    // Fewer than 64 bytes remain here, so m_buffered stays below 64 between calls. With 10
    // buffered and 100 new bytes, 54 complete a block and 46 are kept.
    std::copy(bytes.begin() + ptrdiff_t(i), bytes.end(), m_buffer.begin());
    m_buffered = bytes.size() - i;
}

TSha1Digest TSha1::Finish()
{
    // Taken before the padding goes through Update, which would add to m_length.
    const uint64_t bits = m_length * 8;
    std::array<uint8_t, 72> tail{};
    tail[0] = 0x80;
    // Pads so that the 8 length bytes end a block. With 3 bytes buffered pad is 53, and 3 + 53 + 8
    // = 64. With 56 buffered the length no longer fits, so pad is 64 and the total is 128; that is
    // also the longest tail, 72 bytes.
    const size_t pad = (m_buffered < 56 ? 56 : 120) - m_buffered;
    for (int i = 0; i < 8; ++i)
        tail[pad + size_t(i)] = uint8_t(bits >> (56 - 8 * i));
    Update(std::span<const uint8_t>(tail.data(), pad + 8));
    // The padding has changed m_h, so the object can't be continued or finished again.
    TSha1Digest digest{};
    for (size_t i = 0; i < 5; ++i)
        StoreBig32(&digest[4 * i], m_h[i]);
    return digest;
}

TSha1Digest Sha1(std::span<const uint8_t> bytes)
{
    TSha1 sha;
    sha.Update(bytes);
    return sha.Finish();
}

namespace {

// The modular arithmetic: numbers of 11 32-bit limbs, little-endian, one limb
// more than 320 bits so that doubling a number below the modulus can't
// overflow.
constexpr size_t Limbs = 11;
using TLimbs = std::array<uint32_t, Limbs>;

TLimbs FromBytes(const TKeyNumber &bytes)
{
    TLimbs limbs{};
    // Byte 5 lands in limb 1, bits 8 to 15. The 40 bytes fill limbs 0 to 9, and the top limb stays
    // zero as headroom.
    for (size_t i = 0; i < bytes.size(); ++i)
        limbs[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
    return limbs;
}

TKeyNumber ToBytes(const TLimbs &limbs)
{
    TKeyNumber bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(limbs[i / 4] >> (8 * (i % 4)));
    return bytes;
}

bool NotBelow(const TLimbs &a, const TLimbs &b)
{
    // Compares from the most significant limb, so the first difference decides; equal numbers
    // count as not below.
    for (size_t i = Limbs; i-- > 0;) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return true;
}

void Subtract(TLimbs &a, const TLimbs &b)
{
    uint64_t borrow = 0;
    for (size_t i = 0; i < Limbs; ++i) {
        // A negative difference wraps around in 64 bits and sets bit 32, which becomes the borrow.
        // Needs a not below b, as the last borrow is dropped.
        const uint64_t d = uint64_t(a[i]) - b[i] - borrow;
        a[i] = uint32_t(d);
        borrow = (d >> 32) & 1;
    }
}

void Add(TLimbs &a, const TLimbs &b)
{
    uint64_t carry = 0;
    for (size_t i = 0; i < Limbs; ++i) {
        const uint64_t s = uint64_t(a[i]) + b[i] + carry;
        a[i] = uint32_t(s);
        carry = s >> 32;
    }
}

void Double(TLimbs &a)
{
    // Runs from the top down so that a[i - 1] still has its old top bit when it is read.
    for (size_t i = Limbs; i-- > 1;)
        a[i] = a[i] << 1 | a[i - 1] >> 31;
    a[0] <<= 1;
}

int BitLength(const TLimbs &a)
{
    for (size_t i = Limbs; i-- > 0;) {
        if (a[i] != 0)
            return int(32 * i) + static_cast<int>(std::bit_width(a[i]));
    }
    return 0;
}

// a mod m by shifted subtraction; m not 0.
TLimbs Reduce(TLimbs a, const TLimbs &m)
{
    const int shift = BitLength(a) - BitLength(m);
    // Takes away m shifted left, from the highest useful shift down; at each step a is below twice
    // the shifted value, so one subtraction is enough. For 13 mod 5 the shift is 1: 13 - 10 = 3,
    // and 3 is below 5. A negative shift means a is already reduced.
    for (int s = shift; s >= 0; --s) {
        TLimbs shifted{};
        const size_t words = size_t(s) / 32, bits = size_t(s) % 32;
        for (size_t i = Limbs; i-- > words;) {
            uint64_t v = uint64_t(m[i - words]) << bits;
            // The test on bits matters because shifting a 32-bit limb by 32 is undefined.
            if (bits != 0 && i - words > 0)
                v |= m[i - words - 1] >> (32 - bits);
            shifted[i] = uint32_t(v);
        }
        if (NotBelow(a, shifted))
            Subtract(a, shifted);
    }
    return a;
}

// a * b mod m for a, b below m: doubling and adding over b's bits.
TLimbs MulMod(const TLimbs &a, const TLimbs &b, const TLimbs &m)
{
    TLimbs r{};
    // r stays below m after each step, so a single subtraction corrects a doubling or an addition.
    // For 3 * 5 mod 7 the bits 101 give 3, then 6, then 12 - 7 = 5 and 5 + 3 - 7 = 1.
    for (int bit = BitLength(b); bit-- > 0;) {
        Double(r);
        if (NotBelow(r, m))
            Subtract(r, m);
        if ((b[size_t(bit) / 32] >> (bit % 32)) & 1) {
            Add(r, a);
            if (NotBelow(r, m))
                Subtract(r, m);
        }
    }
    return r;
}

constexpr TKeyNumber KeyFromHex(std::string_view bigEndianHex)
{
    TKeyNumber number{};
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    size_t byte = 0;
    // Reads digit pairs from the end, so "0a56" gives byte 0 = 0x56 and byte 1 = 0x0a. Only digits
    // and lowercase letters are understood.
    for (size_t i = bigEndianHex.size(); i >= 2 && byte < number.size(); i -= 2, ++byte)
        number[byte] = uint8_t(digit(bigEndianHex[i - 2]) * 16 + digit(bigEndianHex[i - 1]));
    return number;
}

} // namespace

TKeyNumber ModPower(const TKeyNumber &base, std::span<const uint8_t> exponent, const TKeyNumber &modulus)
{
    const TLimbs m = FromBytes(modulus);
    const TLimbs b = Reduce(FromBytes(base), m);
    TLimbs one{};
    one[0] = 1;
    TLimbs r = Reduce(one, m);
    // Square and multiply from the highest exponent bit. The exponent is little-endian, so its
    // last byte comes first; leading zero bits only square the 1.
    for (size_t i = exponent.size(); i-- > 0;) {
        for (int bit = 7; bit >= 0; --bit) {
            r = MulMod(r, r, m);
            if ((exponent[i] >> bit) & 1)
                r = MulMod(r, b, m);
        }
    }
    return ToBytes(r);
}

const TKeyNumber &MixPublicModulus()
{
    static constexpr TKeyNumber modulus =
        KeyFromHex("51bcda086d39fce4565160d651713fa2e8aa54fa6682b04aabdd0e6af8b0c1e6d1fb4f3daa437f15");
    return modulus;
}

const TKeyNumber &MixPrivateExponent()
{
    static constexpr TKeyNumber exponent =
        KeyFromHex("0a5637bc99139c47c422c67c54105e5bdbd0aeae4ab4d4334358274e1bdf5706a1fbf4e682893081");
    return exponent;
}

std::array<uint8_t, 56> MixKeyFromSource(std::span<const uint8_t, 80> source)
{
    const uint8_t e[3] = {uint8_t(MixPublicExponent), uint8_t(MixPublicExponent >> 8),
                          uint8_t(MixPublicExponent >> 16)};
    std::array<uint8_t, 78> joined{};
    for (size_t half = 0; half < 2; ++half) {
        TKeyNumber part{};
        std::copy_n(source.begin() + ptrdiff_t(40 * half), 40, part.begin());
        const TKeyNumber result = ModPower(part, e, MixPublicModulus());
        // Each 40-byte half yields 39 bytes, the top one being dropped. The key is the first 56 of
        // the 78 joined bytes: 39 from the first half and 17 from the second.
        std::copy_n(result.begin(), 39, joined.begin() + ptrdiff_t(39 * half));
    }
    std::array<uint8_t, 56> key{};
    std::copy_n(joined.begin(), key.size(), key.begin());
    return key;
}

std::array<uint8_t, 80> MixSourceFromKey(std::span<const uint8_t, 56> key)
{
    std::array<uint8_t, 80> source{};
    // The inverse split, 39 + 17 = 56. A part of 39 bytes is below the 40-byte modulus, so the
    // power can be undone without loss; the rest of part stays zero.
    const size_t sizes[2] = {39, 17};
    size_t from = 0;
    for (size_t half = 0; half < 2; ++half) {
        TKeyNumber part{};
        std::copy_n(key.begin() + ptrdiff_t(from), sizes[half], part.begin());
        from += sizes[half];
        const TKeyNumber result = ModPower(part, MixPrivateExponent(), MixPublicModulus());
        std::copy(result.begin(), result.end(), source.begin() + ptrdiff_t(40 * half));
    }
    return source;
}

} // namespace korvane
