// SPDX-License-Identifier: MIT
#include "Aseprite.h"

#include "Errors.h"
#include "FileWrite.h"
#include "Stream.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace korvane {

namespace {

constexpr uint16_t FileMagic = 0xA5E0;
constexpr uint16_t FrameMagic = 0xF1FA;
constexpr size_t HeaderSize = 128;
constexpr size_t FrameHeaderSize = 16;
constexpr size_t ChunkHeaderSize = 6;

constexpr uint16_t ChunkOldPalette = 0x0004;
constexpr uint16_t ChunkOldPalette64 = 0x0011;
constexpr uint16_t ChunkLayer = 0x2004;
constexpr uint16_t ChunkCel = 0x2005;
constexpr uint16_t ChunkPalette = 0x2019;
constexpr uint16_t ChunkUserData = 0x2020;

constexpr uint16_t CelRaw = 0;
constexpr uint16_t CelLinked = 1;
constexpr uint16_t CelCompressed = 2;
constexpr uint16_t CelTilemap = 3;

// Deflate makes at most 1032 bytes of one byte of its stream (RFC 1951's
// longest match of 258 bytes from a two-bit code, four codes a byte): a cel
// claiming more pixels than that of its data can't be whole.
constexpr uint64_t LargestInflateRatio = 1032;

// Reads little-endian fields inside [Begin, End) of the file's bytes; every
// read past End fails with the file's name and the byte.
class TReader {
public:
    // Nothing is checked here: the caller must give begin <= end <= bytes.size(). The name is held
    // by reference and has to outlive the reader.
    TReader(std::span<const uint8_t> bytes, const std::string &name, size_t begin, size_t end)
        : m_bytes(bytes), m_name(name), m_pos(begin), m_end(end)
    {
    }

    // Reports the current position, which lies after the field just read; callers that want the
    // start of a structure named pass its offset to the other overload.
    [[noreturn]] void Fail(const std::string &reason) const { Fail(reason, m_pos); }
    [[noreturn]] void Fail(const std::string &reason, size_t at) const
    {
        throw ESpriteError(m_name + " is not an Aseprite file Korvane can read: " + reason + " (byte " +
                           std::to_string(at) + ")");
    }

    // A reader of the next bytes up to end, which must lie inside this one's.
    TReader Part(size_t end) const
    {
        // end is an offset in the whole file, not a length. This reader does not move: whoever
        // takes a part must skip over it afterwards, as ReadFrame does.
        if (end < m_pos || end > m_end)
            Fail("a part claims to end at byte " + std::to_string(end) + ", outside its holder's " +
                 std::to_string(m_end));
        return TReader(m_bytes, m_name, m_pos, end);
    }
    size_t Pos() const { return m_pos; }
    size_t End() const { return m_end; }
    size_t Left() const { return m_end - m_pos; }
    // Compares with what is left instead of adding count to the position, so a huge count from the
    // file can't wrap round and pass. The other reads go through this check before they touch a
    // byte.
    void Need(size_t count, const char *what) const
    {
        if (count > Left())
            Fail(std::string(what) + " is cut short: " + std::to_string(count) + " bytes needed, " +
                 std::to_string(Left()) + " left");
    }
    void Skip(size_t count, const char *what)
    {
        Need(count, what);
        m_pos += count;
    }
    uint8_t U8(const char *what)
    {
        Need(1, what);
        return m_bytes[m_pos++];
    }
    uint16_t U16(const char *what)
    {
        Need(2, what);
        // The low byte comes first: the bytes E0 A5 give 0xA5E0.
        const auto v = static_cast<uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    int16_t S16(const char *what) { return static_cast<int16_t>(U16(what)); }
    uint32_t U32(const char *what)
    {
        // The low half is read in a statement of its own because C++ leaves the order of two calls
        // within one expression open, and each call moves the position.
        const uint32_t low = U16(what);
        return low | (uint32_t(U16(what)) << 16);
    }
    std::string String(const char *what)
    {
        const uint16_t length = U16(what);
        Need(length, what);
        std::string text(reinterpret_cast<const char *>(m_bytes.data() + m_pos), length);
        m_pos += length;
        return text;
    }
    // The result points into the file's bytes without copying them, so it is valid only as long as
    // they are.
    std::span<const uint8_t> Bytes(size_t count, const char *what)
    {
        Need(count, what);
        const std::span<const uint8_t> part = m_bytes.subspan(m_pos, count);
        m_pos += count;
        return part;
    }

private:
    std::span<const uint8_t> m_bytes;
    const std::string &m_name;
    size_t m_pos;
    size_t m_end;
};

// What the chunk readers share over all frames of one file. ReadAseprite creates it, ReadFrame
// passes it on, and the palette choice is made only after the last frame.
struct TReadState {
    TAseDocument Document;
    uint64_t PixelLimit = 0;
    // Pixel bytes of the raw and compressed cels so far, held against PixelLimit. Linked cels add
    // nothing, as they share their target's pixels.
    uint64_t PixelBytes = 0;
    bool NewPalette = false;
    // Kept apart from the document's palette: ReadAseprite takes it over only when no new palette
    // chunk turned up in any frame, so the order of the two kinds doesn't matter.
    std::array<TAseColour, 256> OldPalette{};
    int OldPaletteSize = 0;
    // The chunk read last: a user data chunk belongs to it.
    uint16_t LastChunk = 0;
};

void ReadNewPalette(TReader &r, TReadState &state)
{
    const uint32_t size = r.U32("the palette chunk");
    const uint32_t first = r.U32("the palette chunk");
    const uint32_t last = r.U32("the palette chunk");
    r.Skip(8, "the palette chunk");
    // Has to come before the entry count is worked out: with first above last the unsigned
    // subtraction would wrap to a huge number.
    if (first > last || last >= size)
        r.Fail("the palette chunk changes entries " + std::to_string(first) + " to " + std::to_string(last) +
               " of a palette of " + std::to_string(size));
    // Each entry takes 6 bytes at least.
    if (uint64_t(last - first + 1) * 6 > r.Left())
        r.Fail("the palette chunk's " + std::to_string(uint64_t(last) - first + 1) + " entries don't fit it");
    TAseDocument &d = state.Document;
    for (uint64_t i = first; i <= last; ++i) {
        const uint16_t flags = r.U16("a palette entry");
        TAseColour colour;
        colour.R = r.U8("a palette entry");
        colour.G = r.U8("a palette entry");
        colour.B = r.U8("a palette entry");
        colour.A = r.U8("a palette entry");
        if (flags & 1)
            r.String("a palette entry's name");
        // Entries past 255 are still read in full, since the next entry starts where this one
        // ends, but they are not stored.
        if (i < 256)
            d.Palette[i] = colour;
    }
    // The size grows and never shrinks, up to 256: a chunk for 16 entries after one for 64 leaves
    // 64, and one for 300 gives 256. A later chunk may change only part of the palette, and the
    // other entries keep their colours.
    d.PaletteSize = static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(size, uint32_t(d.PaletteSize)), 256));
    state.NewPalette = true;
}

