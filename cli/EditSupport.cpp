// SPDX-License-Identifier: MIT
#include "EditSupport.h"

#include "Batch.h"
#include "Options.h"

#include "Detect.h"
#include "Errors.h"
#include "FileWrite.h"
#include "Save.h"
#include "Stream.h"
#include "TDEncode.h"

#include <charconv>

namespace korvane::cli {

// A single path goes through the same expansion and loading as the inputs of other commands. Only
// the first input is used, and front() needs the expansion to have returned at least one.
bool LoadOne(TLoadResult &loaded, const std::string &path, const TContext &context, std::ostream &err)
{
    const std::vector<TInput> inputs = ExpandInputs({path}, false);
    return LoadInput(loaded, inputs.front(), context, err, false);
}

namespace {

// Succeeds only when the whole text is one decimal number that fits an int. from_chars skips no
// spaces and stops at the first foreign character, so " 3" fails at once and "12a" fails because
// ptr isn't at the end; "99999999999" fails with an error code. A leading minus is accepted, and
// callers that don't want it must refuse it themselves.
bool ToNumber(const std::string &text, int &number)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
    return !text.empty() && text[0] != '+' && ec == std::errc() && ptr == end;
}

} // namespace

int ParseCount(const std::string &text, const std::string &option)
{
    int number = 0;
    // The test for the minus sign is there for "-0", which converts to 0 and so isn't below zero.
    // Looking at text[0] is fine at that point, since ToNumber has already refused an empty text.
    if (!ToNumber(text, number) || number < 0 || text[0] == '-')
        throw TUsageError{option + " needs a whole number, not " + (text.empty() ? "nothing" : text)};
    return number;
}

int ParseOffset(const std::string &text, const std::string &option)
{
    int number = 0;
    if (!ToNumber(text, number))
        throw TUsageError{option + " needs a whole number of pixels, not " + (text.empty() ? "nothing" : text)};
    return number;
}

std::pair<std::string, std::string> SplitAt(const std::string &text, char separator)
{
    // Only the first separator counts: "1:2:3" gives "1" and "2:3". "5" and "5:" give the same
    // pair, so a caller that must tell them apart has to search for the separator itself.
    const size_t at = text.find(separator);
    if (at == std::string::npos)
        return {text, {}};
    return {text.substr(0, at), text.substr(at + 1)};
}

TFrameRange ParseRange(const std::string &text, const std::string &option, const TSHP &sprite,
                       TFrameAddressing addressing)
{
    if (text == "all")
        return AllFrames(sprite, addressing);
    // Both ends are included: "2-5" gives First 2 and Last 5, and "7" gives 7 for both. "-3"
    // splits into an empty first part and "3", so it is refused as a missing number, not read as
    // minus three.
    const auto [first, last] = SplitAt(text, '-');
    TFrameRange range;
    range.First = ParseCount(first, option);
    // Searching for the dash, rather than testing last for being empty, makes "3-" an error
    // instead of a short form of "3".
    range.Last = text.find('-') == std::string::npos ? range.First : ParseCount(last, option);
    // As for a list: a range that runs backwards is a usage error.
    if (range.Last < range.First)
        throw TUsageError{option + ": " + text + " runs backwards"};
    return range;
}

// "1,4,7-9" gives 1, 4, 7, 8, 9. The order typed and any repeats are kept. No sprite is passed in,
// so "all" isn't understood here and numbers past the last frame are left for the operation to
// judge.
std::vector<int> ParseList(const std::string &text, const std::string &option)
{
    std::vector<int> numbers;
    std::string rest = text;
    while (true) {
        const auto [item, more] = SplitAt(rest, ',');
        const auto [first, last] = SplitAt(item, '-');
        const int from = ParseCount(first, option);
        const int to = item.find('-') == std::string::npos ? from : ParseCount(last, option);
        if (to < from)
            throw TUsageError{option + ": " + std::string(item).append(" runs backwards")};
        // More numbers than a sprite has frames say nothing more.
        if (to - from > 0xFFFF)
            throw TUsageError{option + ": " + std::string(item).append(" names more frames than a sprite holds")};
        for (int n = from; n <= to; ++n)
            numbers.push_back(n);
        // The end is found by the missing comma, not by an empty remainder. "1," therefore goes
        // round once more with an empty item, which ParseCount refuses.
        if (rest.find(',') == std::string::npos)
            break;
        rest = more;
    }
    return numbers;
}

std::string TDFileReplacedProblem(const std::string &out, TFileFormat written, bool layoutGiven, bool knownTD)
{
    // Any one of these makes the write acceptable: the user chose the layout, the TS/RA2 layout
    // isn't the one written, or the target is standard output. The file itself is examined last,
    // and not at all when the caller already knows what it is.
    if (layoutGiven || written != ffTS || out == "-" || !(knownTD || IsTDSHPFile(out)))
        return {};
    return out + " is a TD/RA1 SHP file; give --layout ts to replace it with the TS/RA2 layout, or --layout td to "
                 "keep its layout";
}

