// SPDX-License-Identifier: MIT
// The file test of either layout.
#include "Detect.h"

#include "Errors.h"

#include <sys/stat.h>

namespace korvane {

bool IsSHP(const std::string &fileName)
{
    TFileStream stream(fileName, TFileStream::Mode::Read);
    // The second test can reuse the stream because each test reads from position 0.
    return IsTDSHP(stream) || IsTSSHP(stream);
}

bool IsTDSHPFile(const std::string &path)
{
    struct stat file {};
    // stat follows symbolic links, so a link to a regular file passes; a FIFO is turned away
    // before an open that could block.
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return false;
    try {
        TFileStream stream(path, TFileStream::Mode::Read);
        return IsTDSHP(stream);
    } catch (const ESpriteError &) {
        // Only ESpriteError becomes false; other exceptions reach the caller.
        return false;
    }
}

} // namespace korvane
