// The benchmarks of this program, registered by bench_main.cpp.
#pragma once

namespace umc_bench {

// "Decode/layer/threads:N" and "Decode/libavcodec/threads:N" for each thread count.
void RegisterDecodeBenchmarks();
// "Convert/FORMAT" and "Memcpy/FORMAT" (the output size of FORMAT) for each target format.
void RegisterConversionBenchmarks();

} // namespace umc_bench
