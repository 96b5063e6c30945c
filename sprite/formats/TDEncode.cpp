// SPDX-License-Identifier: MIT
// LCW and XOR-delta encoding, and the writer of the TD/RA1 layout.
#include "TDEncode.h"

#include "ByteOrder.h"
#include "Errors.h"
#include "FileWrite.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace korvane {

namespace {

// ---------------------------------------------------------------------------
// LCW

constexpr size_t MaxLiteral = 63;       // 10cccccc
constexpr size_t MaxRelativeCount = 10; // 0cccpppp: 3 + 7
constexpr size_t MaxRelativeDistance = 4095;
constexpr size_t MaxShortAbsolute = 64; // 11cccccc with cccccc < 62: 3 + 61
// Positions are stored in 16 bits, so a source byte beyond 65535 can only be reached by a relative
// copy.
constexpr size_t MaxAbsolutePosition = 0xFFFF;
constexpr size_t MaxCount16 = 0xFFFF;
constexpr int HashBits = 15;
// Limits the candidates tried at each position; without it, data that repeats a few patterns would
// make the search time grow with the square of the size.
constexpr int ChainDepth = 96;

enum class TCommand { Literal, Fill, Relative, ShortAbsolute, LongAbsolute };

// One way to encode the bytes at a position. The default stands for a single literal that saves
// nothing, and Run() treats any Gain of 0 or less the same way.
struct TChoice {
    TCommand Kind = TCommand::Literal;
    size_t Length = 1;
    size_t From = 0; // source position of a copy
    int Gain = 0;    // bytes saved against literals
};

// Greedy LCW compressor with one step of lookahead. Run() walks the source, Best() finds the
// command that saves most at a position through hash chains of earlier positions, and bytes no
// command covers pile up until FlushLiterals() writes them. It only views the source, which must
// outlive it, and Run() moves the output out, so an encoder serves for one run.
class TLCWEncoder {
public:
    explicit TLCWEncoder(std::span<const uint8_t> source)
        : m_src(source), m_hashBits(HashBitsFor(source.size())), m_head(size_t(1) << m_hashBits, -1),
          m_prev(source.size(), -1)
    {
    }

    std::vector<uint8_t> Run()
    {
        size_t pos = 0, inserted = 0;
        size_t literalStart = 0;
        while (pos < m_src.size()) {
            // Enters all positions before pos, including those the last command covered, so that
            // later copies can start inside it.
            for (; inserted < pos; ++inserted)
                Insert(inserted);
            TChoice best = Best(pos);
            if (best.Gain > 0 && pos + 1 < m_src.size()) {
                // One step of lazy matching: a better command one byte later
                // is worth a literal now.
                Insert(pos);
                // Must move along with the Insert() above: entering pos twice would make
                // m_prev[pos] point to pos itself, and a chain search would spend its remaining
                // depth there.
                inserted = pos + 1;
                const TChoice next = Best(pos + 1);
                // The literal now costs a byte, so the later command must save at least two more:
                // with 3 saved here, a gain of 4 at the next byte is refused and 5 is taken.
                // Resetting best sends pos down the literal path below, and the next round
                // searches again.
                if (next.Gain > best.Gain + 1)
                    best = TChoice{};
            }
            if (best.Gain <= 0) {
                ++pos;
                continue;
            }
            // Pending literals go out before the command, since the decoder produces its output in
            // stream order.
            FlushLiterals(literalStart, pos);
            Emit(best, pos);
            pos += best.Length;
            literalStart = pos;
        }
        // Writes the literals left at the end. An empty source skips the loop and this call writes
        // nothing, which leaves only the end command.
        FlushLiterals(literalStart, pos);
        m_out.push_back(0x80); // end of data
        return std::move(m_out);
    }

private:
    // Mixes three bytes and keeps the top m_hashBits bits of the 32-bit product, so the result
    // always indexes m_head. Callers make sure that pos + 2 is inside the source.
    size_t Hash(size_t pos) const
    {
        const uint32_t v = uint32_t(m_src[pos]) | (uint32_t(m_src[pos + 1]) << 8) | (uint32_t(m_src[pos + 2]) << 16);
        return (v * 2654435761u) >> (32 - m_hashBits);
    }

