// The init routine of every factory template.
#pragma once

#include "platform/win32/windows.h"

// Selects the IPP primitives' processor path (ippStaticInit) the first time
// it is called in the process; both arguments are ignored. Nothing else in
// the module calls ippStaticInit.
void CALLBACK InitCpuDispatch(BOOL bLoading, const CLSID* clsid);
