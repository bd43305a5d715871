// Image rebuilds: the 1,000-image baseline of the UI benchmarks on its own
// (bench/ui_bench.h). Reports images rebuilt per second and the heap
// allocations per steady frame, which the design promises to be 0.

#include "bench/ui_bench.h"

BENCHMARK(UiBench::RebuildMixedImages)->Unit(benchmark::kMillisecond);