void ReadOldPalette(TReader &r, TReadState &state, bool sixBit)
{
    const uint16_t packets = r.U16("the old palette chunk");
    int index = 0;
    for (uint16_t p = 0; p < packets; ++p) {
        // The skip counts from where the last packet ended, not from 0. Skip 2 with 3 colours
        // fills 2 to 4 and leaves index at 5; a following skip of 5 starts at 10.
        index += r.U8("an old palette packet");
        int count = r.U8("an old palette packet");
        // A byte can't hold 256, so 0 stands for a full palette.
        if (count == 0)
            count = 256;
        r.Need(size_t(count) * 3, "an old palette packet");
        for (int k = 0; k < count; ++k, ++index) {
            TAseColour colour;
            colour.R = r.U8("an old palette colour");
            colour.G = r.U8("an old palette colour");
            colour.B = r.U8("an old palette colour");
            // Repeating the top bits at the bottom reaches the whole range: 63 becomes 252 | 3 =
            // 255, 32 becomes 128 | 2 = 130, and 0 stays 0.
            if (sixBit) {
                // 0 to 63, widened as the format's old readers did.
                colour.R = static_cast<uint8_t>((colour.R & 63) << 2 | (colour.R & 63) >> 4);
                colour.G = static_cast<uint8_t>((colour.G & 63) << 2 | (colour.G & 63) >> 4);
                colour.B = static_cast<uint8_t>((colour.B & 63) << 2 | (colour.B & 63) >> 4);
            }
            // Colours past 255 are read and dropped. The size is one more than the highest entry
            // set, so entries skipped on the way count and keep their default value.
            if (index < 256) {
                state.OldPalette[size_t(index)] = colour;
                state.OldPaletteSize = std::max(state.OldPaletteSize, index + 1);
            }
        }
    }
}

