// kernel32 interlocked operations on 32-bit LONGs (sequentially consistent, as on x86).
#pragma once

#include "platform/win32/win_types.h"

// Each answers the new value.
inline LONG InterlockedIncrement(LONG volatile* target) {
    // Use the returned value rather than reading *target again, since another thread may have
    // changed it in between.
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
    // When several threads count down to zero, just one of them is given the 0.
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
// Each answers the previous value.
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    // With 5 in *target and 3 added, the answer is 5 and *target holds 8.
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    // On a mismatch the builtin stores the current value in comparand; on a match comparand
    // already equals the old value. Returning it is therefore right either way. The false asks for
    // the strong form, which does not fail spuriously.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange,
                                               PVOID comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