    // About one hash bucket a source byte, at most 2^HashBits: small frames
    // (most TD/RA1 frames hold a few hundred bytes) don't pay for filling a
    // table made for large ones.
    static int HashBitsFor(size_t size)
    {
        // Starts at 256 buckets: 300 source bytes give 9 bits (512 buckets), and from 16385 bytes
        // on it is the full 15.
        int bits = 8;
        while (bits < HashBits && (size_t(1) << bits) < size)
            ++bits;
        return bits;
    }

    void Insert(size_t pos)
    {
        // The last two positions have no three bytes to hash and are left out of the chains.
        if (pos + 2 >= m_src.size())
            return;
        const size_t h = Hash(pos);
        // The new position becomes the head and links to the former one, so a chain runs from the
        // newest position to the oldest and ends at -1.
        m_prev[pos] = m_head[h];
        m_head[h] = static_cast<int32_t>(pos);
    }

    // How many bytes from pos on (at most limit) equal those from from on;
    // eight at a time, the first difference found from the lowest differing
    // bit (the words are read in little-endian order).
    size_t MatchLength(size_t from, size_t pos, size_t limit) const
    {
        const uint8_t *a = m_src.data() + from;
        const uint8_t *b = m_src.data() + pos;
        size_t n = 0;
        for (; n + 8 <= limit; n += 8) {
            const uint64_t x = GetU64LE(a + n), y = GetU64LE(b + n);
            // Shifting by 3 turns the bit number into a byte number: a lowest differing bit of 17
            // means two equal bytes, so the length is n + 2.
            if (x != y)
                return n + static_cast<size_t>(std::countr_zero(x ^ y) >> 3);
        }
        while (n < limit && a[n] == b[n])
            ++n;
        return n;
    }

    static uint64_t GetU64LE(const uint8_t *p)
    {
        // memcpy allows any alignment; the swap on big-endian machines keeps the first byte in
        // memory in the lowest bits, which the bit counts of the callers rely on.
        uint64_t v = 0;
        std::memcpy(&v, p, sizeof v);
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        return v;
    }

    // The cheapest command that takes a copy of length (up to) len from a
    // source at from.
    static TChoice CopyChoice(size_t from, size_t pos, size_t len)
    {
        TChoice c;
        c.From = from;
        const bool relative = pos - from <= MaxRelativeDistance;
        const bool absolute = from <= MaxAbsolutePosition;
        // The gain is the length less the command's size: 5 bytes for a long absolute copy, 3 for
        // a short one, 2 for a relative one. A match of 65 thus saves 60 as a long copy, and one
        // of 64 saves 61 as a short one.
        if (absolute && len > MaxShortAbsolute) {
            c.Kind = TCommand::LongAbsolute;
            c.Length = std::min(len, MaxCount16);
            c.Gain = static_cast<int>(c.Length) - 5;
        } else if (absolute && (len > MaxRelativeCount || !relative)) {
            // A match of 11 saves 8 here, as much as a relative copy of its first 10 bytes, but it
            // covers one byte more.
            c.Kind = TCommand::ShortAbsolute;
            c.Length = len;
            c.Gain = static_cast<int>(len) - 3;
        } else if (relative) {
            // Also taken for long matches whose source lies beyond 64 KiB. The length is then cut
            // to 10, and the rest of the match is left to the next search.
            c.Kind = TCommand::Relative;
            c.Length = std::min(len, MaxRelativeCount);
            c.Gain = static_cast<int>(c.Length) - 2;
        } else {
            c.Gain = 0;
        }
        return c;
    }

    // On equal gain the longer command wins, as it leaves fewer bytes to encode.
    static bool Better(const TChoice &a, const TChoice &b)
    {
        return a.Gain > b.Gain || (a.Gain == b.Gain && a.Length > b.Length);
    }

