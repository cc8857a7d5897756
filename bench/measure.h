#pragma once
// What the benchmarks measure besides time: the process's peak memory, and one
// printed line per figure beside its target.
#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

// The peak resident memory of this process so far, in MB (0 where unknown).
inline long peakMb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return 0;
}

// Prints the figure and its target; true when the target is met.
inline bool check(const char* what, double value, double target, const char* unit) {
    const bool ok = value <= target;
    std::printf("%-52s %10.1f %s   target %8.1f %s   %s\n", what, value, unit, target, unit, ok ? "ok" : "MISSED");
    return ok;
}

}  // namespace bench
