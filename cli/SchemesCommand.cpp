// SPDX-License-Identifier: MIT
// schemes [--category N|NAME] [FILE] [--schemes DIR]: lists the colour
// schemes; recolour IN OUT --scheme INDEX|NAME [--compression 0|1|2|3]
// [--layout ts|td] [--td-format deltas|keyframes] [--schemes DIR]: writes a
// sprite recoloured through one.
// Both read the schemes of the data folder's "cscheme" folder unless
// --schemes names another; the work is done by CliSchemes.cpp over the
// library.
#include "CliSchemes.h"
#include "Command.h"
#include "Options.h"

namespace korvane::cli {

namespace {

// Turns the arguments of two commands, one that lists colour schemes and one that recolours a
// sprite, into option structs and passes these to RunSchemes and RunRecolour, whose result Run
// returns. The parse fills some struct fields directly; Run fills others. AddTo keeps pointers to
// CLI11 options, because only their count() tells a value typed by the user from a default, so
// AddTo and the parse must both come before Run.
CLI::Option *AddSchemeFolderOption(CLI::App &app, std::string &folder)
{
    return app.add_option("--schemes", folder, "The scheme folder (default: cscheme in the data folder)")
        ->type_name("DIR")
        ->check(NotEmpty("a folder"));
}

// The folder --schemes names, else the data folder's.
void ChooseSchemeFolder(const TContext &context, const CLI::Option *option, std::string &folder, bool &given)
{
    // The parse has already put a typed folder into the same string, so it is only overwritten
    // when the option is absent: by the context's folder, or by the default when that is empty
    // too.
    given = option->count() > 0;
    if (!given)
        folder = context.SchemeFolder.empty() ? DefaultSchemeFolder() : context.SchemeFolder;
}

class TSchemesCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  schemes [--category N|NAME] [FILE] [--schemes DIR]\n"
               "                                   list the colour schemes: index, category, name;\n"
               "                                   with FILE only those that change a colour it uses\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *s = app.add_subcommand("schemes", "List the colour schemes (index, category, name).");
        s->add_option("FILE", m_file,
                      "List only the schemes that change a colour this sprite uses (- for standard input)");
        s->add_option("--category", m_category, "A category by number (0 to 19) or caption; 0 \"All\" lists every one")
            ->type_name("N|NAME");
        // The option belongs to the CLI11 app, not to this object, so the app must still exist
        // when Run asks it for its count.
        m_folderOption = AddSchemeFolderOption(*s, m_options.SchemeFolder);
        return s;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        ChooseSchemeFolder(context, m_folderOption, m_options.SchemeFolder, m_options.SchemeFolderGiven);
        m_options.StandardInput = context.StandardInput;
        // An empty text leaves Category, and below it File, as the struct starts out, so an empty
        // argument acts like one left out.
        if (!m_category.empty())
            m_options.Category = m_category;
        if (!m_file.empty())
            m_options.File = m_file;
        return RunSchemes(m_options, out, err);
    }

private:
    TSchemesOptions m_options;
    std::string m_category, m_file;
    CLI::Option *m_folderOption = nullptr;
};

class TRecolourCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  recolour IN OUT --scheme INDEX|NAME [--compression 0|1|2|3] [--layout ts|td]\n"
               "         [--td-format deltas|keyframes] [--schemes DIR]\n"
               "                                   write IN recoloured through a colour scheme (an\n"
               "                                   index or a name that schemes lists) to OUT\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *r = app.add_subcommand("recolour", "Write a sprite recoloured through a colour scheme.");
        r->add_option("IN", m_options.In, "The sprite file read (- for standard input)")->required();
        r->add_option("OUT", m_options.Out, "The SHP file written, replaced only when complete (- for standard output)")
            ->required();
        r->add_option("--scheme", m_options.Scheme, "The scheme: its index in the schemes list, or its name")
            ->type_name("INDEX|NAME")
            ->required();
        // The default 0 is also a value the user can type, so the option is kept for its count()
        // and not judged by the number.
        m_compressionOption =
            AddChoice(*r, "--compression", m_compression, "TS/RA2 only: 0 auto (default), 1 first half, 2 all, 3 none",
                      CompressionChoices(), false);
        m_layoutOption = AddChoice(*r, "--layout", m_layout, "ts (default) or td", LayoutChoices(), false);
        m_tdFormat.AddTo(*r);
        m_folderOption = AddSchemeFolderOption(*r, m_options.SchemeFolder);
        return r;
    }

    int Run(const TContext &context, std::ostream &out, std::ostream &err) override
    {
        ChooseSchemeFolder(context, m_folderOption, m_options.SchemeFolder, m_options.SchemeFolderGiven);
        m_options.StandardInput = context.StandardInput;
        // --layout td --compression 0 is refused although 0 is the default, since count() is then
        // above 0; --layout td alone passes. The exception isn't caught here and leaves Run before
        // RunRecolour is called.
        if (m_layout == ToIndex(ffTD) && m_compressionOption->count() > 0)
            throw TUsageError{"--compression only goes with --layout ts"};
        m_tdFormat.CheckLayout(FileFormatFromInt(m_layout).value());
        m_options.Compression = CompressionFromInt(m_compression).value();
        m_options.TDLayout = m_layout == ToIndex(ffTD);
        // A typed --layout ts and an absent --layout leave the same number in m_layout; this flag
        // is what tells RunRecolour which it was.
        m_options.LayoutGiven = m_layoutOption->count() > 0;
        m_options.TDMode = m_tdFormat.Mode();
        return RunRecolour(m_options, out, err);
    }

private:
    TRecolourOptions m_options;
    CLI::Option *m_folderOption = nullptr;
    int m_compression = 0;
    // Has to agree with the default named in the help text of --layout.
    int m_layout = ToIndex(ffTS);
    CLI::Option *m_layoutOption = nullptr;
    TTDFormatOption m_tdFormat;
    CLI::Option *m_compressionOption = nullptr;
};

} // namespace

TCommandPtr MakeSchemesCommand()
{
    return std::make_unique<TSchemesCommand>();
}

TCommandPtr MakeRecolourCommand()
{
    return std::make_unique<TRecolourCommand>();
}

} // namespace korvane::cli