    // Compares a fill with copies from earlier positions in the same hash bucket, newest first.
    // All positions before pos must be inserted, or matches are missed. The result may have a Gain
    // of 0, which means a literal.
    TChoice Best(size_t pos) const
    {
        TChoice best;
        const size_t limit = std::min(m_src.size() - pos, MaxCount16);
        const size_t run = RunLength(pos, limit);
        // A fill takes 4 bytes, so a run of 4 saves nothing and 5 is the first that pays.
        if (run >= 5) {
            best.Kind = TCommand::Fill;
            best.Length = run;
            best.Gain = static_cast<int>(run) - 4;
        }
        // Hash() needs three bytes; nearer the end only a default choice can come back.
        if (pos + 2 >= m_src.size())
            return best;
        int depth = ChainDepth;
        for (int32_t cand = m_head[Hash(pos)]; cand >= 0 && depth-- > 0; cand = m_prev[static_cast<size_t>(cand)]) {
            const auto from = static_cast<size_t>(cand);
            if (from >= pos)
                continue;
            // Neither kind of copy reaches this source. The search goes on instead of stopping,
            // because older positions in the chain may lie below 64 KiB, where an absolute copy
            // works again.
            if (pos - from > MaxRelativeDistance && from > MaxAbsolutePosition)
                continue;
            // A copy of 4 or more bytes shorter than the best so far saves
            // less than it (every command saves at least its length - 5,
            // none more than its length - 2): one byte tells.
            if (best.Length >= 4 && m_src[from + best.Length - 4] != m_src[pos + best.Length - 4])
                continue;
            // The match may run past pos into bytes the copy itself produces: for a repeating
            // "abc", a source 3 bytes back can match far more than 3 bytes. The decoder must
            // therefore copy forward byte by byte.
            const size_t len = MatchLength(from, pos, limit);
            // Different triples can share a bucket, so a candidate may match in no byte at all; 3
            // is also the shortest copy the commands can hold.
            if (len < 3)
                continue;
            const TChoice c = CopyChoice(from, pos, len);
            if (Better(c, best))
                best = c;
            // No other candidate can cover more than limit bytes.
            if (best.Length == limit)
                break;
        }
        return best;
    }

    // Counts the bytes from pos on that equal the first one. limit must be at least 1, as the
    // first byte is counted without a look at it.
    size_t RunLength(size_t pos, size_t limit) const
    {
        const uint8_t *p = m_src.data() + pos;
        // The product repeats the byte in all eight places of the word: 0x2A becomes
        // 0x2A2A2A2A2A2A2A2A.
        const uint64_t repeated = uint64_t(p[0]) * 0x0101010101010101ull;
        size_t n = 1;
        for (; n + 8 <= limit; n += 8) {
            const uint64_t x = GetU64LE(p + n);
            if (x != repeated)
                return n + static_cast<size_t>(std::countr_zero(x ^ repeated) >> 3);
        }
        while (n < limit && p[n] == p[0])
            ++n;
        return n;
    }

    // Splits a stretch into commands of at most 63 bytes, so 100 literals become 63 and 37. An
    // empty range writes nothing; this matters, as a count of 0 would give 0x80, the end command.
    void FlushLiterals(size_t from, size_t to)
    {
        while (from < to) {
            const size_t n = std::min(to - from, MaxLiteral);
            m_out.push_back(static_cast<uint8_t>(0x80 | n));
            m_out.insert(m_out.end(), m_src.begin() + static_cast<ptrdiff_t>(from),
                         m_src.begin() + static_cast<ptrdiff_t>(from + n));
            from += n;
        }
    }

    void Put16(size_t v)
    {
        m_out.push_back(static_cast<uint8_t>(v));
        m_out.push_back(static_cast<uint8_t>(v >> 8));
    }

