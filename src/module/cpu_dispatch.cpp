#include "module/cpu_dispatch.h"

#include "platform/ipp/ipp.h"

namespace {

// Set before the selection runs; the loader serialises attach calls.
bool g_cpuPathSelected = false;

} // namespace

void CALLBACK InitCpuDispatch(BOOL, const CLSID*) {
    if (g_cpuPathSelected)
        return;
    g_cpuPathSelected = true;
    ippStaticInit();
}
