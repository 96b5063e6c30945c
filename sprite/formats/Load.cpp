// SPDX-License-Identifier: MIT
// The load entry points over the two readers.
#include "Load.h"

#include "Errors.h"

#include <algorithm>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <new>

namespace korvane {

namespace {

// Loads a sprite through the two layout readers and supplies the memory accounting, bounded
// reading and refusal messages around them. The public load calls wrap their source in a stream
// and hand it to Load, which tries ReadTS, rewinds, then tries ReadTD. The calls that know a file
// name set the theater afterwards, on the finished result. GuessAfterSave repeats Load's guessing
// steps on a small probe, so a change to the guesses in one place must be made in the other too.
TLoadResult Load(TStream &stream, const TLoadOptions &options, const std::string &name)
{
    // The stream may be handed over at any position, so the second reader must start again from
    // here and not from 0.
    const uint64_t start = stream.Position();
    TLoadResult result;
    try {
        if (ReadTS(stream, options, result)) {
            result.Format = ffTS;
            TSHP &sprite = result.Sprite;
            if (!sprite.EmbeddedPalette) {
                // A preview keeps only a frame or two, so their count says nothing about the
                // file's and no type is guessed from it. An embedded palette skips both steps,
                // since its block brings the game and type with it.
                if (!options.OneFrame)
                    sprite.GuessSpriteType(sprite.FrameCount());
                sprite.RefineSpriteType();
            }
            sprite.OneFrameLoad = options.OneFrame;
            return result;
        }
        // A reader that refuses the file can still leave warnings; without a fresh result they
        // would be reported for a file the other reader then accepts.
        result = TLoadResult{};
        stream.Seek(start);
        if (ReadTD(stream, options, result)) {
            result.Format = ffTD;
            TSHP &sprite = result.Sprite;
            if (!sprite.EmbeddedPalette && !options.OneFrame)
                sprite.GuessSpriteType(sprite.FrameCount());
            sprite.OneFrameLoad = options.OneFrame;
            return result;
        }
    } catch (const std::bad_alloc &) {
        // Running out of memory becomes the same exception type as a refused limit, so callers
        // handle one. The handler below does not catch this throw, so the message is not prefixed
        // twice.
        throw EMemoryLimit("Not enough memory to load \"" + name + "\"");
    } catch (const EMemoryLimit &e) {
        throw EMemoryLimit("Cannot load \"" + name + "\": " + e.what());
    }
    // No reader accepts the file: a sprite without frames, and no warnings.
    TLoadResult none;
    none.Sprite.SpriteType = stUnit;
    return none;
}

} // namespace

// The need is the frames' pixels plus the extras. With 20000 frame pixels, 10 frames, a 100 x 50
// canvas and extras of 4 and 1, it is 20000 + 5000 * 4 + 50000 * 1 = 90000 bytes.
void ReserveLoadMemory(const TLoadOptions &options, uint64_t framePixels, uint64_t frames, int width, int height,
                       TLoadResult &result, const std::string &what)
{
    if (!options.Budget)
        return;
    // Saturating sums: a crafted header must not wrap round to a small need.
    const auto add = [](uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; };
    const auto times = [](uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; };
    // Negative sides count as 0, and two int sides multiply to less than 2^62, so this product
    // needs no saturation.
    const uint64_t canvas = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
    uint64_t need = framePixels;
    need = add(need, times(canvas, options.ExtraBytesPerCanvasPixel));
    need = add(need, times(times(canvas, frames), options.ExtraBytesPerFrameCanvasPixel));
    result.Reservation = std::make_shared<TPixelReservation>(
        options.Budget->Reserve(need, what + " and the work on them (" + std::to_string(frames) + " frames, a " +
                                          std::to_string(width) + " x " + std::to_string(height) + " canvas)"));
}

TLoadResult LoadFromStream(TStream &stream, const TLoadOptions &options)
{
    return Load(stream, options, "unknown.shp");
}

// The bytes are read where they are: the readers decode from the stream's
// Memory() without copying the file.
TLoadResult LoadFromBytes(std::span<const uint8_t> bytes, const TLoadOptions &options)
{
    TByteViewStream stream(bytes);
    return Load(stream, options, "unknown.shp");
}

TLoadResult LoadFromBytes(std::span<const uint8_t> bytes, const std::string &name, const TLoadOptions &options)
{
    TByteViewStream stream(bytes);
    TLoadResult result = Load(stream, options, name);
    result.Sprite.Theater = TheaterFromExtension(std::filesystem::path(name).extension().string());
    return result;
}

// Both tests are needed: a reader can accept a layout that holds no frames.
bool OpensAsSprite(const TLoadResult &loaded)
{
    return loaded.Format != ffNone && loaded.Sprite.FrameCount() > 0;
}

std::string NotSpriteMessage(const std::string &name)
{
    return name + " is " + NotSpriteText + ".";
}

std::string NotSpriteMessage()
{
    std::string sentence = std::string(NotSpriteText) + ".";
    sentence[0] = 'N';
    return sentence;
}

// Reads in steps of up to 1 MiB because the size of a pipe can't be asked beforehand. With a limit
// of 10, it asks for 11 bytes: getting 10 and the end is accepted, getting the 11th proves there
// is too much.
std::vector<uint8_t> ReadStreamBounded(std::istream &in, const std::string &name, uint64_t limit)
{
    std::vector<uint8_t> bytes;
    constexpr size_t Chunk = size_t(1) << 20;
    while (in && bytes.size() <= limit) {
        const size_t have = bytes.size();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(Chunk, limit + 1 - have));
        // Grown by doubling, but never past one byte over the limit: the
        // last step to "more than the limit" must not ask for twice it.
        if (have + want > bytes.capacity())
            bytes.reserve(static_cast<size_t>(
                std::min<uint64_t>(std::max<uint64_t>(2 * uint64_t(bytes.capacity()), have + want), limit + 1)));
        bytes.resize(have + want);
        in.read(reinterpret_cast<char *>(bytes.data() + have), static_cast<std::streamsize>(want));
        // Cuts off the zero bytes a short read did not fill; that read also sets the stream's fail
        // state, which ends the loop.
        bytes.resize(have + static_cast<size_t>(in.gcount()));
    }
    if (bytes.size() > limit)
        throw EFileError(name + " holds more than " + std::to_string(limit) +
                         " bytes, more than the largest sprite file the readers accept");
    // Only bad() counts as a failure, since reaching the end normally sets the end and fail bits
    // too.
    if (in.bad())
        throw EFileError("Cannot read " + name);
    return bytes;
}