    // Writes one command, with 16-bit values low byte first. Best() keeps lengths and positions
    // within the ranges of their fields, so nothing is cut off here.
    void Emit(const TChoice &c, size_t pos)
    {
        switch (c.Kind) {
        case TCommand::Fill:
            m_out.push_back(0xFE);
            Put16(c.Length);
            m_out.push_back(m_src[pos]);
            break;
        case TCommand::Relative: {
            // The 12-bit distance is split over two bytes: length 5 at distance 300 (0x12C) gives
            // 0x21 0x2C. At most 0x7F results for the first byte, so its top bit stays clear and
            // marks the command as relative.
            const size_t distance = pos - c.From;
            m_out.push_back(static_cast<uint8_t>(((c.Length - 3) << 4) | (distance >> 8)));
            m_out.push_back(static_cast<uint8_t>(distance));
            break;
        }
        case TCommand::ShortAbsolute:
            // Length 64 gives 0xFD, the highest value used here; 0xFE and 0xFF belong to the fill
            // and the long copy.
            m_out.push_back(static_cast<uint8_t>(0xC0 | (c.Length - 3)));
            Put16(c.From);
            break;
        case TCommand::LongAbsolute:
            m_out.push_back(0xFF);
            Put16(c.Length);
            Put16(c.From);
            break;
        // Literals are written by FlushLiterals(); Run() calls this method only for a choice with
        // a gain, which is never a literal.
        case TCommand::Literal:
            break;
        }
    }

    std::span<const uint8_t> m_src;
    // Declared before m_head, whose initializer uses it; members are initialized in order of
    // declaration.
    int m_hashBits;
    // Newest position for each hash value, -1 when there is none.
    std::vector<int32_t> m_head;
    // For each source position, the one before it with the same hash, or -1.
    std::vector<int32_t> m_prev;
    std::vector<uint8_t> m_out;
};

// ---------------------------------------------------------------------------
// XOR delta

constexpr size_t MaxShortCount = 127;   // 0x01..0x7F and 0x81..0xFF
constexpr size_t MaxShortFill = 255;    // 0x00 n v
constexpr size_t MaxLongSkip = 0x7FFF;  // 0x80 w, bit 15 clear
constexpr size_t MaxLongCount = 0x3FFF; // 0x80 w, bits 15 (and 14) set

// Writes XOR-delta commands, splitting counts that exceed a command's field. A count of 0 writes
// nothing, so callers may pass empty stretches. Finish() adds the end command and moves the output
// out, so it comes last and once.
class TDeltaWriter {
public:
    void Skip(size_t n)
    {
        while (n > 0) {
            if (n <= MaxShortCount) {
                m_out.push_back(static_cast<uint8_t>(0x80 | n));
                return;
            }
            // A skip of 200 becomes 0x80 0xC8 0x00. k is at least 1 here, so the word is never 0,
            // which would end the data.
            const size_t k = std::min(n, MaxLongSkip);
            Long(k);
            n -= k;
        }
    }

    void Fill(size_t n, uint8_t value)
    {
        while (n > 0) {
            if (n <= MaxShortFill) {
                m_out.insert(m_out.end(), {0x00, static_cast<uint8_t>(n), value});
                return;
            }
            const size_t k = std::min(n, MaxLongCount);
            // Bits 15 and 14 mark a long fill: 300 bytes give the word 0xC12C, stored as 0x80 0x2C
            // 0xC1 and then the value.
            Long(0xC000 | k);
            m_out.push_back(value);
            n -= k;
        }
    }

    void Bytes(const uint8_t *data, size_t n)
    {
        while (n > 0) {
            // Capped at 14 bits because bit 14 must stay clear: with it set, the word would mean a
            // fill.
            const size_t k = std::min(n, MaxLongCount);
            if (k <= MaxShortCount)
                m_out.push_back(static_cast<uint8_t>(k));
            else
                Long(0x8000 | k);
            m_out.insert(m_out.end(), data, data + k);
            data += k;
            n -= k;
        }
    }

    std::vector<uint8_t> Finish()
    {
        Long(0); // end of data
        return std::move(m_out);
    }

private:
    void Long(size_t word)
    {
        m_out.push_back(0x80);
        m_out.push_back(static_cast<uint8_t>(word));
        m_out.push_back(static_cast<uint8_t>(word >> 8));
    }

