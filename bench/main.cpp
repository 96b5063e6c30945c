// SPDX-License-Identifier: MIT
// korvane-bench: Google Benchmark figures of the sprite library, each beside
// memcpy and memset of as many bytes. "--child ..." runs one high-frame
// measurement in this process and prints its time and peak memory.
#include "Figures.h"

#include <cstring>

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return RunHighFrameChild(argc - 2, argv + 2);

    RegisterReadBenchmarks();
    RegisterHighFrameBenchmarks();
    RegisterBaselines();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
