/*
 * Wraps a recursive pthread mutex and records beside it which thread holds it and how often it has
 * entered. After initialization both fields change only under the mutex; the owner is stored
 * atomically because the ownership check reads it without locking.
 */
#include "platform/win32/critical_section.h"

#include "platform/win32/process_info.h"

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&cs->Mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    cs->OwningThread = 0;
    cs->RecursionCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
    InitializeCriticalSection(cs);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutex_lock(&cs->Mutex);
    __atomic_store_n(&cs->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    ++cs->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (pthread_mutex_trylock(&cs->Mutex) != 0)
        return FALSE;
    __atomic_store_n(&cs->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    ++cs->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // The owner is cleared before the unlock; afterwards it could wipe out the id the next holder
    // has just stored.
    if (--cs->RecursionCount == 0)
        __atomic_store_n(&cs->OwningThread, 0, __ATOMIC_RELAXED);
    pthread_mutex_unlock(&cs->Mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    pthread_mutex_destroy(&cs->Mutex);
}

// Relaxed order is enough: no other thread stores the caller's id, so a stale value cannot look
// like ownership.
BOOL KorvanCriticalSectionIsOwned(const CRITICAL_SECTION* cs) {
    return __atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) == GetCurrentThreadId();
}