    std::vector<uint8_t> m_out;
};

// Length of the run of equal values that starts at pos, at least 1; pos must be inside v.
size_t CountEqual(const std::vector<uint8_t> &v, size_t pos)
{
    size_t n = 1;
    while (pos + n < v.size() && v[pos + n] == v[pos])
        ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Layout

std::vector<uint8_t> FramePixels(const TSHP &sprite, int index)
{
    // No limit is needed here, as CheckWritable() has already held the canvas against the
    // caller's.
    return sprite.CanvasPixels(index, UINT64_MAX);
}

// The encoder works on whole canvases: the frame, the key frame, the previous
// frame, their XOR and the match search's tables of the LCW encoder.
constexpr uint64_t EncoderCanvases = 8;

void CheckWritable(const TSHP &sprite, uint64_t pixelLimit = DefaultPixelMemoryLimit)
{
    // Comes first, so that the casts to unsigned further down only see positive sides.
    if (sprite.FrameCount() == 0 || sprite.Width <= 0 || sprite.Height <= 0)
        throw ESpriteError("The sprite has no frames or no canvas to write.");
    if (sprite.FrameCount() > 0xFFFF)
        throw ESpriteError("The sprite has " + std::to_string(sprite.FrameCount()) +
                           " frames; the TD/RA1 layout holds at most 65535.");
    if (sprite.Width > 0xFFFF || sprite.Height > 0xFFFF)
        throw ESpriteError("The canvas of " + std::to_string(sprite.Width) + " x " + std::to_string(sprite.Height) +
                           " is too large for the TD/RA1 layout, whose sides end at 65535.");
    // Widened before multiplying: two sides of 65535 would overflow an int.
    const uint64_t canvas = uint64_t(sprite.Width) * uint64_t(sprite.Height);
    // Dividing the limit avoids an overflow that multiplying the canvas by 8 could cause. A limit
    // of 64 MiB allows canvases of up to 8388608 pixels.
    if (canvas > pixelLimit / EncoderCanvases)
        throw EMemoryLimit("Cannot write a canvas of " + std::to_string(sprite.Width) + " x " +
                           std::to_string(sprite.Height) +
                           " pixels in the TD/RA1 layout: its encoder needs more than the limit of " +
                           std::to_string(pixelLimit >> 20) + " MiB of pixel memory");
}

// Each frame's data in the given formats (chosen here when formats is empty).
struct TEncodedFrames {
    // Both lists have one element per frame, in frame order.
    std::vector<TTDFrameFormat> Formats;
    std::vector<std::vector<uint8_t>> Data;
};

// Encodes the frames in order, keeping the latest key frame and the previous frame as references
// for deltas. A given format list must have passed CheckFormats() first: it is indexed by frame,
// and a delta needs its reference to exist.
TEncodedFrames EncodeFrames(const TSHP &sprite, std::span<const TTDFrameFormat> formats)
{
    const int count = sprite.FrameCount();
    TEncodedFrames result;
    result.Formats.reserve(static_cast<size_t>(count));
    result.Data.reserve(static_cast<size_t>(count));
    std::vector<uint8_t> key, previous;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> pixels = FramePixels(sprite, i);
        TTDFrameFormat format = tdKey;
        std::vector<uint8_t> data;
        if (formats.empty()) {
            // Encodes the frame in each possible way and keeps the smallest result. The
            // comparisons are strict, so on a tie the key frame wins over both deltas, and the
            // delta against the key frame over the one against the previous frame.
            data = LCWEncode(pixels);
            if (i > 0) {
                std::vector<uint8_t> againstKey = XORDeltaEncode(key, pixels);
                std::vector<uint8_t> againstPrevious = XORDeltaEncode(previous, pixels);
                if (againstKey.size() < data.size()) {
                    data = std::move(againstKey);
                    format = tdDeltaKey;
                }
                if (againstPrevious.size() < data.size()) {
                    data = std::move(againstPrevious);
                    format = tdDeltaPrevious;
                }
            }
        } else {
            format = formats[static_cast<size_t>(i)];
            switch (format) {
            case tdKey:
                data = LCWEncode(pixels);
                break;
            case tdDeltaKey:
                data = XORDeltaEncode(key, pixels);
                break;
            case tdDeltaPrevious:
                data = XORDeltaEncode(previous, pixels);
                break;
            }
        }
        // The key is copied before pixels is moved into previous. Only key frames replace it,
        // whereas every frame becomes the next one's previous.
        if (format == tdKey)
            key = pixels;
        previous = std::move(pixels);
        result.Formats.push_back(format);
        result.Data.push_back(std::move(data));
    }
    return result;
}

// An empty list passes, as it asks EncodeFrames() to choose. Otherwise frame 0 must be a key
// frame, which also lets WriteTDLayout() look at entry i - 1 for a delta against the previous
// frame.
void CheckFormats(std::span<const TTDFrameFormat> formats, int count)
{
    if (formats.empty())
        return;
    if (formats.size() != static_cast<size_t>(count))
        throw ESpriteError("The frame formats do not match the frame count.");
    bool haveKey = false;
    for (size_t i = 0; i < formats.size(); ++i) {
        const TTDFrameFormat f = formats[i];
        if (f != tdKey && f != tdDeltaKey && f != tdDeltaPrevious)
            throw ESpriteError("Unknown TD/RA1 frame format.");
        if ((i == 0 && f != tdKey) || (f == tdDeltaKey && !haveKey))
            throw ESpriteError("A delta frame has no frame to apply to.");
        haveKey = haveKey || f == tdKey;
    }
}

} // namespace

