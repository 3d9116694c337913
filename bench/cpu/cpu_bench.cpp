// The integer benchmark's routine natively, under Google Benchmark.
#include <benchmark/benchmark.h>

#include "cpu/dhrystone.h"

namespace {

void BM_DhrystoneRun(benchmark::State& state) {
    for (auto _ : state) fnd::cpu::DhrystoneRun(nullptr);
    state.counters["kDhrystones/s"] =
        benchmark::Counter(2000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DhrystoneRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
