// SPDX-License-Identifier: MIT
// check FILE...: names every problem the readers found in each sprite file.
#include "Command.h"
#include "Options.h"

#include "Errors.h"
#include "SHP.h"

namespace korvane::cli {

namespace {

class TCheckCommand : public TCommand {
public:
    const char *Usage() const override
    {
        return "  check FILE...                    one line per problem found in each sprite file;\n"
               "                                   status 1 when any file has one\n";
    }

    CLI::App *AddTo(CLI::App &app) override
    {
        CLI::App *check = app.add_subcommand("check", "Name every problem found in each sprite file.");
        check->add_option("FILE", m_files, "Sprite files")->required();
        return check;
    }

    // One line on out per problem ("FILE: frame 3, byte 1234: ..."), a file
    // that cannot be read or recognised counting as one (its line goes to
    // err, as with the other commands), then the summary line. Status 1 when
    // any file has a problem.
    int Run(const TContext &, std::ostream &out, std::ostream &err) override
    {
        size_t damaged = 0, problems = 0;
        for (const std::string &file : m_files) {
            TSHP sprite;
            if (!LoadSprite(sprite, file, err)) {
                ++damaged;
                ++problems;
                continue;
            }
            for (const TLoadWarning &w : sprite.Warnings())
                out << file << ": " << FormatWarning(w) << "\n";
            problems += sprite.Warnings().size();
            damaged += !sprite.Warnings().empty();
        }
        out << m_files.size() << (m_files.size() == 1 ? " file" : " files") << " checked, " << damaged
            << (damaged == 1 ? " has" : " have") << " problems (" << problems
            << (problems == 1 ? " problem" : " problems") << ")\n";
        return damaged == 0 ? 0 : 1;
    }

private:
    std::vector<std::string> m_files;
};

} // namespace

TCommandPtr MakeCheckCommand()
{
    return std::make_unique<TCheckCommand>();
}

} // namespace korvane::cli
