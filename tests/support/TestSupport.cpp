// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace korvane {

namespace fs = std::filesystem;

// U16, U24 and U32 all end in this method, so the byte order of a built file is settled by the
// order of their calls. Like the other writers it returns the builder itself, which lets a header
// be written as one chain.
TBytes &TBytes::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}
TBytes &TBytes::U16(uint16_t v)
{
    // The low byte goes first: 0x1234 is stored as 34 12. The casts cut the higher bits off.
    return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8));
}
// Bits 24 to 31 of v are dropped without a check: 0x01020304 is stored as 04 03 02.
TBytes &TBytes::U24(uint32_t v)
{
    return U16(static_cast<uint16_t>(v)).U8(static_cast<uint8_t>(v >> 16));
}
TBytes &TBytes::U32(uint32_t v)
{
    return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16));
}
TBytes &TBytes::Raw(std::initializer_list<uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes);
    return *this;
}
TBytes &TBytes::Raw(const std::vector<uint8_t> &bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}
TBytes &TBytes::Zeros(size_t n)
{
    m_bytes.insert(m_bytes.end(), n, 0);
    return *this;
}

// Gives nothing when the variable is unset, is no folder or has no expected.json in it, so a
// caller can skip its test. The null check has to come first, since a path can't be made from a
// null pointer.
std::optional<std::string> CorpusDir()
{
    const char *dir = std::getenv("KORVANE_CORPUS");
    if (!dir || !fs::is_directory(dir) || !fs::exists(fs::path(dir) / "expected.json"))
        return std::nullopt;
    return std::string(dir);
}

std::optional<std::string> MixCorpus()
{
    const auto dir = CorpusDir();
    if (!dir || !fs::exists(*dir + "/mix/expected.json"))
        return std::nullopt;
    return *dir + "/mix";
}

std::string Sha256Hex(const uint8_t *data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr);
    std::ostringstream s;
    // The width applies to one output only and is set again for each byte, so 0x0A gives "0a" and
    // not "a". Without the cast to int the stream would print the byte as a character.
    for (unsigned int i = 0; i < length; ++i)
        s << std::hex << std::setw(2) << std::setfill('0') << int(digest[i]);
    return s.str();
}

