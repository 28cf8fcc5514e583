// libx264 functions that the library exports but its public header does not declare.
//
// The engine's allocator (x264_malloc / x264_free) owns every block the engine frees itself,
// and x264_param2string gives the engine's own option text of a parameter set, the text it puts
// into its statistics header and its version message.
#pragma once

// x264.h needs the fixed-width integer types declared before it.
#include <cstdint>
#include <x264.h>

extern "C" {
void* x264_malloc(int64_t size);
void x264_free(void* block);
// The option text of p; with b_res the picture size ("WxH ") leads it. The result comes from
// x264_malloc and is freed with x264_free; NULL when it cannot be allocated.
char* x264_param2string(x264_param_t* p, int b_res);
}