std::vector<uint8_t> LCWEncode(std::span<const uint8_t> source)
{
    return TLCWEncoder(source).Run();
}

// Turns the XOR of both frames into skips for zeros, fills for longer runs and literals for the
// rest. For example, 200 zeros, four times 7, then 1 and 2 give 80 C8 00, 00 04 07, 02 01 02 and
// the end 80 00 00 (hex).
std::vector<uint8_t> XORDeltaEncode(std::span<const uint8_t> reference, std::span<const uint8_t> target)
{
    if (reference.size() != target.size())
        throw ESpriteError("XORDeltaEncode - the frames differ in size");
    std::vector<uint8_t> x(target.size());
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = reference[i] ^ target[i];

    TDeltaWriter out;
    std::vector<uint8_t> literal;
    // Called before each skip or fill to keep the commands in order; with no literal pending it
    // writes nothing.
    auto flush = [&] {
        out.Bytes(literal.data(), literal.size());
        literal.clear();
    };
    size_t i = 0;
    while (i < x.size()) {
        const size_t run = CountEqual(x, i);
        if (x[i] == 0) {
            // A single unchanged byte between changed ones is cheaper inside
            // the literal than as a skip plus a new literal command.
            if (run == 1 && !literal.empty() && i + 1 < x.size()) {
                // For 5 0 7 this gives 03 05 00 07, 4 bytes, where a skip would need 5: 01 05 81
                // 01 07.
                literal.push_back(0);
            } else {
                flush();
                out.Skip(run);
            }
        } else if (run >= 4 || (run == 3 && literal.empty())) {
            // A short fill takes 3 bytes. Three equal values inside an open literal also take 3,
            // and breaking it up could cost another count byte, so only a run of 4 or more
            // interrupts one.
            flush();
            out.Fill(run, x[i]);
        } else {
            literal.insert(literal.end(), run, x[i]);
        }
        i += run;
    }
    flush();
    return out.Finish();
}

void CheckWritableTD(const TSHP &sprite, uint64_t pixelLimit)
{
    CheckWritable(sprite, pixelLimit);
}

// Encodes the whole sprite and keeps only the formats, so it costs as much time as writing. A
// sprite without frames gives an empty list instead of an error.
std::vector<TTDFrameFormat> ChooseTDFrameFormats(const TSHP &sprite, uint64_t pixelLimit)
{
    if (sprite.FrameCount() == 0)
        return {};
    CheckWritable(sprite, pixelLimit);
    return EncodeFrames(sprite, {}).Formats;
}

