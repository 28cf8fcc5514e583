// kernel32 critical sections: re-entrant locks that the owning thread may take again.
#pragma once

#include <pthread.h>

#include "platform/win32/win_types.h"

struct CRITICAL_SECTION {
    pthread_mutex_t Mutex;
    DWORD OwningThread; // thread id of the holder, 0 while free (read racily for checks only)
    LONG RecursionCount;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
typedef CRITICAL_SECTION* PCRITICAL_SECTION;

// Makes cs usable; it must be deleted with DeleteCriticalSection.
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
// Waits for cs; the owner may enter again and must leave as often as it entered.
void EnterCriticalSection(LPCRITICAL_SECTION cs);
// Enters without waiting: TRUE when entered.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
// Releases the resources of a critical section nobody holds.
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
// TRUE when the calling thread holds cs (the base classes' lock checks use it).
BOOL KorvanCriticalSectionIsOwned(const CRITICAL_SECTION* cs);