TLoadResult LoadFromFile(const std::string &fileName, const TLoadOptions &options)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(fileName, ec);
    // A path whose status can't be had, and a folder, go on to TFileStream below, which is left to
    // report the error.
    if (!ec && status.type() != std::filesystem::file_type::regular &&
        status.type() != std::filesystem::file_type::directory) {
        // A FIFO or device can't seek: read it like standard input.
        std::ifstream in(fileName, std::ios::binary);
        if (!in)
            throw EFileError("Cannot open file \"" + fileName + "\". " + SystemErrorText(errno));
        TMemoryStream stream(ReadStreamBounded(in, "\"" + fileName + "\""));
        TLoadResult result = Load(stream, options, fileName);
        result.Sprite.Theater = TheaterFromExtension(std::filesystem::path(fileName).extension().string());
        return result;
    }
    TFileStream stream(fileName, TFileStream::Mode::Read);
    TLoadResult result = Load(stream, options, fileName);
    result.Sprite.Theater = TheaterFromExtension(std::filesystem::path(fileName).extension().string());
    return result;
}

TReadBackGuess GuessAfterSave(const TSHP &sprite, const TSaveOptions &options)
{
    if (options.Layout == ffTS && options.Extra.value_or(sprite.EmbeddedPalette))
        return {sprite.Game, sprite.SpriteType};
    // Only what the guesses look at: the canvas, the frame count and the two
    // frames whose colours they test (0 and the first of the second half).
    TSHP probe;
    probe.Width = sprite.Width;
    probe.Height = sprite.Height;
    probe.Game = options.Layout == ffTD ? TD : TS;
    const int count = sprite.FrameCount();
    probe.Frames.resize(static_cast<size_t>(count));
    // Ten frames copy frames 0 and 5; one frame copies frame 0 twice, and none copies nothing. The
    // other frames stay empty but still count.
    for (const int f : {0, count / 2})
        if (f < count)
            probe.Frames[static_cast<size_t>(f)] = sprite.GetFrame(f);
    probe.GuessSpriteType(count);
    if (options.Layout == ffTS)
        probe.RefineSpriteType();
    return {probe.Game, probe.SpriteType};
}

} // namespace korvane
