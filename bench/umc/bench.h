// The benchmarks of this program, registered by bench_main.cpp.
#pragma once

namespace umc_bench {

// "Decode/layer/threads:N" and "Decode/libavcodec/threads:N" for each thread count.
void RegisterDecodeBenchmarks();
// "Convert/FORMAT" and "Memcpy/FORMAT" (the output size of FORMAT) for each target format, an RGB
// FORMAT with a matrix after it (RGB32_BT709) for the kit's own routines, which also run as
// "Convert/FORMAT/sse2" and "Convert/FORMAT/plain" on those narrower code paths.
void RegisterConversionBenchmarks();

} // namespace umc_bench
