#include "module_registration.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/win32/code_pages.h"
#include "platform/win32/guid_text.h"
#include "platform/win32/module_loader.h"
#include "platform/win32/registry.h"

namespace korvan::host {
namespace {

constexpr char kModuleName[] = "libkorvan.so";

// Resolves links to an absolute path and answers an empty string when the path does not exist.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string ProgramDirectory() {
    const std::string self = RealPath("/proc/self/exe");
    const size_t slash = self.find_last_of('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

std::string HexResult(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Closes a registry key when it goes.
class CKey {
public:
    ~CKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

bool FindModule(std::string* module, std::string* error) {
    // The copy beside the program is tried first, so it wins over the build tree's.
    std::string candidates[] = {ProgramDirectory() + "/" + kModuleName,
#ifdef KORVAN_BUILD_MODULE_PATH
                                KORVAN_BUILD_MODULE_PATH
#endif
    };
    for (const std::string& candidate : candidates) {
        if (candidate.empty() || access(candidate.c_str(), R_OK) != 0)
            continue;
        *module = RealPath(candidate);
        if (!module->empty())
            return true;
    }
    *error = std::string("cannot find ") + kModuleName + " beside the program or in its build tree";
    return false;
}

std::string RegisteredDecoderModule() {
    WCHAR clsid[40] = {};
    if (StringFromGUID2(kKorvanDecoderClsid, clsid, 40) == 0)
        return std::string();
    const std::u16string path = u"CLSID\\" + std::u16string(clsid) + u"\\InprocServer32";
    CKey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return std::string();
    WCHAR value[PATH_MAX] = {};
    DWORD type = 0, size = sizeof(value) - sizeof(WCHAR);
    if (RegQueryValueExW(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::string();
    return KorvanToNarrow(CP_UTF8, std::u16string(value));
}

bool CallRegistrationEntry(const std::string& module, bool registering, std::string* error) {
    std::string problem;
    if (KorvanRegistryCheck(&problem) != ERROR_SUCCESS) {
        *error = "the registry " + KorvanRegistryPath() + " cannot be used: " + problem;
        return false;
    }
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
    const HRESULT hr = call ? call() : E_NOINTERFACE;
    FreeLibrary(handle);
    if (FAILED(hr)) {
        *error = std::string(entry) + " of " + module + " failed (" + HexResult(hr) + ")";
        return false;
    }
    return true;
}

bool EnsureModuleRegistered(const std::string& module, bool* registeredNow, std::string* error) {
    *registeredNow = false;
    // Both sides are resolved paths, so a link to the same file counts as registered. When nothing
    // is registered, the left side is empty and cannot equal a path from FindModule.
    if (RealPath(RegisteredDecoderModule()) == module)
        return true;
    if (!CallRegistrationEntry(module, true, error))
        return false;
    *registeredNow = true;
    return true;
}

} // namespace korvan::host
