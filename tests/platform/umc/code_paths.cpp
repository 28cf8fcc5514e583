#include "code_paths.h"

#include "platform/ipp/primitive_table.h"

namespace umc_test {

void PrintTo(const CodePath& path, std::ostream* os) {
    *os << path.name;
}

std::vector<CodePath> RunnableCodePaths() {
    std::vector<CodePath> paths;
    korvan_ipp::CpuFeatures f;
    paths.push_back({"px", korvanIppPathPx, f});
    const korvan_ipp::CpuFeatures& cpu = korvan_ipp::Features();
    if (!cpu.sse2)
        return paths;
    f.x86 = true;
    f.sse = f.sse2 = true;
    paths.push_back({"w7", korvanIppPathW7, f});
    if (cpu.avx2)
        paths.push_back({"l9", korvanIppPathL9, cpu});
    return paths;
}

ScopedCodePath::ScopedCodePath(const CodePath& path) : m_before(KorvanIppSelectedPathLevel()) {
    korvan_ipp::SelectPath(path.features);
}

ScopedCodePath::~ScopedCodePath() {
    korvan_ipp::SelectPath(m_before == korvanIppPathPx ? korvan_ipp::CpuFeatures{}
                                                       : korvan_ipp::Features());
}

} // namespace umc_test
