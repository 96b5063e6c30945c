// SPDX-License-Identifier: MIT
// Saving a sprite: the save entry points over the replacing file writer.
#include "Errors.h"
#include "FileWrite.h"
#include "SHP.h"

#include <new>

namespace korvane {

namespace {

const char *const OneFrameLoadMessage = "Can not save a SHP with OneFrameLoad enabled....";

} // namespace

bool TSHP::SaveToStream(TStream &stream)
{
    if (OneFrameLoad)
        throw EAssertionFailed(OneFrameLoadMessage, "SHP");
    if (FileFormat != ffTS)
        return false;
    try {
        WriteTS(stream);
        if (EmbeddedPalette)
            WriteExtra(stream);
    } catch (const std::bad_alloc &) {
        throw EMemoryLimit("Not enough memory to save the sprite");
    }
    Saved = true;
    FromFile = true;
    return true;
}

bool TSHP::SaveToFile(const std::string &fileName)
{
    if (OneFrameLoad)
        throw EAssertionFailed(OneFrameLoadMessage, "SHP");
    if (FileFormat != ffTS)
        return false;
    // Refuse a sprite the layout cannot hold before any file exists.
    CheckWritableTS();
    try {
        WriteFileReplacing(fileName, [this](TStream &file) {
            WriteTS(file);
            // The palette the file held goes with it.
            if (EmbeddedPalette)
                WriteExtra(file);
        });
    } catch (const std::bad_alloc &) {
        throw EMemoryLimit("Not enough memory to save \"" + fileName + "\"");
    }
    FileName = fileName;
    Saved = true;
    FromFile = true;
    return true;
}

} // namespace korvane
