// SPDX-License-Identifier: MIT
// The korvane-cli application: the commands under one CLI11 parser, the
// usage text, and the exit statuses.
#include "Cli.h"
#include "Command.h"

#include "Options.h"
#include "Palette.h"
#include "SHP.h"
#include "Version.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace korvane::cli {

namespace {

// Every command, in the order of the usage text. A new command is one more
// line here and a file of its own.
std::vector<TCommandPtr> MakeCommands()
{
    std::vector<TCommandPtr> commands;
    commands.push_back(MakeInfoCommand());
    commands.push_back(MakeExportCommand());
    commands.push_back(MakeConvertCommand());
    commands.push_back(MakeHalveCommand());
    commands.push_back(MakeImportCommand());
    commands.push_back(MakeReportCommand());
    commands.push_back(MakeSchemesCommand());
    commands.push_back(MakeRecolourCommand());
    return commands;
}

std::string Usage(const std::vector<TCommandPtr> &commands)
{
    std::string text = "usage: korvane-cli COMMAND ...\n"
                       "\n"
                       "commands:\n";
    for (const TCommandPtr &command : commands)
        text += command->Usage();
    text += "\n"
            "  korvane-cli --version            print the version\n"
            "  korvane-cli COMMAND --help       describe a command and its options\n"
            "  korvane-cli --data DIR COMMAND ...\n"
            "                                   use DIR as the data folder (its palette/ ...)\n"
            "                                   instead of KORVANE_DATA, the folder beside\n"
            "                                   the program or ~/.local/share/korvane\n";
    return text;
}

} // namespace

std::string ProgramDir()
{
    return ProgramFolder();
}

namespace {

int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
        const std::function<std::string()> &paletteFolderOf)
{
    const std::vector<TCommandPtr> commands = MakeCommands();
    CLI::App app("Reads, converts, exports, halves and reports on SHP sprite files.", "korvane-cli");
    app.set_version_flag("--version", std::string("korvane-cli ") + korvane::Version, "Print the version");
    app.require_subcommand(1);
    std::string dataDir;
    app.add_option("--data", dataDir, "Use DIR as the data folder")->type_name("DIR")->check(NotEmpty("a folder"));
    // As before, an option given twice takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::vector<std::pair<CLI::App *, TCommand *>> subcommands;
    subcommands.reserve(commands.size());
    for (const TCommandPtr &command : commands)
        subcommands.emplace_back(command->AddTo(app), command.get());

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp &) {
        const std::vector<CLI::App *> chosen = app.get_subcommands();
        if (chosen.empty())
            out << Usage(commands);
        else
            out << chosen.front()->help();
        return 0;
    } catch (const CLI::CallForVersion &e) {
        out << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError &e) {
        err << "korvane-cli: " << e.what() << "\n" << Usage(commands);
        return 2;
    }

    // The palette folder of the automatic choice is the data folder's.
    const std::string paletteFolder = dataDir.empty() ? paletteFolderOf() : WithTrailingSeparator(dataDir) + "palette/";

    const CLI::App *chosen = app.get_subcommands().front();
    const auto command = std::find_if(subcommands.begin(), subcommands.end(),
                                      [&](const auto &subcommand) { return subcommand.first == chosen; });
    try {
        return command->second->Run(TContext{paletteFolder}, out, err);
    } catch (const TUsageError &e) {
        err << "korvane-cli: " << e.Message << "\n" << Usage(commands);
        return 2;
    } catch (const std::exception &e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int RunCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, const std::string &paletteFolder)
{
    return Run(args, out, err, [&] { return paletteFolder; });
}

int RunCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
           const std::function<std::string()> &dataFolder)
{
    return Run(args, out, err, [&] { return WithTrailingSeparator(dataFolder()) + "palette/"; });
}

} // namespace korvane::cli
