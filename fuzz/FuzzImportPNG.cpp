// SPDX-License-Identifier: MIT
// libFuzzer entry point; the check itself lives in FuzzFormatChecks.cpp.
#include "FuzzFormatChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckImportPNG(std::span<const uint8_t>(data, size));
    return 0;
}
