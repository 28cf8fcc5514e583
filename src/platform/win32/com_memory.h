// COM task memory: the allocator that crosses COM boundaries (out-parameter strings, arrays).
#pragma once

#include "platform/win32/win_types.h"

// Returns a block of cb bytes (a unique non-NULL block for cb == 0), or NULL when memory runs out.
LPVOID CoTaskMemAlloc(SIZE_T cb);
// Resizes a task-memory block (NULL pv allocates); on failure the old block stays valid.
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
// Frees a task-memory block; NULL is ignored.
void CoTaskMemFree(LPVOID pv);
