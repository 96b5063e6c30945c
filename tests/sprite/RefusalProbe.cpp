// SPDX-License-Identifier: MIT
// Loads the crafted files of CraftedFiles.h and every file below the folders
// or files given, each of which must be refused (no reader accepts it).
// CTest runs it under a small limit on the address space (ulimit -v), so that
// a reader that allocates what a header claims before refusing fails.
//
//   refusal_probe [FILE-OR-FOLDER...]
// Exit status 0 when every file was refused, 1 otherwise.
#include "CraftedFiles.h"
#include "Load.h"
#include "SHP.h"

#include <cstdio>
#include <exception>
#include <filesystem>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

bool Refused(const TLoadResult &loaded, const std::string &name)
{
    if (loaded.Format == ffNone && loaded.Sprite.FrameCount() == 0)
        return true;
    std::fprintf(stderr, "%s: accepted as a sprite of %d frames\n", name.c_str(), loaded.Sprite.FrameCount());
    return false;
}

bool ProbeFile(const std::string &path)
{
    try {
        return Refused(LoadFromFile(path), path);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    bool ok = true;
    for (const TRefusal &r : CraftedRefusals()) {
        try {
            ok = Refused(LoadFromBytes(r.File), r.Name) && ok;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", r.Name, e.what());
            ok = false;
        }
    }
    int files = 0;
    for (int k = 1; k < argc; ++k) {
        const fs::path given(argv[k]);
        if (fs::is_directory(given)) {
            for (const auto &entry : fs::recursive_directory_iterator(given))
                if (entry.is_regular_file()) {
                    ok = ProbeFile(entry.path().string()) && ok;
                    ++files;
                }
        } else {
            ok = ProbeFile(given.string()) && ok;
            ++files;
        }
    }
    if (argc > 1 && files == 0) {
        std::fprintf(stderr, "no files below the paths given\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
