/*
 * Finds the module on disk, compares it with the one the registry hive names for the decoder, and
 * has the module register itself when they differ. PrepareModule runs the whole path;
 * CallRegistrationEntry is the step that loads the module and calls into it, for removal as well.
 * Paths are compared in resolved form, and failures travel up as false with one line in *error.
 */
#include "graph/module_registration.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "graph/hresult_text.h"
#include "platform/dshow/registry_key.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/module_loader.h"
#include "platform/win32/registry.h"

namespace korvan::host {
namespace {

constexpr char kModuleName[] = "libkorvan.so";

// An empty result stands for failure, which includes a path that does not exist, since realpath
// resolves only what is there.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string ProgramDirectory() {
    const std::string self = RealPath("/proc/self/exe");
    const size_t slash = self.find_last_of('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

} // namespace

bool FindModule(std::string* module, std::string* error) {
    std::string candidates[] = {ProgramDirectory() + "/" + kModuleName,
#ifdef KORVAN_BUILD_MODULE_PATH
                                KORVAN_BUILD_MODULE_PATH
#endif
    };
    for (const std::string& candidate : candidates) {
        if (candidate.empty() || access(candidate.c_str(), R_OK) != 0)
            continue;
        *module = RealPath(candidate);
        // A file that vanished after the access check resolves to an empty path, and the next
        // candidate gets its turn.
        if (!module->empty())
            return true;
    }
    *error = std::string("cannot find ") + kModuleName + " beside the program or in its build tree";
    return false;
}

std::string RegisteredDecoderModule() {
    RegistryKey key;
    std::u16string module;
    // The short circuit keeps QueryString from running on a key that did not open.
    if (key.Open(HKEY_CLASSES_ROOT,
                 u"CLSID\\" + GuidText(kKorvanDecoderClsid) + u"\\InprocServer32",
                 KEY_READ) != ERROR_SUCCESS ||
        key.QueryString(nullptr, module, PATH_MAX) != ERROR_SUCCESS)
        return std::string();
    return KorvanToNarrow(CP_UTF8, module);
}

bool CallRegistrationEntry(const std::string& module, bool registering, std::string* error) {
    // A hold that cannot take the lock is no reason to stop: the hive is still read, and a save
    // then fails with the cause.
    KorvanRegistryHold hold;
    // The registry's diagnostics name the hive file and the cause; it prints none itself.
    std::string problem;
    if (KorvanRegistryCheck(&problem) != ERROR_SUCCESS) {
        *error = "the registry cannot be used: " + problem;
        return false;
    }
    KorvanRegistryTakeFailure(nullptr); // what failed before is not this call's cause
    const std::u16string wide = KorvanToWide(CP_UTF8, module);
    HMODULE handle = LoadLibraryW(wide.c_str());
    if (!handle) {
        *error = "cannot load " + module;
        return false;
    }
    const char* entry = registering ? "DllRegisterServer" : "DllUnregisterServer";
    using Entry = HRESULT (*)();
    auto call =
        reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(handle, entry)));
    // A module without the entry point takes the same failure branch as one whose call failed,
    // with E_NOINTERFACE as the code.
    const HRESULT hr = call ? call() : E_NOINTERFACE;
    FreeLibrary(handle);
    if (FAILED(hr)) {
        *error = std::string(entry) + " of " + module + " failed (" + HexResult(hr) + ")";
        // A failure the registry recorded during the call is the more exact cause, so it is
        // preferred; the deleted-key hint is given only when nothing was recorded.
        if (KorvanRegistryTakeFailure(&problem) != ERROR_SUCCESS)
            *error += ": " + problem;
        else if (hr == HRESULT_FROM_WIN32(ERROR_KEY_DELETED))
            *error += ": another program deleted a key of the module's while this one wrote it "
                      "(a registration or removal at the same moment that does not take the "
                      "hive's lock); run it again";
        return false;
    }
    return true;
}

bool EnsureModuleRegistered(const std::string& module, bool* registeredNow, std::string* error) {
    *registeredNow = false;
    // Under the lock the hive is read afresh: a registration another process finished while
    // this one waited is seen, and used.
    KorvanRegistryHold hold;
    // The hive may name the module through a symbolic link, so its path is resolved before
    // comparing. No registration, or one whose file is gone, resolves to an empty string, which
    // differs from a found module and leads to registering.
    if (RealPath(RegisteredDecoderModule()) == module)
        return true;
    // This takes a hold of its own while the one above is still in scope, so the two nest.
    if (!CallRegistrationEntry(module, true, error))
        return false;
    *registeredNow = true;
    return true;
}

bool PrepareModule(std::string* error) {
    std::string module;
    bool registeredNow = false;
    if (!FindModule(&module, error) || !EnsureModuleRegistered(module, &registeredNow, error))
        return false;
    if (registeredNow)
        std::fprintf(stderr, "korvan-graph: registered %s in %s\n", module.c_str(),
                     KorvanRegistryPath().c_str());
    return true;
}

} // namespace korvan::host
