// Small owners used across the foundation: an interface reference and a held critical section,
// each released when it goes out of scope.
#pragma once

#include "platform/win32/windows.h"

// An interface pointer whose reference is released at the end of its scope.
template <class T> class CHeldInterface {
public:
    CHeldInterface() = default;
    ~CHeldInterface() {
        if (m_p)
            m_p->Release();
    }
    CHeldInterface(const CHeldInterface&) = delete;
    CHeldInterface& operator=(const CHeldInterface&) = delete;

    // For out-parameters (the pointer must be empty).
    T** Out() { return &m_p; }
    void** OutVoid() { return reinterpret_cast<void**>(&m_p); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }

private:
    T* m_p = nullptr;
};

// Holds a critical section for its scope.
class CHeldCriticalSection {
public:
    explicit CHeldCriticalSection(CRITICAL_SECTION* lock) : m_lock(lock) {
        EnterCriticalSection(m_lock);
    }
    ~CHeldCriticalSection() { LeaveCriticalSection(m_lock); }
    CHeldCriticalSection(const CHeldCriticalSection&) = delete;
    CHeldCriticalSection& operator=(const CHeldCriticalSection&) = delete;

private:
    CRITICAL_SECTION* const m_lock;
};
