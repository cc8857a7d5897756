#pragma once

namespace bench {

// With VARLO_BENCH_LOCKS=<ms> set, every data file opened afterwards in this process
// reports each hold of its lock longer than <ms> on stderr (see locktrace.cpp).
void traceLocks();

}  // namespace bench
