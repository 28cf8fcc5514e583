#include "test_module_registration.h"

#include "support/temp_registry.h"

namespace korvan::testing {

std::u16string TestModulePath() {
    return Widen(KORVAN_TEST_MODULE_PATH);
}

HRESULT RegisterTestModule() {
    const std::u16string path = TestModulePath();
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return CO_E_DLLNOTFOUND;
    using Entry = HRESULT (*)();
    auto registerServer = reinterpret_cast<Entry>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
    const HRESULT hr = registerServer ? registerServer() : CO_E_ERRORINDLL;
    FreeLibrary(module);
    return hr;
}

} // namespace korvan::testing
