// SPDX-License-Identifier: MIT
// The korvane-cli application: the commands under one CLI11 parser, the
// usage text, and the exit statuses.
#include "Cli.h"
#include "Command.h"

#include "Options.h"

#include "DataFolder.h"
#include "Errors.h"
#include "Load.h"
#include "Palette.h"
#include "SHP.h"
#include "Version.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>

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
    commands.push_back(MakePalettesCommand());
    commands.push_back(MakePaletteCommand());
    commands.push_back(MakeCheckCommand());
    commands.push_back(MakeEditCommand());
    commands.push_back(MakeSplitShadowsCommand());
    commands.push_back(MakeMergeShadowsCommand());
    commands.push_back(MakeRepaletteCommand());
    commands.push_back(MakePaletteUsageCommand());
    commands.push_back(MakeDiffCommand());
    commands.push_back(MakeMixCommand());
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
            "  korvane-cli help COMMAND         the same\n"
            "  korvane-cli --data DIR COMMAND ...\n"
            "                                   use DIR as the data folder (its palette/ ...)\n"
            "                                   instead of KORVANE_DATA, the folder beside\n"
            "                                   the program or ~/.local/share/korvane\n"
            "  korvane-cli --game-folder GAME=DIR COMMAND ...\n"
            "                                   read GAME's (TD, RA1, TS, RA2) own palettes from\n"
            "                                   its folder DIR (repeatable; also KORVANE_GAME_FOLDERS\n"
            "                                   as \"TS=DIR:RA2=DIR\"); without, the usual places\n";
    return text;
}

// The one line after a usage error's message.
std::string Hint(const CLI::App *command)
{
    return command ? "see korvane-cli " + command->get_name() + " --help\n" : std::string("see korvane-cli --help\n");
}

// Standard input, read in full on the first call; "-" may be read from
// several threads. More than the largest sprite file is refused (EFileError,
// on every call) rather than read on without end.
std::function<const std::vector<uint8_t> &()> StandardInputOf(std::istream &in)
{
    struct TShared {
        std::once_flag Once;
        std::vector<uint8_t> Bytes;
        std::string Problem;
    };
    auto shared = std::make_shared<TShared>();
    return [shared, &in]() -> const std::vector<uint8_t> & {
        std::call_once(shared->Once, [&] {
            try {
                shared->Bytes = ReadStreamBounded(in, "standard input");
            } catch (const EFileError &e) {
                shared->Problem = e.what();
            }
        });
        if (!shared->Problem.empty())
            throw EFileError(shared->Problem);
        return shared->Bytes;
    };
}

// Whether text is a number ("-5", "-0.5"), which is an option's value rather
// than an option.
bool IsNumber(const std::string &text)
{
    return text.size() > 1 && text.find_first_not_of("-+.0123456789") == std::string::npos &&
           std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A usage error that CLI11's own message would put vaguely: an argument that
// looks like an option but names none of its command's, or a command that
// doesn't exist.
struct TMisuse {
    std::string Message;
    const CLI::App *Command = nullptr; // the command given, for the hint
};

std::optional<TMisuse> FindMisuse(const CLI::App &app, const std::vector<std::string> &args)
{
    const CLI::App *command = nullptr;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--")
            break;
        if (arg.size() > 1 && arg[0] == '-' && !IsNumber(arg)) {
            const std::string name = arg.substr(0, arg.find('='));
            const CLI::App &scope = command ? *command : app;
            const CLI::Option *option = scope.get_option_no_throw(name);
            if (!option && name.size() > 2 && name[1] != '-') {
                // Short flags run together ("-rv").
                bool allFlags = true;
                for (size_t k = 1; k < name.size() && allFlags; ++k) {
                    const CLI::Option *flag = scope.get_option_no_throw(std::string("-") + name[k]);
                    allFlags = flag && flag->get_items_expected_min() == 0;
                }
                if (allFlags)
                    continue;
            }
            if (!option)
                return TMisuse{"unknown option " + name, command};
            if (option->get_items_expected_min() > 0 && name.size() == arg.size())
                ++i; // its value
            continue;
        }
        if (!command) {
            for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; }))
                if (sub->get_name() == arg)
                    command = sub;
            if (!command)
                return TMisuse{"unknown command " + arg, nullptr};
        }
    }
    return std::nullopt;
}

} // namespace

std::string ProgramDir()
{
    return ProgramFolder();
}