// A layer's place in Layers is the number its cels refer to, so every layer is appended in file
// order, groups included. Fields after the name are left unread; ReadFrame steps over the rest of
// the chunk.
void ReadLayer(TReader &r, TReadState &state)
{
    TAseLayer layer;
    layer.Flags = r.U16("a layer chunk");
    layer.Type = r.U16("a layer chunk");
    layer.ChildLevel = r.U16("a layer chunk");
    r.Skip(4, "a layer chunk"); // default width and height, ignored
    layer.BlendMode = r.U16("a layer chunk");
    layer.Opacity = r.U8("a layer chunk");
    r.Skip(3, "a layer chunk");
    layer.Name = r.String("a layer's name");
    if (layer.Type > AseLayerTilemap)
        r.Fail("layer " + std::to_string(state.Document.Layers.size()) + " is of the unknown type " +
               std::to_string(layer.Type));
    // Cels store their layer in 16 bits, which bounds the layers that can be addressed.
    if (state.Document.Layers.size() >= 0xFFFF)
        r.Fail("more than 65535 layers");
    state.Document.Layers.push_back(std::move(layer));
}

// Makes exactly size bytes or fails. ReadCel has by then checked size against the data's length
// and the pixel limit, so the buffer allocated here is bounded.
std::vector<uint8_t> Inflate(TReader &r, std::span<const uint8_t> data, size_t size)
{
    std::vector<uint8_t> pixels(size);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw EMemoryLimit("Not enough memory to inflate a cel.");
    // zlib's input pointer may be declared without const, hence the cast; inflate only reads
    // through it.
    z.next_in = const_cast<Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = pixels.data();
    z.avail_out = static_cast<uInt>(size);
    // The whole output buffer is offered at once, so one call does. A stream with more to give
    // ends in Z_BUF_ERROR with the buffer full, which the test below accepts.
    const int status = inflate(&z, Z_FINISH);
    // avail_out counts down as bytes are written, so what is missing from size was made. Taken
    // before anything is thrown, so that inflateEnd can free zlib's state on either outcome.
    const size_t made = size - z.avail_out;
    inflateEnd(&z);
    // Data beyond the pixels (or a stream that would go on) is ignored, as
    // long as every pixel was made.
    if (made != size || (status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK))
        r.Fail("a cel's zlib data " +
               std::string(made != size ? "makes " + std::to_string(made) + " of its " + std::to_string(size) + " bytes"
                                        : "is damaged"));
    return pixels;
}

void ReadCel(TReader &r, TReadState &state, int frameIndex)
{
    TAseDocument &d = state.Document;
    // The part begins after the chunk's 6-byte header, so errors given this offset point to the
    // first byte of the cel's own fields.
    const size_t chunkStart = r.Pos();
    TAseCel cel;
    cel.Layer = r.U16("a cel chunk");
    cel.X = r.S16("a cel chunk");
    cel.Y = r.S16("a cel chunk");
    cel.Opacity = r.U8("a cel chunk");
    const uint16_t type = r.U16("a cel chunk");
    cel.ZIndex = r.S16("a cel chunk");
    r.Skip(5, "a cel chunk");
    // Layers only count once their chunk has been read, so a cel has to come after its layer in
    // the file.
    if (static_cast<size_t>(cel.Layer) >= d.Layers.size())
        r.Fail("a cel of layer " + std::to_string(cel.Layer) + ", but there are " + std::to_string(d.Layers.size()) +
                   " layers",
               chunkStart);
    if (type == CelLinked) {
        const uint16_t link = r.U16("a linked cel");
        // Frames holds the frames read so far and the current one, so a link to an earlier frame
        // is always a valid index. The rule also rules out circles of links.
        if (link >= frameIndex)
            r.Fail("a cel of frame " + std::to_string(frameIndex) + " links to frame " + std::to_string(link) +
                       ", not an earlier one",
                   chunkStart);
        const std::vector<TAseCel> &cels = d.Frames[link].Cels;
        const auto target =
            std::find_if(cels.begin(), cels.end(), [&](const TAseCel &c) { return c.Layer == cel.Layer; });
        if (target == cels.end())
            r.Fail("a cel of frame " + std::to_string(frameIndex) + " links to frame " + std::to_string(link) +
                       ", which has no cel of layer " + std::to_string(cel.Layer),
                   chunkStart);
        // Size and pixels come from the target, while position, opacity and z-index stay those
        // read from this cel. If the target was a link itself, it already holds real pixels, so
        // chains need no following.
        cel.Width = target->Width;
        cel.Height = target->Height;
        // Shares the pixel buffer; it is const, so neither cel can change the other's picture.
        cel.Pixels = target->Pixels;
    } else if (type == CelRaw || type == CelCompressed) {
        cel.Width = r.U16("a cel's size");
        cel.Height = r.U16("a cel's size");
        // Worked out in 64 bits: 65535 x 65535 RGBA pixels take 17,179,344,900 bytes, more than 32
        // bits hold.
        const uint64_t size = uint64_t(cel.Width) * cel.Height * AseBytesPerPixel(d.Mode);
        if (type == CelRaw && size > r.Left())
            r.Fail("a raw cel of " + std::to_string(cel.Width) + " x " + std::to_string(cel.Height) +
                       " pixels holds only " + std::to_string(r.Left()) + " bytes",
                   chunkStart);
        // Stops a tiny chunk from demanding a huge buffer. With 10 bytes left the most accepted is
        // 10 * 1032 + 64 = 10384 bytes of pixels.
        if (type == CelCompressed && size > r.Left() * LargestInflateRatio + 64)
            r.Fail("a compressed cel of " + std::to_string(cel.Width) + " x " + std::to_string(cel.Height) +
                       " pixels can't come from " + std::to_string(r.Left()) + " bytes",
                   chunkStart);
        // Checked before any pixel memory is allocated, and against the sum over all cels, so many
        // moderate cels are stopped as well as a single huge one.
        if (state.PixelBytes + size > state.PixelLimit)
            throw EMemoryLimit("The cels need more than the limit of " + std::to_string(state.PixelLimit) +
                               " bytes of pixel memory.");
        state.PixelBytes += size;
        // Takes the rest of the chunk. A raw cel then uses only its first size bytes, and anything
        // after them is ignored.
        const std::span<const uint8_t> data = r.Bytes(r.Left(), "a cel's pixels");
        if (type == CelRaw)
            cel.Pixels = std::make_shared<const std::vector<uint8_t>>(data.begin(),
                                                                      data.begin() + static_cast<std::ptrdiff_t>(size));
        else
            cel.Pixels = std::make_shared<const std::vector<uint8_t>>(Inflate(r, data, size));
    } else if (type == CelTilemap) {
        r.Fail("tilemap cels are not supported", chunkStart);
    } else {
        r.Fail("a cel of the unknown type " + std::to_string(type), chunkStart);
    }
    // Looked up again through the document: ReadFrame has already appended this frame, so the
    // index is valid even for its first cel.
    std::vector<TAseCel> &cels = d.Frames[size_t(frameIndex)].Cels;
    // A second cel of one layer in a frame replaces the first.
    std::erase_if(cels, [&](const TAseCel &c) { return c.Layer == cel.Layer; });
    cels.push_back(std::move(cel));
}