void TSpriteOutput::AddOptions(CLI::App &app)
{
    // The option pointers are kept because the values alone can't show whether the user gave them:
    // "--compression 0" looks just like the default, yet it selects the TS/RA2 layout.
    m_compressionOption =
        AddChoice(app, "--compression", m_compression, "TS/RA2 only: 0 auto (default), 1 first half, 2 all, 3 none",
                  CompressionChoices(), false);
    m_layoutOption = AddChoice(app, "--layout", m_layout,
                               "ts or td; the layout read by default (ts with --compression)", LayoutChoices(), false);
    m_tdFormat.AddTo(app);
}

void TSpriteOutput::CheckUsage() const
{
    // m_layout starts as TS, so it can equal TD only when --layout was given.
    if (m_layout == ToIndex(ffTD) && m_compressionOption->count() > 0)
        throw TUsageError{"--compression only goes with --layout ts"};
    // When neither option is given the layout depends on the sprite, so --td-format can't be
    // judged yet; LayoutFor does that once the input is read.
    if (m_layoutOption->count() > 0)
        m_tdFormat.CheckLayout(FileFormatFromInt(m_layout).value());
    else if (m_compressionOption->count() > 0)
        m_tdFormat.CheckLayout(ffTS, "--layout td, not with --compression");
}

TFileFormat TSpriteOutput::LayoutFor(TFileFormat readAs) const
{
    // --layout wins, then the presence of --compression means TS/RA2, then the input decides: only
    // a sprite read as TD/RA1 stays so, and every other format is written as TS/RA2.
    const TFileFormat layout = m_layoutOption->count() > 0 ? FileFormatFromInt(m_layout).value()
                               : m_compressionOption->count() > 0 || readAs != ffTD ? ffTS
                                                                                    : ffTD;
    m_tdFormat.CheckLayout(layout, "--layout td, or with a TD/RA1 sprite read without it; this sprite is TS/RA2");
    return layout;
}

bool TSpriteOutput::Write(const TSHP &sprite, TFileFormat readAs, const std::string &path, std::ostream &out,
                          std::ostream &err) const
{
    return WriteAll({{&sprite, path}}, readAs, out, err);
}

bool TSpriteOutput::CheckWritable(const TSHP &sprite, TFileFormat readAs, const std::string &path,
                                  std::ostream &err) const
{
    if (LayoutFor(readAs) != ffTD)
        return true;
    try {
        // The check reports by throwing; the exception is turned into a message and a false result
        // here, so that a caller can stop before its work starts.
        CheckWritableTD(sprite);
    } catch (const ESpriteError &e) {
        err << "korvane-cli: \"" << path << "\": " << e.what() << "\n";
        return false;
    }
    return true;
}

bool TSpriteOutput::WriteAll(const std::vector<TOutput> &outputs, TFileFormat readAs, std::ostream &out,
                             std::ostream &err) const
{
    TSaveOptions options;
    options.Layout = LayoutFor(readAs);
    options.Compression = CompressionFromInt(m_compression).value();
    options.TDMode = m_tdFormat.Mode();
    // Every target is checked before the first is written, so a refusal for the last one leaves
    // the earlier ones untouched too.
    for (const TOutput &output : outputs)
        if (const std::string problem = TDFileReplacedProblem(output.Path, options.Layout, m_layoutOption->count() > 0);
            !problem.empty()) {
            err << "korvane-cli: " << problem << "\n";
            return false;
        }
    try {
        // Standard output gets its sprite in memory first, so that nothing
        // reaches it when the writer refuses a sprite.
        TReplacingGroup group;
        std::vector<TMemoryStream> toOut;
        for (const TOutput &output : outputs) {
            if (output.Path == "-")
                SaveToStream(*output.Sprite, toOut.emplace_back(), options);
            else
                SaveToGroup(group, *output.Sprite, output.Path, options);
        }
        // The files are put in place before anything goes to standard output. If this throws, the
        // handler below returns false and out has received nothing.
        group.Commit();
        for (const TMemoryStream &stream : toOut)
            out.write(reinterpret_cast<const char *>(stream.Data().data()),
                      static_cast<std::streamsize>(stream.Data().size()));
        out.flush();
        // A file that doesn't keep the game and type is guessed again when
        // read: said when the guess would differ from what the sprite was.
        for (const TOutput &output : outputs) {
            // The guess is made with the same options the sprite was saved with, since they decide
            // what the file looks like to a reader. A differing guess is only a note on err: the
            // write has succeeded and the result stays true.
            const TReadBackGuess guess = GuessAfterSave(*output.Sprite, options);
            if (guess.Game != output.Sprite->Game || guess.SpriteType != output.Sprite->SpriteType)
                err << "korvane-cli: note: " << (output.Path == "-" ? std::string("standard output") : output.Path)
                    << " will be read as " << GameShortName(guess.Game) << " " << SpriteTypeName(guess.SpriteType)
                    << ", not " << GameShortName(output.Sprite->Game) << " "
                    << SpriteTypeName(output.Sprite->SpriteType)
                    << " (the file doesn't keep them); give --game and --type to the next command that reads it\n";
        }
    } catch (const ESpriteError &e) {
        err << "korvane-cli: " << e.what() << "\n";
        return false;
    }
    return true;
}

} // namespace korvane::cli
