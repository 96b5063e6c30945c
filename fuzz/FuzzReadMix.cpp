// SPDX-License-Identifier: MIT
// libFuzzer entry point; the checks themselves live in FuzzArchiveChecks.cpp.
#include "FuzzChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckReadMix(std::span<const uint8_t>(data, size));
    return 0;
}
