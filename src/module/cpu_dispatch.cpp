#include "module/cpu_dispatch.h"

#ifdef KORVAN_MODULE_HAS_IPP
#include "platform/ipp/ipp.h"
#endif

namespace korvan::module {

// How often InitCpuDispatch selected the processor path (tests read it).
int g_cpuPathSelections = 0;

} // namespace korvan::module

namespace {

// Set before the selection runs; the loader serialises attach calls.
bool g_cpuPathSelected = false;

} // namespace

void CALLBACK InitCpuDispatch(BOOL, const CLSID*) {
    if (g_cpuPathSelected)
        return;
    g_cpuPathSelected = true;
    ++korvan::module::g_cpuPathSelections;
#ifdef KORVAN_MODULE_HAS_IPP
    ippStaticInit();
#endif
}