namespace {

// The palette and scheme folders of a run; empty for the ones of the data
// folder's lookup (DefaultPaletteFolder, DefaultSchemeFolder).
struct TFolders {
    std::string Palettes, Schemes;
};

// catchSignals: batches stop on SIGINT and SIGTERM (TContext::CatchSignals).
int Run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err,
        const std::function<TFolders()> &foldersOf, bool catchSignals = false)
{
    const std::vector<TCommandPtr> commands = MakeCommands();
    CLI::App app("Reads, converts, exports, halves, edits, compares and reports on SHP sprite files.", "korvane-cli");
    app.set_version_flag("--version", std::string("korvane-cli ") + korvane::Version, "Print the version");
    app.require_subcommand(1);
    std::string dataDir;
    app.add_option("--data", dataDir, "Use DIR as the data folder")->type_name("DIR")->check(NotEmpty("a folder"));
    std::vector<std::string> gameFolderArgs;
    app.add_option("--game-folder", gameFolderArgs,
                   "Read the game's own palettes from its folder (GAME one of TD, RA1, TS, RA2; repeatable)")
        ->type_name("GAME=DIR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // As before, an option given twice takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::vector<std::pair<CLI::App *, TCommand *>> subcommands;
    subcommands.reserve(commands.size());
    for (const TCommandPtr &command : commands)
        subcommands.emplace_back(command->AddTo(app), command.get());
    std::string helpTopic;
    CLI::App *help = app.add_subcommand("help", "Describe a command and its options");
    help->add_option("COMMAND", helpTopic, "The command");
    // A positional's name is its value form (IN, FILE ...): CLI11's type
    // name after it ("IN TEXT") would only name a C++ type.
    for (CLI::App *command : app.get_subcommands(std::function<bool(CLI::App *)>{}))
        for (CLI::Option *option : command->get_options())
            if (option->get_positional())
                option->type_name("");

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
        // CLI11 answers --version as soon as it meets it; anything beside it
        // would go unread.
        if (args.size() != 1) {
            err << "korvane-cli: --version takes nothing else\n" << Hint(nullptr);
            return 2;
        }
        out << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError &e) {
        if (const std::optional<TMisuse> misuse = FindMisuse(app, args)) {
            err << "korvane-cli: " << misuse->Message << "\n" << Hint(misuse->Command);
            return 2;
        }
        const std::vector<CLI::App *> chosen = app.get_subcommands();
        err << "korvane-cli: " << e.what() << "\n" << Hint(chosen.empty() ? nullptr : chosen.front());
        return 2;
    }

    const CLI::App *chosen = app.get_subcommands().front();
    if (chosen == help) {
        if (helpTopic.empty()) {
            out << Usage(commands);
            return 0;
        }
        for (const auto &subcommand : subcommands)
            if (subcommand.first->get_name() == helpTopic) {
                out << subcommand.first->help();
                return 0;
            }
        err << "korvane-cli: help: no command " << helpTopic << "\n" << Hint(nullptr);
        return 2;
    }

    // The palette folder of the automatic choice and the scheme folder are
    // the data folder's.
    const TFolders folders = dataDir.empty() ? foldersOf()
                                             : TFolders{WithTrailingSeparator(dataDir) + "palette/",
                                                        WithTrailingSeparator(dataDir) + "cscheme"};

    // The game folders the palette lookups of this run read.
    TGameFolders named;
    for (const std::string &argument : gameFolderArgs)
        if (!AddGameFolderArgument(argument, named)) {
            err << "korvane-cli: --game-folder " << argument << ": not GAME=DIR (GAME one of TD, RA1, TS, RA2)\n"
                << Hint(nullptr);
            return 2;
        }
    const TGameFolderPlaces places = GameFolderPlacesOfProcess();
    const std::array<TGameFolderChoice, GameCount> gameFolders =
        ChooseGameFolders(named, "--game-folder", places, ReadGameFoldersSetting(GameFoldersSettingPath(places)));
    SetGameFoldersInUse(FoldersOf(gameFolders));

    const auto command = std::find_if(subcommands.begin(), subcommands.end(),
                                      [&](const auto &subcommand) { return subcommand.first == chosen; });
    try {
        // One pixel budget for the whole run, shared by a batch's jobs.
        TPixelBudget pixelBudget;
        TContext context{
            folders.Palettes, folders.Schemes, StandardInputOf(in), &err == &std::cerr && isatty(STDERR_FILENO) == 1,
            gameFolders,      catchSignals,    &pixelBudget};
        return command->second->Run(context, out, err);
    } catch (const TUsageError &e) {
        err << "korvane-cli: " << e.Message << "\n" << Hint(chosen);
        return 2;
    } catch (const std::exception &e) {
        err << "korvane-cli: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int RunCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, const std::string &paletteFolder)
{
    return Run(args, std::cin, out, err, [&] { return TFolders{paletteFolder, {}}; });
}

int RunCli(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err,
           const std::string &paletteFolder)
{
    return Run(args, in, out, err, [&] { return TFolders{paletteFolder, {}}; });
}

int RunCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
           const std::function<std::string()> &dataFolder)
{
    return Run(
        args, std::cin, out, err,
        [&] {
            const std::string folder = WithTrailingSeparator(dataFolder());
            return TFolders{folder + "palette/", folder + "cscheme"};
        },
        true);
}

} // namespace korvane::cli
