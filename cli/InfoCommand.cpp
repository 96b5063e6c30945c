// SPDX-License-Identifier: MIT
// info [--json] FILE...: describes each sprite file.
#include "Batch.h"
#include "Command.h"
#include "JsonLine.h"
#include "Options.h"

#include "ArchivePath.h"
#include "Errors.h"
#include "Load.h"
#include "SHP.h"

#include <nlohmann/json.hpp>

#include <iomanip>
#include <sstream>

namespace korvane::cli {

namespace {

const char *TheaterName(uint8_t theater)
{
    return theater < TheaterCount ? TheaterNames[theater] : "";
}

// One object a line, keys in this order.
void PrintInfoJson(const TLoadResult &loaded, const std::string &file, std::ostream &out)
{
    const TSHP &sprite = loaded.Sprite;
    nlohmann::ordered_json boxes = nlohmann::ordered_json::array();
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        boxes.push_back({f.X, f.Y, f.Width, f.Height});
    }
    // A file no reader accepts has no game, type or theater.
    const bool none = loaded.Format == ffNone;
    nlohmann::ordered_json info = {
        {"file", file},
        {"format", FormatName(loaded.Format)},
        {"width", sprite.Width},
        {"height", sprite.Height},
        {"frames", sprite.FrameCount()},
        {"game", none ? nlohmann::ordered_json() : nlohmann::ordered_json(GameShortName(sprite.Game))},
        {"sprite_type", none ? nlohmann::ordered_json() : nlohmann::ordered_json(SpriteTypeName(sprite.SpriteType))},
        {"theater", none ? nlohmann::ordered_json() : nlohmann::ordered_json(TheaterName(sprite.Theater))},
        {"embedded_palette", sprite.EmbeddedPalette},
        {"boxes", boxes},
    };
    // JSON holds text: a name that is no UTF-8 shows U+FFFD in "file", so
    // its bytes come as hexadecimal digits too, for a script to reopen it.
    if (!IsUtf8(file))
        info["file_hex"] = HexBytes(file);
    // Only a damaged file has the key: a sound one's line stays as it was.
    if (!loaded.Warnings.empty()) {
        nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
        for (const TLoadWarning &w : loaded.Warnings)
            warnings.push_back({{"frame", w.Frame}, {"offset", w.Offset}, {"what", w.What}});
        info["warnings"] = warnings;
    }
    out << JsonLine(info) << "\n";
}

void PrintInfoText(const TLoadResult &loaded, const std::string &file, std::ostream &out)
{
    const TSHP &sprite = loaded.Sprite;
    out << file << "\n"
        << "  format:   " << FormatName(loaded.Format) << "\n"
        << "  canvas:   " << sprite.Width << " x " << sprite.Height << "\n"
        << "  frames:   " << sprite.FrameCount() << "\n"
        << "  game:     " << GameName(sprite.Game) << "\n"
        << "  type:     " << SpriteTypeName(sprite.SpriteType) << "\n"
        << "  theater:  " << TheaterName(sprite.Theater) << "\n"
        << "  palette:  " << (sprite.EmbeddedPalette ? "embedded" : "not embedded") << "\n";
    for (int i = 0; i < sprite.FrameCount(); ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        out << "  frame " << std::setw(5) << i << ": box " << f.X << ", " << f.Y << ", " << f.Width << " x " << f.Height
            << "\n";
    }
    for (const TLoadWarning &w : loaded.Warnings)
        out << "  problem:  " << FormatWarning(w) << "\n";
}

// The game of a TD/RA1 layout file is not in the file: the reader takes it
// as Tiberian Dawn.
const char *const LayoutGameNote =
    "the TD/RA1 layout does not say whether a sprite is Tiberian Dawn's or Red Alert's; info takes it as Tiberian "
    "Dawn, and export --game ra1 draws it as a Red Alert sprite with the RA1 palettes";

class TInfoCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  info [--json] FILE... [--recursive [--into-archives]] [-q] [-v] [-j N]\n"
               "                                   describe each sprite file (- reads standard input)\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *info = app.add_subcommand("info", "Describe each sprite file.");
        info->add_flag("--json", m_json, "One JSON object a line per file");
        info->add_option("FILE", m_files, "Sprite files (- for standard input; folders with --recursive)")->required();
        AddBatchOptions(*info, m_batch, m_recursive);
        AddIntoArchivesOption(*info, m_batch);
        return info;
    }

    // Every file is described that could be read, also one that no reader
    // accepts (as layout "none"); such a file and an unreadable one give
    // status 1.
    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        const auto task = [&](const TInput &input) { return Describe(input, context); };
        std::vector<std::string> skipped;
        CheckIntoArchives(m_batch, m_recursive);
        const std::vector<TInput> inputs = ExpandInputs(m_files, m_recursive, &skipped, m_batch.IntoArchives);
        PrintSkipped(skipped, m_batch, err);
        return RunBatch(inputs, task, context, m_batch, out, err);
    }

private:
    TFileResult Describe(const TInput &input, const TContext &context) const
    {
        TFileResult result;
        TLoadResult loaded;
        std::ostringstream out;
        if (input.Folder || !input.Problem.empty() || input.Path == "-") {
            std::ostringstream err;
            if (!LoadInput(loaded, input, context, err, true, BatchLoadOptions(context))) {
                result.Err = err.str();
                result.Failed = true;
                // Standard input that holds no sprite is described as a file would be.
                if (input.Folder || !input.Problem.empty() || loaded.Format != ffNone ||
                    loaded.Sprite.FrameCount() != 0)
                    return result;
            }
        } else {
            try {
                loaded = LoadSpriteFromPath(input.Path, BatchLoadOptions(context));
            } catch (const ESpriteError &e) {
                result.Err = "korvane-cli: " + input.Path + ": " + e.what() + "\n";
                result.Failed = true;
                return result;
            }
            if (loaded.Format == ffNone) {
                result.Err = "korvane-cli: " + input.Path + ": " + NotSHPFileMessage + "\n";
                result.Failed = true;
            }
        }
        // A file no reader accepts has only its layout "none" to say, which
        // the JSON line keeps for scripts; the text says only the refusal.
        if (m_json)
            PrintInfoJson(loaded, input.Path, out);
        else if (loaded.Format != ffNone)
            PrintInfoText(loaded, input.Path, out);
        result.Out = out.str();
        result.Frames = loaded.Sprite.FrameCount();
        result.Warnings = CountLoadWarnings(loaded);
        if (loaded.Format == ffTD && loaded.Sprite.Game == TD)
            result.SharedNotes.emplace_back(LayoutGameNote);
        return result;
    }

    bool m_json = false, m_recursive = false;
    TBatchOptions m_batch;
    std::vector<std::string> m_files;
};

} // namespace

TCommandPtr MakeInfoCommand()
{
    return std::make_unique<TInfoCommand>();
}

} // namespace korvane::cli
