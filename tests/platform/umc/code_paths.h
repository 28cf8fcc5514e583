// The IPP stand-in's code paths that this processor can run, for tests that run the kit under
// each of them.
#pragma once

#include <ostream>
#include <vector>

#include "platform/ipp/cpu_features.h"
#include "platform/ipp/ipp_core.h"

namespace umc_test {

struct CodePath {
    const char* name; // the IPP stand-in's name of the path
    KorvanIppPathLevel level;
    korvan_ipp::CpuFeatures features; // what selects it
};

// Its name, for test names and messages.
void PrintTo(const CodePath& path, std::ostream* os);

// Plain, SSE2 and, where the processor has it, AVX2.
std::vector<CodePath> RunnableCodePaths();

// Selects a path for its lifetime, then the one before it again (plain or the processor's).
class ScopedCodePath {
public:
    explicit ScopedCodePath(const CodePath& path);
    ~ScopedCodePath();
    ScopedCodePath(const ScopedCodePath&) = delete;
    ScopedCodePath& operator=(const ScopedCodePath&) = delete;

private:
    KorvanIppPathLevel m_before;
};

} // namespace umc_test
