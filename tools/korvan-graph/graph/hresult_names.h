// An HRESULT with its name, as the encode path's messages show it: "0x80004001 E_NOTIMPL"
// (the number alone for a code without a name here).
#pragma once

#include <string>

#include "platform/win32/windows.h"

namespace korvan::host {

std::string HResultText(HRESULT hr);

} // namespace korvan::host
