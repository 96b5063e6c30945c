// SPDX-License-Identifier: MIT
// libFuzzer entry point; the checks themselves live in FuzzChecks.cpp.
#include "FuzzChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckGameFoldersSetting(std::span<const uint8_t>(data, size));
    return 0;
}
