// Registers the tests' own module (libkorvan_test_module.so) in the current
// hive through its DllRegisterServer, then lets go of it, so that afterwards
// only activation loads it.
#pragma once

#include "platform/win32/windows.h"

#include <string>

namespace korvan::testing {

// The module's path as its InprocServer32 entry names it.
std::u16string TestModulePath();
// S_OK once registered; the module is not left loaded.
HRESULT RegisterTestModule();

} // namespace korvan::testing
