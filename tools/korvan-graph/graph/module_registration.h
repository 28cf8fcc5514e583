// The module this program creates its filters from, and its registration in the registry hive
// ($KORVAN_REGISTRY, else $XDG_CONFIG_HOME/korvan/registry, else ~/.config/korvan/registry).
//
// A registration or removal holds the hive's lock from its first look at the hive to its last
// save, and so does the check before a first use: processes started together on a fresh hive
// take turns, one registers the module whole and the others, waiting for it, find it registered
// and use it.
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

// Loads module and calls its DllRegisterServer (register) or DllUnregisterServer under the hive's
// lock. false with *error (one line) when the hive cannot be used, the module cannot be loaded,
// or the call fails; a failure of the hive names the hive file and the cause, and a key deleted
// under the call by another program says so.
bool CallRegistrationEntry(const std::string& module, bool registering, std::string* error);

// Registers module unless the hive already names it for the decoder, the check and the
// registration under one hold of the hive's lock; *registeredNow tells whether it had to.
bool EnsureModuleRegistered(const std::string& module, bool* registeredNow, std::string* error);

// The module beside this program (or of its build tree) registered in the hive. When it had to
// register it, says so on stderr in one line that names the module and the hive file. false
// with *error (one line) when it cannot be found or registered.
bool PrepareModule(std::string* error);

} // namespace korvan::host