void ReadUserData(TReader &r, TReadState &state, int frameIndex)
{
    // Only the sprite's own user data (after the first frame's palette) is
    // kept; the user data of layers, cels and tags is skipped.
    if (frameIndex != 0 || state.LastChunk != ChunkPalette)
        return;
    // Only the text, marked by bit 0, is read. Whatever else the chunk holds is passed over by
    // ReadFrame.
    const uint32_t flags = r.U32("a user data chunk");
    if (flags & 1)
        state.Document.SpriteUserText = r.String("a user data text");
}

// Reads one frame and leaves the file reader exactly at the start of the next. Each chunk gets a
// reader bounded to its own bytes, so a bad length inside one can't spill into its neighbour.
void ReadFrame(TReader &file, TReadState &state, int frameIndex)
{
    const size_t frameStart = file.Pos();
    const uint32_t frameBytes = file.U32("a frame header");
    // The length counts its own 4 bytes, which are already read, hence the - 4. The test for less
    // than 16 comes first so that this subtraction can't wrap.
    if (frameBytes < FrameHeaderSize || frameBytes - 4 > file.Left())
        file.Fail("frame " + std::to_string(frameIndex) + " claims " + std::to_string(frameBytes) + " bytes, " +
                      std::to_string(file.Left() + 4) + " are left",
                  frameStart);
    if (file.U16("a frame header") != FrameMagic)
        file.Fail("frame " + std::to_string(frameIndex) + " lacks the frame magic number 0xF1FA", frameStart);
    const uint16_t oldChunks = file.U16("a frame header");
    const uint16_t duration = file.U16("a frame header");
    file.Skip(2, "a frame header");
    const uint32_t newChunks = file.U32("a frame header");
    // The 32-bit count wins when it is set; a file that leaves it 0 has only the 16-bit one.
    const uint32_t chunks = newChunks != 0 ? newChunks : oldChunks;
    const size_t end = frameStart + frameBytes;
    // Every chunk has a 6-byte header, so 1000 chunks need at least 6000 bytes. A false count
    // fails here, before any chunk is read.
    if (uint64_t(chunks) * ChunkHeaderSize > end - file.Pos())
        file.Fail("frame " + std::to_string(frameIndex) + " claims " + std::to_string(chunks) + " chunks in " +
                      std::to_string(end - file.Pos()) + " bytes",
                  frameStart);
    TAseFrame frame;
    frame.Duration = duration; // 0: the header's speed
    // Appended before the chunks are read because ReadCel stores its cels in Frames[frameIndex].
    state.Document.Frames.push_back(std::move(frame));
    for (uint32_t c = 0; c < chunks; ++c) {
        const size_t chunkStart = file.Pos();
        // The chunk's header itself must lie inside the frame: end - Pos()
        // below is only meaningful then.
        if (chunkStart > end || end - chunkStart < ChunkHeaderSize)
            file.Fail("frame " + std::to_string(frameIndex) + " ends inside the header of its chunk " +
                          std::to_string(c),
                      chunkStart);
        const uint32_t size = file.U32("a chunk header");
        const uint16_t type = file.U16("a chunk header");
        // The size includes the 6-byte header already read. Anything smaller would make the
        // subtraction wrap and the loop step backwards.
        if (size < ChunkHeaderSize || size - ChunkHeaderSize > end - file.Pos())
            file.Fail("a chunk of " + std::to_string(size) + " bytes in a frame with " +
                          std::to_string(end - chunkStart) + " left",
                      chunkStart);
        // Starts after the header and ends with the chunk, so in the readers below Left() means
        // the rest of this chunk, not of the file.
        TReader chunk = file.Part(chunkStart + size);
        switch (type) {
        case ChunkPalette:
            ReadNewPalette(chunk, state);
            break;
        case ChunkOldPalette:
        case ChunkOldPalette64:
            ReadOldPalette(chunk, state, type == ChunkOldPalette64);
            break;
        case ChunkLayer:
            ReadLayer(chunk, state);
            break;
        case ChunkCel:
            ReadCel(chunk, state, frameIndex);
            break;
        case ChunkUserData:
            ReadUserData(chunk, state, frameIndex);
            break;
        default:
            break; // cel extras, colour profiles, tags, slices, ...: nothing a sprite keeps
        }
        // Set for chunk types that are skipped too: user data after a tag, say, must not be taken
        // for the user data of an earlier palette.
        state.LastChunk = type;
        // The chunk's reader moved only its own position, so the whole body is skipped here. That
        // is why the readers above may stop before a chunk's end.
        file.Skip(chunkStart + size - file.Pos(), "a chunk");
    }
    // Bytes of the frame after its chunks are skipped.
    file.Skip(end - file.Pos(), "a frame");
}

