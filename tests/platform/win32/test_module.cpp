// A module for the loader tests: DllMain records every call (also in the environment variable
// KORVAN_TEST_MODULE_LOG, which outlives the module), and refuses the attach when
// KORVAN_TEST_MODULE_REFUSE is 1.
#include <cstdlib>
#include <string>

#include "platform/win32/windows.h"

namespace {
std::string g_events;
HINSTANCE g_instance = nullptr;
std::u16string g_pathSeenOnAttach;
} // namespace

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    g_instance = instance;
    g_events += reason == DLL_PROCESS_ATTACH   ? "attach;"
                : reason == DLL_PROCESS_DETACH ? "detach;"
                                               : "other;";
    if (reserved)
        g_events += "reserved;";
    const char* log = std::getenv("KORVAN_TEST_MODULE_LOG");
    const std::string logged =
        std::string(log ? log : "") + (reason == DLL_PROCESS_ATTACH ? "attach;" : "detach;");
    // setenv copies the text, so the local string may go. The entry is written before the refusal
    // below, so a refused attach is logged too.
    setenv("KORVAN_TEST_MODULE_LOG", logged.c_str(), 1);
    if (reason == DLL_PROCESS_ATTACH) {
        WCHAR path[MAX_PATH];
        // The path stays empty when the call returns 0, which shows a reader that the lookup
        // failed during the attach.
        if (GetModuleFileNameW(instance, path, MAX_PATH) > 0)
            g_pathSeenOnAttach = path;
        DisableThreadLibraryCalls(instance);
        const char* refuse = std::getenv("KORVAN_TEST_MODULE_REFUSE");
        if (refuse && *refuse == '1')
            return FALSE;
    }
    return TRUE;
}

extern "C" const char* TestModuleEvents() {
    // The pointer reaches into g_events, so it holds only until the next DllMain call appends to
    // it or the module is unloaded.
    return g_events.c_str();
}
extern "C" HINSTANCE TestModuleInstance() {
    return g_instance;
}
extern "C" const char16_t* TestModulePathSeenOnAttach() {
    return g_pathSeenOnAttach.c_str();
}
extern "C" HINSTANCE TestModuleOwnHandle() {
    // Looks the module up by the address of one of its own functions, independently of g_instance,
    // so that the two handles can be compared.
    return KorvanModuleFromAddress(reinterpret_cast<const void*>(&TestModuleEvents));
}