TTempDir::TTempDir()
{
    std::random_device random;
    // A name that is already taken makes create_directory return false, and the next random name
    // is tried; other failures throw at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = fs::temp_directory_path() / ("korvane-test-" + std::to_string(random()));
        if (fs::create_directory(p)) {
            m_path = p.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TTempDir::~TTempDir()
{
    // The calls that take an error code report failures through it, as an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    // Tests may leave read-only folders behind; give write access back first.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The iterator visits what lies below the folder but not the folder itself, which needs write
    // access too before its entries can be removed.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    // Binary mode keeps the byte 0x0A from becoming two bytes on Windows. A file that didn't open
    // fails the write as well, so the one check below covers both cases.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    // The stream buffer iterator takes the bytes as they are, white space included; an empty file
    // gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TLoadResult LoadBytes(const std::vector<uint8_t> &bytes, const TLoadOptions &options)
{
    TMemoryStream stream(bytes);
    return LoadFromStream(stream, options);
}

void LoadBytes(TSHP &sprite, const std::vector<uint8_t> &bytes)
{
    // The assignment runs after the load has returned, so an exception from it can't leave a
    // half-filled sprite.
    sprite = LoadBytes(bytes).Sprite;
}

std::vector<uint8_t> SaveBytes(const TSHP &sprite, const TSaveOptions &options)
{
    TMemoryStream stream;
    SaveToStream(sprite, stream, options);
    return stream.Data();
}

TSaveOptions TSSaveOptions(TCompression compression, uint16_t forceFlags)
{
    TSaveOptions options;
    options.Layout = ffTS;
    options.Compression = compression;
    options.ForceFlags = forceFlags;
    return options;
}

TSaveOptions TDSaveOptions(TTDSaveMode mode, uint64_t pixelLimit)
{
    TSaveOptions options;
    options.Layout = ffTD;
    options.TDMode = mode;
    options.PixelMemoryLimit = pixelLimit;
    return options;
}

TSaveOptions LayoutSaveOptions(TFileFormat layout)
{
    TSaveOptions options;
    options.Layout = layout;
    return options;
}

void SetCanvasPixel(TSHP &sprite, int f, int x, int y, uint8_t index)
{
    TSHPFrame &frame = sprite.GetFrame(f);
    // The right and bottom edges lie outside: a box with X 3 and Width 2 takes x 3 and 4.
    if (x < frame.X || y < frame.Y || x >= frame.X + frame.Width || y >= frame.Y + frame.Height)
        throw std::logic_error("SetCanvasPixel: the pixel lies outside the frame's box");
    // Expand comes before the write because the index below counts through whole rows of the box.
    frame.Expand();
    frame.Present = true;
    // For a box at 3, 1 with Width 4, canvas pixel 5, 2 is (2 - 1) * 4 + (5 - 3) = 6.
    frame.Pixels[static_cast<size_t>(y - frame.Y) * frame.Width + static_cast<size_t>(x - frame.X)] = index;
}

void SetFrameBox(TSHP &sprite, int f, int x, int y, int width, int height, uint8_t value)
{
    TSHPFrame &frame = sprite.GetFrame(f);
    frame.X = static_cast<uint16_t>(x);
    frame.Y = static_cast<uint16_t>(y);
    frame.Width = static_cast<uint16_t>(width);
    frame.Height = static_cast<uint16_t>(height);
    // Area depends on the size, so Width and Height are set before it is called.
    frame.Pixels.assign(frame.Area(), value);
    frame.Present = true;
}

std::vector<int> BoxOf(const TSHPFrame &frame)
{
    return {frame.X, frame.Y, frame.Width, frame.Height};
}

std::vector<uint8_t> MakeTSFile(uint16_t width, uint16_t height, const std::vector<TTSFrameSpec> &frames)
{
    TBytes b;
    b.U16(0).U16(width).U16(height).U16(static_cast<uint16_t>(frames.size()));
    // Data starts after the 8-byte header and 24 bytes for each frame: at 56 for two frames.
    uint32_t offset = static_cast<uint32_t>(8 + 24 * frames.size());
    for (const TTSFrameSpec &f : frames) {
        b.U16(f.X).U16(f.Y).U16(f.Width).U16(f.Height).U16(f.Flags).U16(0).U32(0).U32(0);
        b.U32(f.NoData ? 0 : offset);
        // This moves on even for a frame with NoData, since the loop below writes its Data all the
        // same and later offsets must count it.
        offset += static_cast<uint32_t>(f.Data.size());
    }
    for (const TTSFrameSpec &f : frames)
        b.Raw(f.Data);
    return b.Data();
}

std::vector<uint8_t> MakeTDFile(uint16_t width, uint16_t height, const std::vector<TTDFrameSpec> &frames)
{
    const size_t count = frames.size();
    std::vector<uint32_t> offsets;
    // The offsets are worked out before anything is written, because a frame may refer to a later
    // one. For two frames the data starts at 14 + 8 * 4 = 46.
    uint32_t offset = static_cast<uint32_t>(14 + 8 * (count + 2));
    for (const TTDFrameSpec &f : frames) {
        offsets.push_back(offset);
        offset += static_cast<uint32_t>(f.Data.size());
    }
    TBytes b;
    b.U16(static_cast<uint16_t>(count)).U16(0).U16(0).U16(width).U16(height).U16(0).U16(0);
    for (size_t i = 0; i < count; ++i) {
        const TTDFrameSpec &f = frames[i];
        b.U24(offsets[i]).U8(f.Format);
        // A reference past the frames points at no frame's data.
        const uint32_t reference = f.ReferenceFrame < 0 ? 0
                                   : static_cast<size_t>(f.ReferenceFrame) < count
                                       ? offsets[static_cast<size_t>(f.ReferenceFrame)]
                                       : 0xFFFFFF;
        b.U24(reference).U8(0);
    }
    // By now offset has passed all the data, so it equals the file size.
    b.U24(offset).U8(0).U32(0);
    b.U32(0).U32(0);
    for (const TTDFrameSpec &f : frames)
        b.Raw(f.Data);
    return b.Data();
}

std::vector<uint8_t> MakeExtraBlock(const TPalette &palette, uint8_t game, uint8_t spriteType)
{
    TBytes b;
    // The palette is copied as it lies in memory, 768 bytes; the fields after it add 1 + 1 + 2 + 1
    // + 5 = 10.
    const auto *bytes = reinterpret_cast<const uint8_t *>(palette.data());
    b.Raw(std::vector<uint8_t>(bytes, bytes + sizeof(TPalette)));
    b.U8(game).U8(spriteType).U16(0).U8(0).Raw({'E', 'X', 'T', 'R', 'A'});
    return b.Data();
}

TRGBA At(const TPNGImage &image, int x, int y)
{
    const uint8_t *p = image.Pixel(x, y);
    return TRGBA{p[0], p[1], p[2], p[3]};
}

} // namespace korvane
