// The class of the tests' own module (libkorvan_test_module.so).
#pragma once

#include "platform/win32/windows.h"

// {6E0C2D4A-1B5E-4C8F-9D7A-3F2B1A0C9E10}
DEFINE_GUID(CLSID_KorvanTestConverter, 0x6e0c2d4a, 0x1b5e, 0x4c8f, 0x9d, 0x7a, 0x3f, 0x2b, 0x1a,
            0x0c, 0x9e, 0x10);
