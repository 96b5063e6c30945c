// SPDX-License-Identifier: MIT
// The PNG readers of the library, for the WebAssembly build, which has no
// libpng: the page decodes PNG pictures itself and hands the import their
// indices or pixels (SpriteFromPictures), so these are never reached. They
// refuse with a sentence should anything call them.
#include "IndexedPNG.h"
#include "PNGFile.h"

#include "Errors.h"

namespace korvane {

bool ReadIndexedPNG(std::span<const uint8_t>, TBitmap8 &, uint64_t)
{
    throw EImageError("This page reads PNG pictures in the browser, not in the library.");
}

TPNGImage LoadPNGBytes(std::span<const uint8_t>, const std::string &name, uint64_t)
{
    throw EImageError("This page reads PNG pictures in the browser, not in the library (" + name + ").");
}

} // namespace korvane
