// The module this program creates its filters from, and its registration in the registry hive
// ($KORVAN_REGISTRY, else ~/.config/korvan/registry).
#pragma once

#include <string>

#include "platform/win32/windows.h"

namespace korvan::host {

// "Korvan Decoder", the class the decoder filter is registered under.
// {872BA198-578D-472D-B91A-A2CD7F0168C1}
DEFINE_GUID(kKorvanDecoderClsid, 0x872ba198, 0x578d, 0x472d, 0xb9, 0x1a, 0xa2, 0xcd, 0x7f, 0x01,
            0x68, 0xc1);

// libkorvan.so beside this program, else the one of the build tree it was built in (absolute,
// symbolic links resolved). false with *error when neither exists.
bool FindModule(std::string* module, std::string* error);

// The module file the hive names for the decoder's class; empty when none.
std::string RegisteredDecoderModule();

// Loads module and calls its DllRegisterServer (register) or DllUnregisterServer. false with
// *error (one line) when the hive cannot be used, the module cannot be loaded, or the call fails;
// a failure of the hive names the hive file and the cause.
bool CallRegistrationEntry(const std::string& module, bool registering, std::string* error);

// Registers module unless the hive already names it for the decoder; *registeredNow tells
// whether it had to.
bool EnsureModuleRegistered(const std::string& module, bool* registeredNow, std::string* error);

} // namespace korvan::host
