// SPDX-License-Identifier: MIT
// korvane-bench: Google Benchmark figures of the sprite library, each beside
// memcpy and memset of as many bytes. "--child ..." runs one high-frame
// measurement in this process and prints its time and peak memory.
#include "Figures.h"

#include <cstring>

#include <malloc.h>

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return RunHighFrameChild(argc - 2, argv + 2);

    // The figures measure the library's work in a warm process: freed memory
    // stays with the allocator instead of going back to the system after
    // every iteration and being faulted in again by the next. The "cold"
    // figures hand it back on purpose, and the high-frame children run with
    // the allocator's defaults in fresh processes.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);

    RegisterReadBenchmarks();
    RegisterWriteRenderBenchmarks();
    RegisterHighFrameBenchmarks();
    RegisterCopyBenchmarks();
    RegisterBaselines();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveBenchFiles();
    return 0;
}
