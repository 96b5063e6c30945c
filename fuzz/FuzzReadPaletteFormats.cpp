// SPDX-License-Identifier: MIT
// libFuzzer entry point; the checks themselves live in FuzzArtistChecks.cpp.
#include "FuzzArtistChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckReadPaletteFormats(std::span<const uint8_t>(data, size));
    return 0;
}