void WriteTDLayout(const TSHP &sprite, TStream &stream, std::span<const TTDFrameFormat> formats, uint64_t pixelLimit)
{
    CheckWritable(sprite, pixelLimit);
    const int count = sprite.FrameCount();
    CheckFormats(formats, count);
    // Everything is encoded before the first write, because the table ahead of the data needs each
    // frame's size.
    const TEncodedFrames frames = EncodeFrames(sprite, formats);

    const size_t tableSize = (static_cast<size_t>(count) + 2) * TDEntrySize;
    uint64_t fileSize = TDHeaderSize + tableSize;
    size_t largest = 0;
    for (const std::vector<uint8_t> &data : frames.Data) {
        fileSize += data.size();
        largest = std::max(largest, data.size());
    }
    // Also makes sure that the offsets below fit their 32-bit type.
    if (fileSize >= TDMaxFileSize)
        throw ESpriteError("The frames take " + std::to_string(fileSize) +
                           " bytes; a TD/RA1 file must stay below 16 MiB (16777216 bytes).");

    // Header: count, two unused words, the canvas, the largest frame's data
    // size (a decoder's scratch size), flags 0.
    std::vector<uint8_t> head(TDHeaderSize + tableSize, 0);
    TTDHeader header;
    header.Count = static_cast<uint16_t>(count);
    header.Width = static_cast<uint16_t>(sprite.Width);
    header.Height = static_cast<uint16_t>(sprite.Height);
    // The field has 16 bits, so a larger size is stored as 65535.
    header.Largest = static_cast<uint16_t>(std::min<size_t>(largest, 0xFFFF));
    StoreTDHeader(header, head);
    const std::span<uint8_t> table = std::span<uint8_t>(head).subspan(TDHeaderSize);

    // Offset entries: data offset and format; a delta also names the data
    // offset and format of the frame it applies to.
    std::vector<uint32_t> offsets(static_cast<size_t>(count));
    // Offsets count from the start of the header, not from the start of the stream, should writing
    // begin elsewhere.
    auto offset = static_cast<uint32_t>(TDHeaderSize + tableSize);
    // Valid from the start, as frame 0 is always a key frame. It has to follow the same rule as
    // key in EncodeFrames(), or a delta would name a frame it was not made from.
    size_t lastKey = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = offset;
        offset += static_cast<uint32_t>(frames.Data[i].size());
        TTDEntry entry;
        entry.Offset = offsets[i];
        entry.Format = frames.Formats[i];
        if (entry.Format == tdDeltaKey) {
            entry.ReferenceOffset = offsets[lastKey];
            entry.ReferenceFormat = tdKey;
        } else if (entry.Format == tdDeltaPrevious) {
            entry.ReferenceOffset = offsets[i - 1];
            entry.ReferenceFormat = frames.Formats[i - 1];
        }
        StoreTDEntry(entry, TDEntrySlot(table, i));
        if (entry.Format == tdKey)
            lastKey = i;
    }
    // The entry after the last frame holds the file size; the one after it
    // stays zero.
    TTDEntry sizeEntry;
    sizeEntry.Offset = static_cast<uint32_t>(fileSize);
    StoreTDEntry(sizeEntry, TDEntrySlot(table, static_cast<size_t>(count)));

    // The layout checks are all done by now, so a refused sprite leaves the stream untouched. The
    // data must follow in frame order without gaps to match the offsets.
    stream.Write(head.data(), head.size());
    for (const std::vector<uint8_t> &data : frames.Data)
        stream.Write(data.data(), data.size());
}

void SaveTDLayoutFile(const TSHP &sprite, const std::string &path, std::span<const TTDFrameFormat> formats,
                      uint64_t pixelLimit)
{
    // Refuse a sprite the layout cannot hold before any file exists.
    CheckWritable(sprite, pixelLimit);
    CheckFormats(formats, sprite.FrameCount());
    // The file size is known only after encoding, so that refusal comes from inside the callback,
    // before the stream receives a byte.
    WriteFileReplacing(path, [&](TStream &stream) { WriteTDLayout(sprite, stream, formats, pixelLimit); });
}

} // namespace korvane
