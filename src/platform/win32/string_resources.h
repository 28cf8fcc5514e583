// user32 LoadString over a module's RT_STRING tables.
#pragma once

#include "platform/win32/win_types.h"

// Copies string id into buffer (at most max - 1 characters and a terminator) and answers the
// characters copied; 0 when the module has no such string (GetLastError says why). With max 0,
// *buffer (taken as an LPWSTR*) receives a read-only pointer to the string, which is not
// terminated, and the answer is its length.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int max);
// The same in the thread's ANSI code page (max counts bytes).
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int max);
