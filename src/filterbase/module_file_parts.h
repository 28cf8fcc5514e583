// The file of the module that holds the system's code, found from the address of that code.
#pragma once

#include <string>

#include "platform/win32/windows.h"

// folder := drive and directory with its trailing separator, baseName := the file name without
// extension, extension := the extension with its dot (empty when there is none). E_FAIL when
// the module's path cannot be had (or does not fit MAX_PATH) or has no folder; E_POINTER for a
// NULL argument.
HRESULT GetModuleFileParts(std::u16string* folder, std::u16string* baseName,
                           std::u16string* extension);
