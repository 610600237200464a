#pragma once
// Command-line arguments for benchmark::Initialize with the repetitions of different benchmarks run in a
// random, interleaved order (unless the caller chose an order): on a shared machine a benchmark and its
// baseline are then measured across the same moments of load rather than one after the other.
#include <cstring>
#include <vector>

inline std::vector<char *> interleavedRunArguments(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    for (int i = 1; i < argc; ++i)
        if (std::strstr(argv[i], "random_interleaving"))
            return args;
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    return args;
}