void PutU16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t> &out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void PutZeros(std::vector<uint8_t> &out, size_t count)
{
    out.insert(out.end(), count, 0);
}

void PutString(std::vector<uint8_t> &out, const std::string &text)
{
    // The length field has 16 bits, so longer text is cut to its first 65535 bytes and the length
    // written matches what follows.
    const size_t length = std::min<size_t>(text.size(), 0xFFFF);
    PutU16(out, static_cast<uint32_t>(length));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Overwrites four bytes already in the buffer, low byte first. Used for sizes known only once
// their contents are written, so the place must have been reserved with PutU32 or PutZeros.
void SetU32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out[at + size_t(k)] = static_cast<uint8_t>(v >> (8 * k));
}

// A chunk: its size and type, then what body writes; the size filled in
// after.
template <typename Body> void PutChunk(std::vector<uint8_t> &out, uint16_t type, Body body)
{
    // An offset and not a pointer, because body appends to out and may move its memory. The size
    // counts from here, so it includes the 6-byte header, as ReadFrame expects.
    const size_t start = out.size();
    PutU32(out, 0);
    PutU16(out, type);
    body();
    SetU32(out, start, static_cast<uint32_t>(out.size() - start));
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t> &pixels)
{
    // compressBound gives the worst case, so the buffer can't be too small. compress2 then lowers
    // size to the bytes really used, and the resize cuts off the rest.
    uLongf size = compressBound(static_cast<uLong>(pixels.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, pixels.data(), static_cast<uLong>(pixels.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw EMemoryLimit("Not enough memory to compress a cel.");
    out.resize(size);
    return out;
}

} // namespace

int AseBytesPerPixel(TAseColourMode mode)
{
    return mode == TAseColourMode::RGBA ? 4 : mode == TAseColourMode::Grayscale ? 2 : 1;
}

bool HasAsepriteSignature(std::span<const uint8_t> bytes)
{
    // Tests only the magic number behind the 4-byte file size, E0 then A5. A match says nothing
    // about the rest, which ReadAseprite checks.
    return bytes.size() >= 6 && bytes[4] == (FileMagic & 0xFF) && bytes[5] == (FileMagic >> 8);
}

TAseDocument ReadAseprite(std::span<const uint8_t> bytes, const std::string &name, uint64_t pixelLimit)
{
    // Made before the length is tested so that Fail can already name the file in the message.
    TReader header(bytes, name, 0, bytes.size());
    if (bytes.size() < HeaderSize)
        header.Fail("it is " + std::to_string(bytes.size()) + " bytes, shorter than the 128-byte header");
    const uint32_t fileSize = header.U32("the header");
    if (header.U16("the header") != FileMagic)
        header.Fail("the header lacks the magic number 0xA5E0", 4);
    // The given size may be smaller than the data but not larger. Frames are read only up to it,
    // so extra bytes at the end are ignored.
    if (fileSize < HeaderSize || fileSize > bytes.size())
        header.Fail("the header gives the file size " + std::to_string(fileSize) + ", but it is " +
                        std::to_string(bytes.size()) + " bytes",
                    0);
    TReadState state;
    state.PixelLimit = pixelLimit;
    TAseDocument &d = state.Document;
    const uint16_t frames = header.U16("the header");
    d.Width = header.U16("the header");
    d.Height = header.U16("the header");
    const uint16_t depth = header.U16("the header");
    const uint32_t flags = header.U32("the header");
    const uint16_t speed = header.U16("the header");
    header.Skip(8, "the header");
    d.TransparentIndex = header.U8("the header");
    // Has to precede the cast to TAseColourMode below, as the mode's value is the depth in bits
    // and a cast would accept any number.
    if (depth != 8 && depth != 16 && depth != 32)
        header.Fail("the colour depth is " + std::to_string(depth) + " bits, not 8, 16 or 32", 12);
    if (frames == 0 || d.Width == 0 || d.Height == 0)
        header.Fail("the header gives " + std::to_string(frames) + " frames of " + std::to_string(d.Width) + " x " +
                        std::to_string(d.Height) + " pixels",
                    6);
    d.Mode = static_cast<TAseColourMode>(depth);
    d.LayerOpacityValid = (flags & 1) != 0;
    // The transparent index has a meaning only for indexed pixels; clearing it keeps a stray value
    // in other files out of the document.
    if (d.Mode != TAseColourMode::Indexed)
        d.TransparentIndex = 0;
    // Every frame needs its 16-byte header.
    if (uint64_t(frames) * FrameHeaderSize > fileSize - HeaderSize)
        header.Fail("the header gives " + std::to_string(frames) + " frames, more than " + std::to_string(fileSize) +
                        " bytes hold",
                    6);
    // Done after the check above, so the count reserved is one the file has room for.
    d.Frames.reserve(frames);
    TReader file(bytes, name, HeaderSize, fileSize);
    for (int f = 0; f < frames; ++f)
        ReadFrame(file, state, f);
    // Frames without a duration of their own (files of the first version)
    // take the header's speed.
    for (TAseFrame &frame : d.Frames)
        if (frame.Duration == 0)
            frame.Duration = speed > 0 ? speed : 100;
    if (!state.NewPalette && state.OldPaletteSize > 0) {
        d.Palette = state.OldPalette;
        d.PaletteSize = state.OldPaletteSize;
    }
    return d;
}

TAseDocument LoadAsepriteFile(const std::string &path, uint64_t pixelLimit)
{
    // The deleter closes the file on each way out, the exceptions below included; it isn't called
    // when the open failed.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw EFileError("Cannot open file \"" + path + "\". " + SystemErrorText(errno));
    // Read in pieces up to the largest file accepted, so that a FIFO or a
    // huge file can't fill the memory.
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> chunk(size_t(1) << 20);
    size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
        // Tested before the piece is added, so bytes never grows past the limit, and a pipe that
        // keeps sending is dropped after at most one piece too many.
        if (bytes.size() + n > MaxAsepriteFileSize)
            throw EFileError("\"" + path + "\" holds more than " + std::to_string(MaxAsepriteFileSize) +
                             " bytes, more than the largest Aseprite file Korvane reads.");
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // fread returns 0 at the end of the file and on an error alike; only ferror tells a whole file
    // from a broken read.
    if (std::ferror(file.get()))
        throw EFileError("Cannot read file \"" + path + "\". " + SystemErrorText(errno));
    return ReadAseprite(bytes, path, pixelLimit);
}

// Builds the whole file in memory, with sizes and counts first written as 0 and filled in once
// known. Input that doesn't fit the format's fields throws ESpriteError, so no partial file is
// returned.
std::vector<uint8_t> WriteAseprite(const TAseDocument &d)
{
    // The header stores each side in 16 bits; a larger value would lose its high bits without
    // notice in PutU16.
    if (d.Width < 1 || d.Height < 1 || d.Width > 0xFFFF || d.Height > 0xFFFF)
        throw ESpriteError("An Aseprite file's canvas is 1 to 65535 pixels a side, not " + std::to_string(d.Width) +
                           " x " + std::to_string(d.Height) + ".");
    if (d.Frames.empty() || d.Frames.size() > 0xFFFF)
        throw ESpriteError("An Aseprite file holds 1 to 65535 frames, not " + std::to_string(d.Frames.size()) + ".");
    const bool indexed = d.Mode == TAseColourMode::Indexed;
    std::vector<uint8_t> out;
    PutU32(out, 0); // the file size, filled in at the end
    PutU16(out, FileMagic);
    PutU16(out, static_cast<uint32_t>(d.Frames.size()));
    PutU16(out, static_cast<uint32_t>(d.Width));
    PutU16(out, static_cast<uint32_t>(d.Height));
    PutU16(out, static_cast<uint32_t>(d.Mode));
    PutU32(out, d.LayerOpacityValid ? 1 : 0);
    PutU16(out, static_cast<uint32_t>(std::clamp(d.Frames.front().Duration, 0, 0xFFFF))); // deprecated speed
    PutZeros(out, 8);
    out.push_back(indexed ? d.TransparentIndex : 0);
    PutZeros(out, 3);
    PutU16(out, 256); // colours
    out.push_back(1); // pixel width and height: square pixels
    out.push_back(1);
    PutZeros(out, 4);  // grid position
    PutZeros(out, 4);  // no grid
    PutZeros(out, 84); // reserved
    for (size_t f = 0; f < d.Frames.size(); ++f) {
        const TAseFrame &frame = d.Frames[f];
        const size_t start = out.size();
        PutU32(out, 0); // bytes in the frame, filled in below
        PutU16(out, FrameMagic);
        // Remembered because the count is known only after the chunks are written. The 32-bit
        // count lies 6 bytes on: 2 for this field, 2 for the duration and 2 zeros.
        const size_t chunkCountAt = out.size();
        PutU16(out, 0);
        // At least 1, because a stored 0 would be read back as "use the header's speed".
        PutU16(out, static_cast<uint32_t>(std::clamp(frame.Duration, 1, 0xFFFF)));
        PutZeros(out, 2);
        PutU32(out, 0);
        uint32_t chunks = 0;
        // Layers and palette belong to the whole sprite, so only the first frame carries them.
        // They precede its cels, since ReadCel accepts only layers already read.
        if (f == 0) {
            for (const TAseLayer &layer : d.Layers) {
                PutChunk(out, ChunkLayer, [&] {
                    PutU16(out, layer.Flags);
                    PutU16(out, layer.Type);
                    PutU16(out, layer.ChildLevel);
                    PutU16(out, 0);
                    PutU16(out, 0);
                    PutU16(out, layer.BlendMode);
                    out.push_back(layer.Opacity);
                    PutZeros(out, 3);
                    PutString(out, layer.Name);
                    if (layer.Type == AseLayerTilemap)
                        PutU32(out, 0);
                });
                ++chunks;
            }
            // The old chunk for readers that know no other, then the new one.
            if (indexed) {
                PutChunk(out, ChunkOldPalette, [&] {
                    PutU16(out, 1);
                    out.push_back(0); // skip none
                    out.push_back(0); // 256 colours
                    for (const TAseColour &c : d.Palette) {
                        out.push_back(c.R);
                        out.push_back(c.G);
                        out.push_back(c.B);
                    }
                });
                ++chunks;
            }
            // All 256 entries are written whatever PaletteSize says, so a document read back has a
            // palette size of 256.
            PutChunk(out, ChunkPalette, [&] {
                PutU32(out, 256);
                PutU32(out, 0);
                PutU32(out, 255);
                PutZeros(out, 8);
                for (const TAseColour &c : d.Palette) {
                    PutU16(out, 0);
                    out.push_back(c.R);
                    out.push_back(c.G);
                    out.push_back(c.B);
                    out.push_back(c.A);
                }
            });
            ++chunks;
            // Must follow the palette chunk directly: ReadUserData takes a text for the sprite's
            // own only when the chunk before it was the palette.
            if (!d.SpriteUserText.empty()) {
                PutChunk(out, ChunkUserData, [&] {
                    PutU32(out, 1);
                    PutString(out, d.SpriteUserText);
                });
                ++chunks;
            }
        }
        for (const TAseCel &cel : frame.Cels) {
            // Cels without pixels or area are left out without an error, before their layer or
            // position is checked.
            if (!cel.Pixels || cel.Width <= 0 || cel.Height <= 0)
                continue;
            // The cast turns a negative layer into a huge number, so one test catches both ends.
            if (static_cast<size_t>(cel.Layer) >= d.Layers.size())
                throw ESpriteError("A cel of layer " + std::to_string(cel.Layer) + " in a document of " +
                                   std::to_string(d.Layers.size()) + " layers.");
            // Position is stored as signed 16 bits and size as unsigned 16 bits; values beyond
            // would wrap and put the cel somewhere else.
            if (cel.Width > 0xFFFF || cel.Height > 0xFFFF || cel.X < -32768 || cel.X > 32767 || cel.Y < -32768 ||
                cel.Y > 32767)
                throw ESpriteError("A cel of " + std::to_string(cel.Width) + " x " + std::to_string(cel.Height) +
                                   " at " + std::to_string(cel.X) + "," + std::to_string(cel.Y) +
                                   " does not fit an Aseprite file.");
            const size_t size = size_t(cel.Width) * size_t(cel.Height) * size_t(AseBytesPerPixel(d.Mode));
            if (cel.Pixels->size() < size)
                throw ESpriteError("A cel holds fewer pixels than its size.");
            // Only the first size bytes are packed, so a buffer longer than the cel needs is cut
            // to its pixels. Cels that share pixels are each written in full, not as links.
            const std::vector<uint8_t> packed =
                Deflate(std::vector<uint8_t>(cel.Pixels->begin(), cel.Pixels->begin() + std::ptrdiff_t(size)));
            PutChunk(out, ChunkCel, [&] {
                PutU16(out, static_cast<uint32_t>(cel.Layer));
                // Keeps the two's complement bits: -1 is stored as 0xFFFF, which S16 reads back as
                // -1.
                PutU16(out, static_cast<uint16_t>(cel.X));
                PutU16(out, static_cast<uint16_t>(cel.Y));
                out.push_back(cel.Opacity);
                PutU16(out, CelCompressed);
                PutU16(out, static_cast<uint16_t>(cel.ZIndex));
                PutZeros(out, 5);
                PutU16(out, static_cast<uint32_t>(cel.Width));
                PutU16(out, static_cast<uint32_t>(cel.Height));
                out.insert(out.end(), packed.begin(), packed.end());
            });
            ++chunks;
        }
        // The old 16-bit count is capped while the 32-bit one is exact: 70000 chunks give 65535
        // here and 70000 there, and ReadFrame prefers the second.
        out[chunkCountAt] = static_cast<uint8_t>(std::min<uint32_t>(chunks, 0xFFFF));
        out[chunkCountAt + 1] = static_cast<uint8_t>(std::min<uint32_t>(chunks, 0xFFFF) >> 8);
        SetU32(out, chunkCountAt + 6, chunks);
        SetU32(out, start, static_cast<uint32_t>(out.size() - start));
    }
    // The header's size field has 32 bits, so a larger total can't be expressed.
    if (out.size() > std::numeric_limits<uint32_t>::max())
        throw ESpriteError("The Aseprite file would pass 4 GiB.");
    SetU32(out, 0, static_cast<uint32_t>(out.size()));
    return out;
}

void SaveAsepriteFile(const TAseDocument &document, const std::string &path)
{
    // The bytes are complete before the file is touched, so a document that can't be written
    // throws with the old file still in place.
    const std::vector<uint8_t> bytes = WriteAseprite(document);
    WriteFileReplacing(path, bytes);
}

std::vector<bool> AseLayersShown(const TAseDocument &document)
{
    // Indexed like Layers. Groups keep false here even when visible, since they draw nothing
    // themselves; their state only reaches the layers inside them.
    std::vector<bool> shown(document.Layers.size(), false);
    // The groups enclosing the layer being looked at, by child level: whether
    // each is drawn.
    std::vector<bool> groups;
    for (size_t i = 0; i < document.Layers.size(); ++i) {
        const TAseLayer &layer = document.Layers[i];
        // Drops the groups this layer is no longer inside. After a group at level 0 and one at
        // level 1 the list has two items; a layer at level 1 cuts it to one, a layer at level 0 to
        // none.
        groups.resize(std::min<size_t>(groups.size(), layer.ChildLevel));
        // The size test catches a layer whose level is deeper than the groups before it: at level
        // 2 with one group open it has no parent to belong to and is not shown.
        const bool inside =
            std::all_of(groups.begin(), groups.end(), [](bool g) { return g; }) && groups.size() == layer.ChildLevel;
        // A group's own result already includes its parents', so hiding an outer group hides
        // everything nested in it. Reference layers are left out even when marked visible.
        const bool visible = inside && (layer.Flags & AseLayerVisible) && !(layer.Flags & AseLayerReference);
        if (layer.Type == AseLayerGroup)
            groups.push_back(visible);
        else
            shown[i] = visible;
    }
    return shown;
}

} // namespace korvane
