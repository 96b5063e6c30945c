// SPDX-License-Identifier: MIT
// palette convert IN OUT [--format ...]: a palette file from any of the
// palette formats into another (ReadAnyPaletteFile, SavePaletteFile), saying
// which colours the game's 6-bit format changed.
#include "Command.h"
#include "Options.h"

#include "ArchivePath.h"
#include "DataFolder.h"
#include "Errors.h"
#include "FileWrite.h"
#include "GamePalettes.h"
#include "Palette.h"
#include "PaletteFormats.h"
#include "PaletteList.h"

#include <cstdio>

namespace korvane::cli {

namespace {

// Converts one palette file into another format and lists the colours that the writing changed.
// Run settles the output format first, then finds the input file and refuses to write over it, and
// only then reads and saves. Usage errors are thrown before that point, while library errors
// during reading or saving are printed and give status 1.
std::string Hex(TRGB colour)
{
    // Room for "#", six digits and the closing zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(RGBToColour(colour)));
    return text;
}

class TPaletteCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  palette convert IN OUT [--format pal|jasc|gpl|act|png]\n"
               "                                   convert a palette file between the game's 6-bit .pal,\n"
               "                                   JASC-PAL, GIMP .gpl, Adobe .act and a 16x16 PNG swatch\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *c = app.add_subcommand(
            "palette",
            "Convert a palette file. IN may be any of the formats (recognised by its contents; .act by its name) "
            "or a name below the palette folder; OUT is written in the format its extension names (.pal the "
            "game's 6-bit format, .gpl, .act, .png) unless --format names one (jasc for a JASC-PAL .pal). The "
            "game reads each 6-bit component v back as v * 4, so an 8-bit component c is written as the nearest "
            "such value, min(63, (c + 2) / 4); each colour this changes is listed with what the game will show.");
        // CLI11 accepts only "convert", so Run does not look at m_action.
        c->add_option("ACTION", m_action, "convert")->required()->check(CLI::IsMember({"convert"}));
        c->add_option("IN", m_in, "The palette file read")->required()->check(NotEmpty("a palette"));
        c->add_option("OUT", m_out, "The palette file written, replaced only when complete")
            ->required()
            ->check(NotEmpty("a file"))
            ->check(NotStandardStream("a file"));
        c->add_option("--format", m_format, "The format of OUT: pal (6-bit game), jasc, gpl, act or png")
            ->type_name("pal|jasc|gpl|act|png")
            ->check(CLI::IsMember({"pal", "jasc", "gpl", "act", "png"}, CLI::ignore_case));
        return c;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        // An explicit --format wins over the extension of OUT, which is then not looked at.
        std::optional<TPaletteFormat> format =
            m_format.empty() ? PaletteFormatFromExtension(m_out) : PaletteFormatFromName(m_format);
        if (!format)
            throw TUsageError{"OUT's extension names no palette format (.pal, .gpl, .act, .png): give --format"};
        const std::string folder = context.PaletteFolder.empty() ? DefaultPaletteFolder() : context.PaletteFolder;
        const std::string found = FindPaletteWithGame(m_in, folder, TS);
        // When the search finds nothing, the name is used as typed, so that the read below deals
        // with it and reports any failure.
        const std::string in = found.empty() ? m_in : found;
        // Compares the path that was found, not the typed name: a short name may lead to a file in
        // the palette folder that OUT names in full.
        if (IsSameFile(in, m_out))
            throw TUsageError{m_out + " is the palette being read: writing it would replace it"};
        try {
            TPalette palette{};
            // A palette inside a game archive is read from its bytes.
            const TPaletteRead read = IsArchivePath(in)
                                          ? ReadAnyPaletteBytes(ReadPathBytes(in, MaxPaletteFileSize), in, palette)
                                          : ReadAnyPaletteFile(in, palette);
            // Warnings go to err and leave the status at 0; the conversion goes on.
            for (const std::string &warning : read.Warnings)
                err << "korvane-cli: warning: " << in << ": " << warning << "\n";
            // Comes after the read is complete, so an input that throws leaves OUT as it was.
            const TPaletteWrite written = SavePaletteFile(palette, m_out, *format);
            out << m_out << ": " << PaletteFormatName(*format) << " from " << PaletteFormatName(read.Format) << ", "
                << read.Count << " colours read\n";
            // By the rule in the help text, a component of 255 is stored as min(63, 257 / 4) = 63
            // and read back as 252, so white is listed as #FFFFFF -> #FCFCFC. A component of 128
            // is stored as 32, comes back as 128 and is unchanged.
            if (!written.Changed.empty()) {
                out << "rounded to 6 bits: " << written.Changed.size() << " colours\n";
                for (const uint8_t index : written.Changed) {
                    // palette still holds the colour as it was read, so the line can show the old
                    // value beside the one from GameColour.
                    const TRGB colour = palette[index];
                    // The cast to int matters: a stream prints a uint8_t as a character, not as a
                    // number.
                    out << "  " << int(index) << ": " << Hex(colour) << " -> " << Hex(GameColour(colour)) << "\n";
                }
            }
        } catch (const ESpriteError &e) {
            err << "korvane-cli: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }

private:
    // Filled by CLI11 through the references taken in AddTo. An empty m_format means that --format
    // was not given.
    std::string m_action, m_in, m_out, m_format;
};

} // namespace

TCommandPtr MakePaletteCommand()
{
    return std::make_unique<TPaletteCommand>();
}

} // namespace korvane::cli
